/*
 * Splits a text's tokens by kind and keeps the result, so that repeated requests for one text
 * parse it once. Edits noted between two parses are folded into one, which the next parse passes
 * to the token builder with the old text and tokens.
 */
#include "ui/markdown/ParsedMarkdown.h"

#include "velmomarkdown/TokenBuilder.h"

namespace velm {

using namespace velmomarkdown;

namespace {

// The same string (one buffer), so the same text without comparing it.
bool sameString(const QString& a, const QString& b)
{
    // A separate copy with equal characters gives false; callers treat that as unknown, not as
    // different.
    return a.isSharedWith(b) && a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

ParsedMarkdown ParsedMarkdown::of(const QString& text)
{
    return of(TokenBuilder::sharedMarkdownTokens(text));
}

ParsedMarkdown ParsedMarkdown::of(std::shared_ptr<const MarkdownTokenList> tokens)
{
    ParsedMarkdown parsed;
    parsed.tokens = std::move(tokens);
    for (auto it = parsed.tokens->begin(), end = parsed.tokens->end(); it != end; ++it) {
        switch (it.kind()) {
        case MarkdownTokenKind::codeBlock:
        case MarkdownTokenKind::inlineCode: parsed.codeTokens.push_back(*it); break;
        case MarkdownTokenKind::inlineLatex: parsed.inlineLatexTokens.push_back(*it); break;
        case MarkdownTokenKind::blockLatex: parsed.blockLatexTokens.push_back(*it); break;
        case MarkdownTokenKind::wikiLink: parsed.wikiLinkTokens.push_back(*it); break;
        case MarkdownTokenKind::imageEmbed: parsed.imageEmbedTokens.push_back(*it); break;
        default: break;
        }
    }
    return parsed;
}

bool ParsedMarkdownCache::holds(const QString& text) const
{
    if (!m_parsed) {
        return false;
    }
    if (sameString(m_text, text)) {
        return true;
    }
    // Edited since: a different text of the same length is not worth comparing.
    if (m_edit && sameString(m_edited, text)) {
        // The noted edits lead to this text, so the kept parse fits it only if together they
        // change nothing.
        return m_edit->removed == 0 && m_edit->added == 0;
    }
    return m_text == text;
}

const ParsedMarkdown& ParsedMarkdownCache::parse(const QString& text)
{
    if (holds(text)) {
        return *m_parsed;
    }
    std::shared_ptr<const MarkdownTokenList> tokens;
    // Needs the very string noted last; any other text is tokenised without the old tokens.
    if (m_parsed && m_edit && sameString(m_edited, text)) {
        tokens = TokenBuilder::editedMarkdownTokens(m_text, m_parsed->tokens, text, *m_edit);
    } else {
        tokens = TokenBuilder::sharedMarkdownTokens(text);
    }
    // Replaced only now, because the builder above reads the old text and tokens. References
    // returned earlier see the new parse from here on.
    m_parsed = ParsedMarkdown::of(std::move(tokens));
    m_text = text;
    // These edits counted from the old text and would be wrong against the new one.
    m_edit.reset();
    m_edited.clear();
    return *m_parsed;
}

void ParsedMarkdownCache::clear()
{
    m_parsed.reset();
    m_text.clear();
    m_edit.reset();
    m_edited.clear();
}

bool ParsedMarkdownCache::follows(const QString& text) const
{
    return m_parsed && (m_edit ? sameString(m_edited, text) : sameString(m_text, text));
}

void ParsedMarkdownCache::noteEdit(const QString& after, TextEdit edit)
{
    // Both edits become one measured from m_text, whose length is passed for that. The caller must
    // have checked follows for the text before the edit.
    m_edit = m_edit ? m_edit->followedBy(edit, int(m_text.size())) : edit;
    m_edited = after;
}

} // namespace velm
