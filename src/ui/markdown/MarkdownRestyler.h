#pragma once

#include "ui/markdown/ParsedMarkdown.h"

#include "velmomarkdown/TextRange.h"

#include <QSet>
#include <QString>

#include <vector>

namespace velm {

class MarkdownEditorCoordinator;

/// What the editor restyles and when: after an edit the paragraphs it and
/// the caret touched and those whose revealed markers changed; the tables
/// and pictures again for a new width. Main thread only.
class MarkdownRestyler {
public:
    explicit MarkdownRestyler(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    /// A paragraph longer than this is restyled around the caret at once and
    /// elsewhere in slices: its runs cost about a microsecond a unit.
    static constexpr int kLongestRestyledAtOnce = 8192;
    /// What is restyled at once of such a paragraph around each caret.
    static constexpr int kCaretWindowUnits = 4096;
    /// The same when the caret only moved: its text and parse stand, so
    /// only what the caret touched there and the tokens it revealed or hid
    /// show differently (a paragraph of links has hundreds of runs in the
    /// wider window, restyled on every arrow key).
    static constexpr int kCaretMoveWindowUnits = 512;
    /// Where a piece of a long paragraph that would end at `at` ends: after
    /// the next space or tab before `end` and not far off, since the text
    /// patterns (addresses, mentions) are searched within the piece and run
    /// no further than a space; else at `at`, never inside a surrogate pair.
    static int pieceBoundary(const QString& text, int at, int end);

    /// After an edit: writes the stored form back, then restyles.
    void textPass();
    /// Restyles `ranges`, and the tables and pictures drawn for another width than the view's.
    void restyle(const std::vector<velmomarkdown::TextRange>& ranges);
    /// As `restyle`, after the caret moved with the text unchanged: of a long
    /// paragraph, the narrower windows and the tokens revealed or hidden at
    /// once, and nothing in slices when that covered every such token.
    void restyleAfterCaretMove(const std::vector<velmomarkdown::TextRange>& ranges);
    void restyleForWidth();
    void reparseAndRestyle(const std::vector<velmomarkdown::TextRange>& ranges);
    /// The tokens whose markers `selection` reveals.
    void computeActive(const QString& text, velmomarkdown::TextRange selection);
    std::vector<velmomarkdown::TextRange> paragraphRanges(const QString& text, velmomarkdown::TextRange range) const;
    /// The paragraphs of the tokens revealed in `now` and not in `before`, and the other way round.
    std::vector<velmomarkdown::TextRange> activeChangeRanges(const QString& text, const QSet<int>& now,
                                                             const QSet<int>& before) const;

private:
    /// `ranges` less the parts of long paragraphs away from the caret, which
    /// are left to slicing.
    std::vector<velmomarkdown::TextRange> deferringLongParagraphs(const QString& text,
                                                                  const std::vector<velmomarkdown::TextRange>& ranges);
    void defer(velmomarkdown::TextRange range);
    std::vector<velmomarkdown::TextRange> widthDependentRanges(const QString& text, const ParsedMarkdown& parsed) const;

    /// A changed token's range within [from, to), widened to the spaces around it.
    velmomarkdown::TextRange tokenPiece(const QString& text, velmomarkdown::TextRange token, int from, int to) const;

    MarkdownEditorCoordinator& m_c;
    bool m_caretMoved = false;
};

} // namespace velm
