/*
 * Answers questions about finished tokens: whether a range or caret touches one, which are active
 * at a selection, whether one stands alone in its paragraph, and which language a code block
 * names. The search for active tokens is written once and serves both kinds of token list through
 * small overloads that read a range or a kind from either iterator. Its results are positions in
 * the order of the list passed in.
 */
#include "velmomarkdown/MarkdownToken.h"
#include "velmomarkdown/MarkdownTokenList.h"

#include "velmomarkdown/Utf16Text.h"

#include <algorithm>

namespace velmomarkdown::TokenQueries {

// Both ranges are half-open here, so merely touching is not enough: a token over 5 to 10 is not
// hit by a range that starts at 10, though a caret at 10 does hit it.
bool rangeIsInsideTokens(int location, int length, const MarkdownTokens& tokens)
{
    if (length <= 0) {
        return locationIsInsideTokens(location, tokens);
    }
    const int end = location + length;
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const MarkdownToken& t) { return location < t.range.end() && t.range.location < end; });
}

bool locationIsInsideTokens(int location, const MarkdownTokens& tokens)
{
    return std::any_of(tokens.begin(), tokens.end(), [&](const MarkdownToken& t) {
        return t.range.location <= location && location <= t.range.end();
    });
}

namespace {

TextRange rangeAt(MarkdownTokens::const_iterator it)
{
    return it->range;
}

TextRange rangeAt(const MarkdownTokenList::Iterator& it)
{
    return it.range();
}

MarkdownTokenKind kindAt(MarkdownTokens::const_iterator it)
{
    return it->kind;
}

MarkdownTokenKind kindAt(const MarkdownTokenList::Iterator& it)
{
    return it.kind();
}

// Over a plain list and a document's list alike, reading only kinds and
// ranges: one pass in order, tables remembered by their ranges.
template <typename Tokens>
QSet<int> activeIndices(int location, int length, const Tokens& tokens, QStringView text, bool disabled)
{
    QSet<int> active;
    if (disabled) {
        return active;
    }
    const int n = int(text.size());
    std::vector<TextRange> tables;
    int i = 0;
    for (auto it = tokens.begin(), last = tokens.end(); it != last; ++it, ++i) {
        const TextRange range = rangeAt(it);
        const MarkdownTokenKind kind = kindAt(it);
        const int start = range.location;
        const int end = range.end();
        const bool latex = kind == MarkdownTokenKind::blockLatex || kind == MarkdownTokenKind::inlineLatex;
        bool isActive = false;
        // A formula becomes active when any part of it is selected, other kinds only through
        // `location`. A selection from 3 to 7 reaches a formula over 5 to 9 because 7 - 5 = 2 is
        // positive; a heading in the same place stays inactive.
        if (length > 0 && latex && std::min(location + length, end) - std::max(location, start) > 0) {
            isActive = true;
        } else if (start <= location && location < end) {
            isActive = true;
        } else if (location == end) {
            // A caret right behind a token still counts, unless the token ends with a line feed,
            // since the caret is then on the next line. The checks on `before` rule out empty
            // tokens and reads outside the text.
            const int before = location - 1;
            isActive = before >= start && before >= 0 && before < n && text[before] != u'\n';
        }
        if (isActive) {
            active.insert(i);
            if (kind == MarkdownTokenKind::table) {
                tables.push_back(range);
            }
        }
    }
    if (!tables.empty()) {
        // Whatever lies wholly inside an active table becomes active with it. Starting over from
        // the first token makes it irrelevant whether such a token comes before or after its
        // table.
        i = 0;
        for (auto it = tokens.begin(), last = tokens.end(); it != last; ++it, ++i) {
            const TextRange r = rangeAt(it);
            for (const TextRange& table : tables) {
                if (r.location >= table.location && r.end() <= table.end()) {
                    active.insert(i);
                    break;
                }
            }
        }
    }
    return active;
}

} // namespace

QSet<int> activeTokenIndices(int location, int length, const MarkdownTokens& tokens, QStringView text, bool disabled)
{
    return activeIndices(location, length, tokens, text, disabled);
}

QSet<int> activeTokenIndices(int location, int length, const MarkdownTokenList& tokens, QStringView text, bool disabled)
{
    return activeIndices(location, length, tokens, text, disabled);
}

std::optional<TextRange> soleParagraphRange(TextRange tokenRange, QStringView text)
{
    const int n = int(text.size());
    if (tokenRange.location < 0 || tokenRange.location > n) {
        return std::nullopt;
    }
    const TextRange paragraph = utf16::paragraphRange(text, tokenRange);
    // Works on a copy with the token cut out; the paragraph qualifies if only whitespace is left.
    // In "  ![a](b)\n" a token at {2, 7} leaves two spaces and a line feed, so the paragraph is
    // returned.
    QString rest = text.sliced(paragraph.location, paragraph.length).toString();
    const int from = std::clamp(tokenRange.location - paragraph.location, 0, int(rest.size()));
    const int count = std::clamp(tokenRange.length, 0, int(rest.size()) - from);
    rest.remove(from, count);
    if (utf16::trimmed(rest).isEmpty()) {
        return paragraph;
    }
    return std::nullopt;
}

std::optional<QString> codeBlockLanguage(const MarkdownToken& token, QStringView text)
{
    if (token.kind != MarkdownTokenKind::codeBlock || token.markerRanges.empty()) {
        return std::nullopt;
    }
    const TextRange fence = token.markerRanges[0];
    if (fence.length <= 4) {
        return std::nullopt;
    }
    const int start = fence.location + 3;
    // Three units of backticks and one for the line break come off: "```cpp\n" has length 7, which
    // leaves 3 units from offset 3. With "\r\n" the carriage return stays in the slice and the
    // trimming removes it.
    const int length = fence.length - 4;
    if (start < 0 || start + length > text.size()) {
        return std::nullopt;
    }
    const QStringView language = utf16::trimmed(text.sliced(start, length));
    if (language.isEmpty()) {
        return std::nullopt;
    }
    return language.toString();
}

} // namespace velmomarkdown::TokenQueries
