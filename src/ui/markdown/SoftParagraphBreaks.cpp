#include "ui/markdown/SoftParagraphBreaks.h"

#include "util/ContentBudget.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace velm {

namespace {

// A break goes at the last space of a block's second half; a paragraph
// without one there runs on to its next space.
constexpr qsizetype kShortestBlock = ContentBudget::kBlockUnits / 2;

// The mark of a block whose separator before it stands for a space.
class SoftBreakMark final : public QTextBlockUserData {};

// Set on a document that holds marks, so that a document without any is
// never walked block by block.
constexpr char kHasSoftBreaks[] = "velmHasSoftParagraphBreaks";

bool hasSoftBreaks(const QTextDocument& document)
{
    return document.property(kHasSoftBreaks).toBool();
}

} // namespace

QString SoftParagraphBreaks::shownText(const QString& text, std::vector<int>* breaks)
{
    breaks->clear();
    QString shown = text;
    const qsizetype length = text.size();
    qsizetype blockStart = 0;
    while (blockStart + ContentBudget::kBlockUnits < length) {
        const qsizetype lineFeed = text.indexOf(u'\n', blockStart);
        if (lineFeed >= 0 && lineFeed - blockStart <= ContentBudget::kBlockUnits) {
            blockStart = lineFeed + 1;
            continue;
        }
        const qsizetype limit = blockStart + ContentBudget::kBlockUnits;
        qsizetype space = text.lastIndexOf(u' ', limit);
        if (space < blockStart + kShortestBlock) {
            space = text.indexOf(u' ', limit);
            if (space < 0 || (lineFeed >= 0 && space > lineFeed)) {
                if (lineFeed < 0)
                    break;
                blockStart = lineFeed + 1;
                continue;
            }
        }
        shown[space] = u'\n';
        breaks->push_back(int(space));
        blockStart = space + 1;
    }
    if (breaks->empty())
        return text;
    return shown;
}

void SoftParagraphBreaks::setText(QTextDocument& document, const QString& text)
{
    std::vector<int> breaks;
    document.setPlainText(shownText(text, &breaks));
    document.setProperty(kHasSoftBreaks, !breaks.empty());
    for (const int at : breaks) {
        QTextBlock block = document.findBlock(at + 1);
        block.setUserData(new SoftBreakMark);
    }
}

QString SoftParagraphBreaks::text(const QTextDocument& document)
{
    return text(document, 0, document.characterCount() - 1);
}

QString SoftParagraphBreaks::text(const QTextDocument& document, int from, int to)
{
    QString raw = document.toRawText();
    if (from > 0 || to < raw.size())
        raw = raw.mid(from, std::max(0, to - from));
    raw.replace(QChar::ParagraphSeparator, u'\n');
    if (!hasSoftBreaks(document))
        return raw;
    for (QTextBlock block = document.findBlock(from + 1); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int separator = block.position() - 1;
        if (separator >= from && separator < to && dynamic_cast<SoftBreakMark*>(block.userData()))
            raw[separator - from] = u' ';
    }
    return raw;
}

std::vector<int> SoftParagraphBreaks::breaksOf(const QTextDocument& document)
{
    std::vector<int> breaks;
    if (!hasSoftBreaks(document))
        return breaks;
    for (QTextBlock block = document.begin().next(); block.isValid(); block = block.next())
        if (dynamic_cast<SoftBreakMark*>(block.userData()))
            breaks.push_back(block.position() - 1);
    return breaks;
}

SoftParagraphBreaks::Edit SoftParagraphBreaks::beforeEdit(const QTextDocument& document, int from, int removed,
                                                          int added)
{
    Edit edit{from, added, {}, hasSoftBreaks(document)};
    if (!edit.active)
        return edit;
    const QTextBlock last = document.findBlock(from + removed).next();
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
        if (dynamic_cast<SoftBreakMark*>(block.userData())) {
            const int separator = block.position() - 1;
            if (separator < from)
                edit.breaks.push_back(separator);
            else if (separator >= from + removed)
                edit.breaks.push_back(separator + added - removed);
        }
        if (block == last)
            break;
    }
    return edit;
}

void SoftParagraphBreaks::afterEdit(QTextDocument& document, const Edit& edit)
{
    if (!edit.active)
        return;
    const QTextBlock last = document.findBlock(edit.from + edit.added).next();
    for (QTextBlock block = document.findBlock(edit.from); block.isValid(); block = block.next()) {
        const bool soft = std::binary_search(edit.breaks.begin(), edit.breaks.end(), block.position() - 1);
        if (soft != (dynamic_cast<SoftBreakMark*>(block.userData()) != nullptr))
            block.setUserData(soft ? new SoftBreakMark : nullptr);
        if (block == last)
            break;
    }
}

} // namespace velm
