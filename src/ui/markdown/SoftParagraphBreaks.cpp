#include "ui/markdown/SoftParagraphBreaks.h"

#include "ui/markdown/JoinedLines.h"

#include "util/ContentBudget.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace velm {

namespace {

// A soft break goes at the last space of a block's second half; a block
// without one there ends in an empty break at the budget.
constexpr qsizetype kShortestBlock = ContentBudget::kBlockUnits / 2;
// How far back from the budget an empty break looks for a grapheme
// boundary; a longer cluster is cut between its code points.
constexpr qsizetype kClusterLookBack = 64;
constexpr qsizetype kClusterLookAhead = 16;

enum class BreakKind { none, soft, empty };

// The mark of a block whose separator before it stands for a space (soft)
// or for nothing (empty).
class BreakMark final : public QTextBlockUserData {
public:
    explicit BreakMark(BreakKind kind) : kind(kind) {}
    const BreakKind kind;
};

BreakKind kindOf(const QTextBlock& block)
{
    const auto* mark = dynamic_cast<BreakMark*>(block.userData());
    return mark ? mark->kind : BreakKind::none;
}

// Set on a document that holds marks, so that a document without any is
// never walked block by block.
constexpr char kHasSoftBreaks[] = "velmHasSoftParagraphBreaks";

bool hasSoftBreaks(const QTextDocument& document)
{
    return document.property(kHasSoftBreaks).toBool();
}

qsizetype firstLineEnd(QStringView window)
{
    // The first line feed or empty break, in one pass: sixteen units are
    // looked at together (a flag for each, no early way out among them, so
    // the compiler tests them at once) where neither is.
    constexpr qsizetype kRunUnits = 16;
    constexpr char16_t kEmpty = SoftParagraphBreaks::kEmptyBreak.unicode();
    const auto* units = reinterpret_cast<const char16_t*>(window.utf16());
    const qsizetype n = window.size();
    qsizetype i = 0;
    while (i + kRunUnits <= n) {
        unsigned any = 0;
        for (qsizetype k = 0; k < kRunUnits; ++k)
            any |= unsigned(units[i + k] == u'\n') | unsigned(units[i + k] == kEmpty);
        if (any != 0)
            break;
        i += kRunUnits;
    }
    for (; i < n; ++i) {
        if (units[i] == u'\n' || units[i] == kEmpty)
            return i;
    }
    return -1;
}

// Where a block without a space ends: at `limit` or a little before it,
// on a grapheme boundary, never inside a surrogate pair.
qsizetype emptyBreakAt(QStringView text, qsizetype blockStart, qsizetype limit)
{
    const qsizetype from = std::max(blockStart + kShortestBlock, limit - kClusterLookBack);
    const qsizetype to = std::min(text.size(), limit + kClusterLookAhead);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data() + from, to - from);
    graphemes.setPosition(limit - from);
    if (graphemes.isAtBoundary())
        return limit;
    const qsizetype previous = graphemes.toPreviousBoundary();
    if (previous > 0)
        return from + previous;
    return text.at(limit).isLowSurrogate() && text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

// Whether a line of `text` runs past the budget. One plain pass: a note of
// many short lines is not walked line by line.
bool hasLineOverBudget(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == u'\n' || c == SoftParagraphBreaks::kEmptyBreak ? 0 : run + 1;
        if (run > ContentBudget::kBlockUnits)
            return true;
    }
    return false;
}

// Walks the paragraphs of `text` longer than the budget: `space(at)` for a
// space that ends a block, `empty(at)` where a block ends before unit `at`
// without one. A text whose empty breaks are in place needs no more.
template <typename Space, typename Empty> void walkLongParagraphs(QStringView text, Space&& space, Empty&& empty)
{
    if (!hasLineOverBudget(text))
        return;
    const qsizetype length = text.size();
    qsizetype blockStart = 0;
    while (blockStart + ContentBudget::kBlockUnits < length) {
        const qsizetype lineEnd = firstLineEnd(text.mid(blockStart, ContentBudget::kBlockUnits + 1));
        if (lineEnd >= 0) {
            blockStart += lineEnd + 1;
            continue;
        }
        const qsizetype limit = blockStart + ContentBudget::kBlockUnits;
        const qsizetype secondHalf = blockStart + kShortestBlock;
        const qsizetype spaceInHalf = text.mid(secondHalf, limit + 1 - secondHalf).lastIndexOf(u' ');
        if (spaceInHalf >= 0) {
            space(secondHalf + spaceInHalf);
            blockStart = secondHalf + spaceInHalf + 1;
            continue;
        }
        const qsizetype cut = emptyBreakAt(text, blockStart, limit);
        empty(cut);
        blockStart = cut;
    }
}

template <typename Wanted> std::vector<int> marksOf(const QTextDocument& document, Wanted wanted)
{
    std::vector<int> breaks;
    if (!hasSoftBreaks(document))
        return breaks;
    for (QTextBlock block = document.begin().next(); block.isValid(); block = block.next())
        if (wanted(kindOf(block)))
            breaks.push_back(block.position() - 1);
    return breaks;
}

} // namespace

QString SoftParagraphBreaks::withEmptyBreaks(const QString& text, std::vector<int>* before)
{
    std::vector<int> cuts;
    walkLongParagraphs(
        text, [](qsizetype) {}, [&cuts](qsizetype at) { cuts.push_back(int(at)); });
    if (before)
        *before = cuts;
    if (cuts.empty())
        return text;
    QString broken;
    broken.reserve(text.size() + qsizetype(cuts.size()));
    qsizetype from = 0;
    for (const int cut : cuts) {
        broken += QStringView(text).mid(from, cut - from);
        broken += kEmptyBreak;
        from = cut;
    }
    broken += QStringView(text).mid(from);
    return broken;
}

