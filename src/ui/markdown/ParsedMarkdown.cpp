#include "ui/markdown/ParsedMarkdown.h"

#include "velmomarkdown/TokenBuilder.h"

namespace velm {

using namespace velmomarkdown;

ParsedMarkdown ParsedMarkdown::of(const QString& text)
{
    ParsedMarkdown parsed;
    parsed.tokens = TokenBuilder::sharedMarkdownTokens(text);
    for (const MarkdownToken& token : *parsed.tokens) {
        switch (token.kind) {
        case MarkdownTokenKind::codeBlock:
        case MarkdownTokenKind::inlineCode: parsed.codeTokens.push_back(token); break;
        case MarkdownTokenKind::inlineLatex: parsed.inlineLatexTokens.push_back(token); break;
        case MarkdownTokenKind::blockLatex: parsed.blockLatexTokens.push_back(token); break;
        case MarkdownTokenKind::wikiLink: parsed.wikiLinkTokens.push_back(token); break;
        case MarkdownTokenKind::imageEmbed: parsed.imageEmbedTokens.push_back(token); break;
        default: break;
        }
    }
    return parsed;
}

const ParsedMarkdown& ParsedMarkdownCache::parse(const QString& text)
{
    if (holds(text)) {
        return *m_parsed;
    }
    // The old parse goes first: a token list nobody else holds is rebuilt
    // in place rather than copied.
    clear();
    m_parsed = ParsedMarkdown::of(text);
    m_text = text;
    return *m_parsed;
}

void ParsedMarkdownCache::clear()
{
    m_parsed.reset();
    m_text.clear();
}

} // namespace velm
