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
    const int end = position + std::max(length, 0);
    for (QTextBlock block = document.findBlock(position); block.isValid() && block.position() <= end;
         block = block.next())
        applyToBlock(block, ink);
}

void MeetingCompletedInk::applyToBlock(const QTextBlock& block, const QColor& ink)
{
    QTextLayout* layout = block.layout();
    if (!layout)
        return;
    QList<QTextLayout::FormatRange> formats;
    for (const QTextLayout::FormatRange& r : layout->formats()) {
        if (!r.format.boolProperty(kInkProperty))
            formats.push_back(r);
    }
    const qsizetype others = formats.size();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.fontStrikeOut())
            continue;
        const QBrush brush = format.foreground();
        const bool hidden = brush.style() != Qt::NoBrush && brush.color().alpha() == 0;
        const bool inked = brush.style() != Qt::NoBrush && brush.color() == ink;
        if (hidden || inked)
            continue;
        QTextLayout::FormatRange range;
        range.start = fragment.position() - block.position();
        range.length = fragment.length();
        range.format.setForeground(ink);
        range.format.setProperty(kInkProperty, true);
        formats.push_back(range);
    }
    // Unchanged blocks keep their layout as it is.
    if (formats.size() == others && others == layout->formats().size())
        return;
    layout->setFormats(formats);
}

} // namespace velm
