#pragma once

#include "velmomarkdown/MarkdownToken.h"

#include <QString>

#include <memory>
#include <optional>

namespace velm {

/// One text's tokens, split once by the kinds the editing passes ask for.
struct ParsedMarkdown {
    std::shared_ptr<const velmomarkdown::MarkdownTokens> tokens;
    velmomarkdown::MarkdownTokens codeTokens;
    velmomarkdown::MarkdownTokens inlineLatexTokens;
    velmomarkdown::MarkdownTokens blockLatexTokens;
    velmomarkdown::MarkdownTokens wikiLinkTokens;
    velmomarkdown::MarkdownTokens imageEmbedTokens;

    static ParsedMarkdown of(const QString& text);
};

/// The parse of the text last asked for, kept while that text is asked for again.
class ParsedMarkdownCache {
public:
    const ParsedMarkdown& parse(const QString& text);
    /// The parse kept; only while one is (after `parse`).
    const ParsedMarkdown& current() const { return *m_parsed; }
    bool holds(const QString& text) const { return m_parsed && m_text == text; }
    bool isEmpty() const { return !m_parsed; }
    void clear();

private:
    QString m_text;
    std::optional<ParsedMarkdown> m_parsed;
};

} // namespace velm