QString SoftParagraphBreaks::withoutEmptyBreaks(QString text)
{
    if (text.contains(kEmptyBreak))
        text.remove(kEmptyBreak);
    return text;
}

QString SoftParagraphBreaks::shownText(const QString& text, std::vector<int>* breaks)
{
    breaks->clear();
    // A text without its empty breaks keeps its blocks past the budget.
    walkLongParagraphs(
        text, [breaks](qsizetype at) { breaks->push_back(int(at)); }, [](qsizetype) {});
    if (breaks->empty())
        return text;
    QString shown = text;
    for (const int at : *breaks)
        shown[at] = u'\n';
    return shown;
}

void SoftParagraphBreaks::setText(QTextDocument& document, const QString& text)
{
    std::vector<int> breaks;
    QString shown = shownText(text, &breaks);
    std::vector<int> empties;
    for (qsizetype at = text.indexOf(kEmptyBreak); at >= 0; at = text.indexOf(kEmptyBreak, at + 1))
        empties.push_back(int(at));
    if (!empties.empty())
        shown.replace(kEmptyBreak, u'\n');
    document.setPlainText(shown);
    JoinedLines::markJoined(document, shown.contains(JoinedLines::kJoin));
    document.setProperty(kHasSoftBreaks, !breaks.empty() || !empties.empty());
    for (const int at : breaks)
        document.findBlock(at + 1).setUserData(new BreakMark(BreakKind::soft));
    for (const int at : empties)
        document.findBlock(at + 1).setUserData(new BreakMark(BreakKind::empty));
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
    // Joined lines are lines of the text; the editor's texts hold no other
    // line separators (their line breaks are normalised).
    if (JoinedLines::holdsJoined(document))
        raw.replace(JoinedLines::kJoin, u'\n');
    if (!hasSoftBreaks(document))
        return raw;
    for (QTextBlock block = document.findBlock(from + 1); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int separator = block.position() - 1;
        if (separator < from || separator >= to)
            continue;
        switch (kindOf(block)) {
        case BreakKind::soft: raw[separator - from] = u' '; break;
        case BreakKind::empty: raw[separator - from] = kEmptyBreak; break;
        case BreakKind::none: break;
        }
    }
    return raw;
}

QString SoftParagraphBreaks::plainText(const QTextDocument& document, int from, int to)
{
    return withoutEmptyBreaks(text(document, from, to));
}

std::vector<int> SoftParagraphBreaks::breaksOf(const QTextDocument& document)
{
    return marksOf(document, [](BreakKind kind) { return kind == BreakKind::soft; });
}

std::vector<int> SoftParagraphBreaks::emptyBreaksOf(const QTextDocument& document)
{
    return marksOf(document, [](BreakKind kind) { return kind == BreakKind::empty; });
}

SoftParagraphBreaks::Edit SoftParagraphBreaks::beforeEdit(const QTextDocument& document, int from, int removed,
                                                          QStringView replacement)
{
    const int added = int(replacement.size());
    Edit edit{from, added, {}, {}, hasSoftBreaks(document) || replacement.contains(kEmptyBreak)};
    if (!edit.active)
        return edit;
    const QTextBlock last = document.findBlock(from + removed).next();
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
        const BreakKind kind = kindOf(block);
        if (kind != BreakKind::none) {
            std::vector<int>& kept = kind == BreakKind::soft ? edit.breaks : edit.emptyBreaks;
            const int separator = block.position() - 1;
            if (separator < from)
                kept.push_back(separator);
            else if (separator >= from + removed)
                kept.push_back(separator + added - removed);
        }
        if (block == last)
            break;
    }
    for (qsizetype at = replacement.indexOf(kEmptyBreak); at >= 0; at = replacement.indexOf(kEmptyBreak, at + 1))
        edit.emptyBreaks.push_back(from + int(at));
    std::sort(edit.emptyBreaks.begin(), edit.emptyBreaks.end());
    return edit;
}

QString SoftParagraphBreaks::shownReplacement(Edit& edit, const QString& replacement)
{
    if (replacement.size() <= ContentBudget::kBlockUnits)
        return replacement;
    std::vector<int> breaks;
    QString shown = shownText(replacement, &breaks);
    if (breaks.empty())
        return shown;
    for (const int at : breaks)
        edit.breaks.push_back(edit.from + at);
    std::sort(edit.breaks.begin(), edit.breaks.end());
    edit.active = true;
    return shown;
}

void SoftParagraphBreaks::afterEdit(QTextDocument& document, const Edit& edit)
{
    if (!edit.active)
        return;
    if (!edit.breaks.empty() || !edit.emptyBreaks.empty())
        document.setProperty(kHasSoftBreaks, true);
    const QTextBlock last = document.findBlock(edit.from + edit.added).next();
    for (QTextBlock block = document.findBlock(edit.from); block.isValid(); block = block.next()) {
        const int separator = block.position() - 1;
        const BreakKind kind = std::binary_search(edit.breaks.begin(), edit.breaks.end(), separator) ? BreakKind::soft
                               : std::binary_search(edit.emptyBreaks.begin(), edit.emptyBreaks.end(), separator)
                                   ? BreakKind::empty
                                   : BreakKind::none;
        if (kind != kindOf(block))
            block.setUserData(kind == BreakKind::none ? nullptr : new BreakMark(kind));
        if (block == last)
            break;
    }
}

} // namespace velm
