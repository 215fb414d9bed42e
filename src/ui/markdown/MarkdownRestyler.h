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

    /// After an edit: writes the stored form back, then restyles.
    void textPass();
    /// Restyles `ranges`, and the tables and pictures drawn for another width than the view's.
    void restyle(const std::vector<velmomarkdown::TextRange>& ranges);
    void restyleForWidth();
    void reparseAndRestyle(const std::vector<velmomarkdown::TextRange>& ranges);
    /// The tokens whose markers `selection` reveals.
    void computeActive(const QString& text, velmomarkdown::TextRange selection);
    std::vector<velmomarkdown::TextRange> paragraphRanges(const QString& text, velmomarkdown::TextRange range) const;
    /// The paragraphs of the tokens revealed in `now` and not in `before`, and the other way round.
    std::vector<velmomarkdown::TextRange> activeChangeRanges(const QString& text, const QSet<int>& now,
                                                             const QSet<int>& before) const;

private:
    std::vector<velmomarkdown::TextRange> widthDependentRanges(const QString& text, const ParsedMarkdown& parsed) const;

    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
