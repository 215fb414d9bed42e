#pragma once

#include "velmomarkdown/TextRange.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <cassert>
#include <initializer_list>
#include <optional>
#include <vector>

namespace velmomarkdown {

/// The styling token kinds, in the order the stylers rely on (bold italic
/// before bold, unlike the emphasis kinds of the inline parser).
enum class MarkdownTokenKind {
    italic,
    boldItalic,
    bold,
    link,
    wikiLink,
    heading,
    blockquote,
    codeBlock,
    inlineCode,
    blockLatex,
    inlineLatex,
    imageEmbed,
    imageLink,
    strikethrough,
    highlight,
    table,
    backslashEscape,
};

/// The marker ranges of one token: at most four (a link's two brackets and two
/// parentheses), held inline so that moving a token list after an edit copies
/// no heap memory.
class MarkerList {
public:
    MarkerList() = default;
    MarkerList(std::initializer_list<TextRange> ranges)
    {
        for (const TextRange& r : ranges) {
            push_back(r);
        }
    }

    void push_back(TextRange range)
    {
        assert(m_size < m_ranges.size());
        m_ranges[m_size++] = range;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const TextRange& operator[](size_t i) const { return m_ranges[i]; }
    TextRange& operator[](size_t i) { return m_ranges[i]; }
    const TextRange* begin() const { return m_ranges.data(); }
    const TextRange* end() const { return m_ranges.data() + m_size; }
    TextRange* begin() { return m_ranges.data(); }
    TextRange* end() { return m_ranges.data() + m_size; }

    friend bool operator==(const MarkerList& a, const MarkerList& b)
    {
        return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::array<TextRange, 4> m_ranges{};
    size_t m_size = 0;
};

/// One Markdown construct: its whole range, its content and its syntax
/// markers, all in UTF-16 units of the whole document.
struct MarkdownToken {
    MarkdownTokenKind kind = MarkdownTokenKind::italic;
    TextRange range;
    TextRange contentRange;
    MarkerList markerRanges;

    /// Moves every location by `delta`.
    void moveBy(int delta)
    {
        range.location += delta;
        contentRange.location += delta;
        for (TextRange& marker : markerRanges) {
            marker.location += delta;
        }
    }

    /// The same token with every location moved by `delta`.
    MarkdownToken offset(int delta) const
    {
        MarkdownToken moved = *this;
        moved.moveBy(delta);
        return moved;
    }

    friend bool operator==(const MarkdownToken&, const MarkdownToken&) = default;
};

using MarkdownTokens = std::vector<MarkdownToken>;
class MarkdownTokenList;

/// Pure queries over token lists; any thread.
namespace TokenQueries {

/// Caret (length 0): some token holds the location, both ends included.
/// Selection: some token overlaps it by at least one unit.
bool rangeIsInsideTokens(int location, int length, const MarkdownTokens& tokens);
/// Some token holds the location, both ends included.
bool locationIsInsideTokens(int location, const MarkdownTokens& tokens);
/// The indices of the tokens whose markers the caret or selection reveals.
QSet<int> activeTokenIndices(int location, int length, const MarkdownTokens& tokens, QStringView text, bool disabled);
QSet<int> activeTokenIndices(int location, int length, const MarkdownTokenList& tokens, QStringView text,
                             bool disabled);
/// The paragraph around the token when nothing but white space remains in it
/// once the token's characters are removed.
std::optional<TextRange> soleParagraphRange(TextRange tokenRange, QStringView text);
/// The information string (language) of a fenced code block's opening fence.
std::optional<QString> codeBlockLanguage(const MarkdownToken& token, QStringView text);

} // namespace TokenQueries

/// The raw values of the custom text attributes that the stylers set and the
/// layout, the wiki-link conversion and the embedders read. The view maps them
/// to QTextFormat user properties.
namespace AttributeKeys {
inline constexpr char16_t nodeLinkId[] = u"NodeLinkID";
inline constexpr char16_t taskCheckbox[] = u"TaskCheckbox";
inline constexpr char16_t taskCheckboxAccent[] = u"TaskCheckboxAccent";
inline constexpr char16_t mentionChip[] = u"MentionChip";
} // namespace AttributeKeys

} // namespace velmomarkdown
