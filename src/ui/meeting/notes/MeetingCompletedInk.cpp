/*
 * Keeps the ink of struck-through text in step with the document, block by block. For each block
 * it splits the layout's formats into its own, told by a marking property, and the others, works
 * out from the fragments which ink is wanted now, and writes the formats back when the two differ.
 */
#include "ui/meeting/notes/MeetingCompletedInk.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace velm {

namespace {

/// Marks the layout formats the ink owns, so other formats are kept.
constexpr int kInkProperty = QTextFormat::UserProperty + 0x4e02;

} // namespace

void MeetingCompletedInk::apply(QTextDocument& document, const QColor& ink)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        applyToBlock(block, ink);
}

void MeetingCompletedInk::apply(QTextDocument& document, int position, int length, const QColor& ink)
{
    // A negative length counts as 0. The loop's bound includes `end` itself: with position 5 and
    // length 5, a block starting at 10 is inked too.
    const int end = position + std::max(length, 0);
    for (QTextBlock block = document.findBlock(position); block.isValid() && block.position() <= end;
         block = block.next())
        applyToBlock(block, ink);
}

bool MeetingCompletedInk::holdsStruckText(const QTextBlock& block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().fontStrikeOut())
            return true;
    }
    return false;
}

void MeetingCompletedInk::applyToBlock(const QTextBlock& block, const QColor& ink)
{
    QTextLayout* layout = block.layout();
    if (!layout)
        return;
    const QList<QTextLayout::FormatRange> current = layout->formats();
    QList<QTextLayout::FormatRange> formats;
    QList<QTextLayout::FormatRange> inked;
    for (const QTextLayout::FormatRange& r : current) {
        if (r.format.boolProperty(kInkProperty))
            inked.push_back(r);
        else
            formats.push_back(r);
    }
    // Stays empty when nothing in the block is struck any more. It then differs from a non-empty
    // `inked`, and the old ink comes off.
    QList<QTextLayout::FormatRange> wanted;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.fontStrikeOut())
            continue;
        const QBrush brush = format.foreground();
        // The style is checked first because a fragment without a foreground brush is drawn in the
        // palette's colour, and the colour of its brush says nothing.
        const bool hidden = brush.style() != Qt::NoBrush && brush.color().alpha() == 0;
        const bool alreadyInk = brush.style() != Qt::NoBrush && brush.color() == ink;
        if (hidden || alreadyInk)
            continue;
        QTextLayout::FormatRange range;
        range.start = fragment.position() - block.position();
        range.length = fragment.length();
        range.format.setForeground(ink);
        range.format.setProperty(kInkProperty, true);
        wanted.push_back(range);
    }
    // Setting formats lays the paragraph out again: blocks already inked as
    // wanted (a document shown again, the paragraphs an edit left alone) keep
    // their layout.
    if (wanted == inked)
        return;
    // `setFormats` replaces the whole list, so the others' formats go back in together with the
    // ink.
    formats.append(wanted);
    layout->setFormats(formats);
}

} // namespace velm
