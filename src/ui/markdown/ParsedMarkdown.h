#pragma once

#include "velmomarkdown/MarkdownToken.h"
#include "velmomarkdown/MarkdownTokenList.h"
#include "velmomarkdown/TextEdit.h"

#include <QString>

#include <memory>
#include <optional>

namespace velm {

/// One text's tokens, split once by the kinds the editing passes ask for.
struct ParsedMarkdown {
    std::shared_ptr<const velmomarkdown::MarkdownTokenList> tokens;
    velmomarkdown::MarkdownTokens codeTokens;
    velmomarkdown::MarkdownTokens inlineLatexTokens;
    velmomarkdown::MarkdownTokens blockLatexTokens;
    velmomarkdown::MarkdownTokens wikiLinkTokens;
    velmomarkdown::MarkdownTokens imageEmbedTokens;

    static ParsedMarkdown of(const QString& text);
    static ParsedMarkdown of(std::shared_ptr<const velmomarkdown::MarkdownTokenList> tokens);
};

/// The parse of the text last asked for, kept while that text is asked for
/// again. Edits noted since are handed to the token builder with the next
/// parse, so that it need not compare the texts to find them.
class ParsedMarkdownCache {
public:
    const ParsedMarkdown& parse(const QString& text);
    /// The parse kept; only while one is (after `parse`).
    const ParsedMarkdown& current() const { return *m_parsed; }
    bool holds(const QString& text) const;
    bool isEmpty() const { return !m_parsed; }
    void clear();

    /// Whether an edit of `text` can be noted: the parse kept is of `text`,
    /// or the edits noted since lead to it (the same string, not a copy).
    bool follows(const QString& text) const;
    /// `edit` turned the text `follows` held for into `after`.
    void noteEdit(const QString& after, velmomarkdown::TextEdit edit);

private:
    QString m_text;
    std::optional<ParsedMarkdown> m_parsed;
    // The edits since `m_text` as one, and the text they lead to.
    std::optional<velmomarkdown::TextEdit> m_edit;
    QString m_edited;
};

} // namespace velm
