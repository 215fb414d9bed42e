/*
 * Searches on a folded copy of the text and carries each hit back to the original UTF-16 units.
 * runQuery reads the document's text, has matches compare the folded text and folded query, then
 * passes the ranges to showMatch, which paints them and scrolls to the current one. The ranges
 * serve directly as cursor positions, so the searched text must line up with the document unit for
 * unit.
 */
#include "ui/markdown/MarkdownFindController.h"

#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/SoftParagraphBreaks.h"

#include "velmomarkdown/Utf16Text.h"

#include <QTextCursor>

namespace velm {

using velmomarkdown::TextRange;

namespace {

// The text folded for matching (accents dropped, case folded), with the
// original range of every folded unit.
struct FoldedText {
    // The three run in parallel: the unit at index i of text came from the original units start[i]
    // up to, not including, end[i].
    QString text;
    std::vector<int> start;
    std::vector<int> end;
};

FoldedText foldForFind(const QString& text)
{
    FoldedText folded;
    folded.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) == SoftParagraphBreaks::kEmptyBreak) {
            // Stands for nothing: a match runs on across it.
            ++i;
            continue;
        }
        // Whole code points are read, so a surrogate pair is folded as one character and both of
        // its units lie in the range.
        int units = 1;
        const char32_t cp = velmomarkdown::utf16::codePointAt(text, i, &units);
        QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D);
        QString kept;
        for (const QChar c : decomposed) {
            const QChar::Category category = c.category();
            if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing) {
                kept += c;
            }
        }
        // For an e at 0 followed by a combining acute at 1, the end of the folded e moves from 1
        // to 2, so a match covers the accent too.
        if (kept.isEmpty() && !folded.end.empty()) {
            // A combining mark belongs to the letter before it.
            std::fill(folded.end.end() - 1, folded.end.end(), int(i) + units);
            i += units;
            continue;
        }
        // A mark with no letter before it is kept as it is, or it would vanish from the search.
        if (kept.isEmpty()) {
            kept = decomposed;
        }
        kept = kept.toCaseFolded();
        // One character can fold to several units, as a Hangul syllable splits into its jamo; each
        // of them gets the whole character's range.
        for (const QChar c : kept) {
            folded.text += c;
            folded.start.push_back(int(i));
            folded.end.push_back(int(i) + units);
        }
        i += units;
    }
    return folded;
}

} // namespace

// The edit is not owned and must outlive its use here, or be replaced through setTextEdit first.
// Either callback may be empty.
MarkdownFindController::MarkdownFindController(MarkdownTextEdit& edit, std::function<void(const QRectF&)> reveal,
                                               std::function<void(const QRectF&)> readingPosition)
    : m_edit(&edit), m_reveal(std::move(reveal)), m_readingPosition(std::move(readingPosition))
{
}

std::vector<TextRange> MarkdownFindController::matches(const QString& text, const QString& query)
{
    std::vector<TextRange> found;
    if (query.isEmpty()) {
        return found;
    }
    const FoldedText haystack = foldForFind(text);
    const QString needle = foldForFind(query).text;
    // A query made of empty breaks alone folds to nothing. An empty needle would be found at 0 and
    // make the end lookup below read index -1.
    if (needle.isEmpty()) {
        return found;
    }
    int lastEnd = 0;
    for (qsizetype at = haystack.text.indexOf(needle); at >= 0;
         at = haystack.text.indexOf(needle, at + std::max<qsizetype>(needle.size(), 1))) {
        const int start = haystack.start[size_t(at)];
        const int end = haystack.end[size_t(at + needle.size() - 1)];
        // Two hits can lie inside one character that folded to several units. Both map to the same
        // original range, and only the first is kept.
        if (start < lastEnd) {
            continue;
        }
        found.push_back({start, end - start});
        lastEnd = end;
    }
    return found;
}

int MarkdownFindController::runQuery(const QString& query, int requestedIndex)
{
    const QString text = SoftParagraphBreaks::text(*m_edit->document());
    const std::vector<TextRange> found = matches(text, query);
    // With three matches a requested index of 9 becomes 2 and -1 becomes 0. The empty case is
    // split off because clamp needs an upper bound no lower than 0.
    const int current = found.empty() ? 0 : std::clamp(requestedIndex, 0, int(found.size()) - 1);
    showMatch(found, current);
    return int(found.size());
}

void MarkdownFindController::showMatch(const std::vector<TextRange>& ranges, int currentIndex)
{
    const auto& configuration = m_edit->configuration();
    const QColor match = m_edit->resolve(
        configuration.theme.findMatchHighlight.withAlpha(configuration.markers.findMatchHighlightAlpha));
    const QColor current = m_edit->resolve(configuration.theme.findCurrentMatchHighlight);
    // Qt counts the closing paragraph separator as a character, so the last valid cursor position
    // is one less.
    const int length = m_edit->document()->characterCount() - 1;
    QList<QTextEdit::ExtraSelection> marks;
    for (int i = 0; i < int(ranges.size()); ++i) {
        const TextRange range = ranges[size_t(i)];
        // Ranges that do not fit the document are skipped without shifting the others' indexes, so
        // currentIndex still means the same entry.
        if (range.location < 0 || range.end() > length) {
            continue;
        }
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_edit->document());
        mark.cursor.setPosition(range.location);
        mark.cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
        mark.format.setBackground(i == currentIndex ? current : match);
        marks.push_back(mark);
    }
    m_edit->setMarks(MarkdownTextEdit::MarkLayer::find, marks);
    if (currentIndex < 0 || currentIndex >= int(ranges.size())) {
        return;
    }
    const TextRange range = ranges[size_t(currentIndex)];
    if (range.location < 0 || range.end() > length) {
        return;
    }
    const QRectF rect = m_edit->rangeRect(range.location, range.length);
    // Without a reading position callback, the plain reveal is used even when a reading width is
    // set.
    if (configuration.readingWidth && m_readingPosition) {
        m_readingPosition(rect);
    } else if (m_reveal) {
        m_reveal(rect);
    }
}

void MarkdownFindController::clear()
{
    // The marks change no layout, so the text stays where it is on screen.
    m_edit->setMarks(MarkdownTextEdit::MarkLayer::find, {});
}

} // namespace velm
