/*
 * Turns Markdown inline text into a tree of nodes and flattens that tree into tokens. Parsing runs
 * in passes: code spans, backslash escapes, bracket and paired-delimiter constructs, then
 * emphasis, where the later passes skip ranges claimed by earlier ones. The spans found are then
 * nested by position, and gaps between them become text nodes. Links, strikethroughs and
 * highlights have their content parsed again as a separate text, and the resulting ranges are
 * shifted back. Positions are UTF-16 offsets into the text given to the outermost call.
 */
#include "velmomarkdown/InlineParser.h"

#include "velmomarkdown/Utf16Text.h"

#include <algorithm>

namespace velmomarkdown {

// Shifts the node and its whole subtree. Nodes parsed from a slice count from the slice's start,
// so the marker, URL and ID ranges must move along with the main range.
InlineNode InlineNode::offset(int delta) const
{
    InlineNode moved = *this;
    moved.range.location += delta;
    moved.content.location += delta;
    moved.url.location += delta;
    if (moved.id) {
        moved.id->location += delta;
    }
    for (TextRange& marker : moved.markers) {
        marker.location += delta;
    }
    moved.children = offsetNodes(children, delta);
    return moved;
}

std::vector<InlineNode> offsetNodes(const std::vector<InlineNode>& nodes, int delta)
{
    std::vector<InlineNode> moved;
    moved.reserve(nodes.size());
    for (const InlineNode& node : nodes) {
        moved.push_back(node.offset(delta));
    }
    return moved;
}

namespace InlineParser {

namespace {

using Kind = InlineNode::Kind;

// One construct found before the tree is built. For emphasis, `markers` holds
// the opening and the closing delimiter.
struct Span {
    Kind kind = Kind::text;
    EmphasisKind emphasis = EmphasisKind::italic;
    TextRange range;
    TextRange content;
    TextRange url;
    std::optional<TextRange> id;
    std::vector<TextRange> markers;
    int order = 0;
};

// The four ASCII blocks around the digits and letters. The same set decides what a backslash can
// escape and how emphasis runs see their neighbours.
bool isAsciiPunctuationUnit(char16_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool isAsciiPunctuation(QChar q)
{
    const char16_t c = q.unicode();
    return isAsciiPunctuationUnit(c);
}

bool isDelimiterWhitespace(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// Non-overlapping ranges in ascending order.
class Exclusions {
public:
    explicit Exclusions(std::vector<TextRange> ranges) : m_ranges(std::move(ranges))
    {
        std::sort(m_ranges.begin(), m_ranges.end(),
                  [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    }

    /// The end of the range holding `position`, or -1.
    int endOfRangeHolding(int position) const
    {
        auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), position,
                                   [](int value, const TextRange& r) { return value < r.location; });
        if (it == m_ranges.begin()) {
            return -1;
        }
        --it;
        return it->contains(position) ? it->end() : -1;
    }

    // Ranges in ascending order without overlap also have ascending ends, which is what makes this
    // binary search valid. Ranges that merely touch do not count: {2,3} ends at 5 and does not
    // intersect {5,1}.
    bool intersects(TextRange range) const
    {
        // The first range that ends after the range's start.
        auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), range.location,
                                   [](int value, const TextRange& r) { return value < r.end(); });
        return it != m_ranges.end() && it->location < range.end() && it->length > 0;
    }

private:
    std::vector<TextRange> m_ranges;
};

// Code spans: backtick runs as the closing search sees them.
void findCodeSpans(QStringView text, std::vector<Span>& spans)
{
    const int n = int(text.size());
    struct Run {
        int start;
        int length;
        bool escaped;
    };
    std::vector<Run> runs;
    int i = 0;
    while (i < n) {
        if (text[i] != u'`') {
            ++i;
            continue;
        }
        int backslashes = 0;
        while (i - backslashes - 1 >= 0 && text[i - backslashes - 1] == u'\\') {
            ++backslashes;
        }
        // An odd number of backslashes escapes just one backtick; those after it start a new run.
        // With an even number the backslashes escape each other and the run counts in full.
        if (backslashes % 2 == 1) {
            runs.push_back({i, 1, true});
            ++i;
            continue;
        }
        int k = 0;
        while (i + k < n && text[i + k] == u'`') {
            ++k;
        }
        runs.push_back({i, k, false});
        i += k;
    }
    // Per length, the indices of the unescaped runs, for the closer search.
    std::vector<std::vector<size_t>> byLength;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].escaped) {
            continue;
        }
        const size_t length = size_t(runs[r].length);
        if (byLength.size() <= length) {
            byLength.resize(length + 1);
        }
        byLength[length].push_back(r);
    }
    size_t r = 0;
    while (r < runs.size()) {
        const Run& opener = runs[r];
        if (opener.escaped) {
            ++r;
            continue;
        }
        // A run that reaches the end of the text is the last one, so nothing can close it.
        if (opener.start + opener.length >= n) {
            return;
        }
        // The opener was itself entered under its length, so this index exists. Searching past `r`
        // finds the nearest later run of that length without walking over the others.
        const auto& candidates = byLength[size_t(opener.length)];
        const auto closer = std::upper_bound(candidates.begin(), candidates.end(), r);
        if (closer == candidates.end()) {
            ++r;
            continue;
        }
        const Run& close = runs[*closer];
        Span span;
        span.kind = Kind::code;
        span.range = {opener.start, close.start + close.length - opener.start};
        int contentStart = opener.start + opener.length;
        int contentEnd = close.start;
        const QStringView content = text.sliced(contentStart, contentEnd - contentStart);
        // One space is taken off at either end unless the content is all spaces, so "` a `" has
        // the content "a". The span's range still covers both spaces.
        if (content.size() > 1 && content.front() == u' ' && content.back() == u' ' &&
            !std::all_of(content.begin(), content.end(), [](QChar c) { return c == u' '; })) {
            ++contentStart;
            --contentEnd;
        }
        span.content = {contentStart, contentEnd - contentStart};
        spans.push_back(span);
        // Runs between the opener and its closer are content, so they are not tried as openers.
        r = *closer + 1;
    }
}

// Code spans arrive in ascending order, so one index follows the scan. The loop stops one unit
// early because an escape needs a unit after the backslash.
void findEscapes(QStringView text, const std::vector<Span>& codeSpans, std::vector<Span>& spans)
{
    const int n = int(text.size());
    size_t code = 0;
    int i = 0;
    while (i < n - 1) {
        while (code < codeSpans.size() && codeSpans[code].range.end() <= i) {
            ++code;
        }
        const bool insideCode = code < codeSpans.size() && codeSpans[code].range.contains(i);
        if (!insideCode && text[i] == u'\\' && isAsciiPunctuation(text[i + 1])) {
            Span span;
            span.kind = Kind::escape;
            span.range = {i, 2};
            span.content = {i + 1, 1};
            span.markers = {{i, 1}};
            spans.push_back(span);
            // Stepping over both units keeps an escaped backslash from escaping what follows: in
            // "\\*" the star stays active.
            i += 2;
        } else {
            ++i;
        }
    }
}

// Forward tables that keep every bracket and pair attempt O(1).
struct ScanTables {
    // The tables have one entry more than the text, holding `n` for "none", so a lookup at the end
    // of the text is valid. For "a]b", nextStop is 1, 1, 3, 3.
    std::vector<int> nextStop;      // next "]" or line feed
    std::vector<int> nextPipe;      // next "|"
    std::vector<int> nextTilde;     // next "~" or line feed
    std::vector<int> nextEquals;    // next "=" or line feed
    std::vector<int> nextDollar;    // next "$" or line feed
    std::vector<int> matchingParen; // for "(": its ")" on the same line, else -1

    explicit ScanTables(QStringView text)
    {
        const int n = int(text.size());
        nextStop.assign(size_t(n) + 1, n);
        nextPipe.assign(size_t(n) + 1, n);
        nextTilde.assign(size_t(n) + 1, n);
        nextEquals.assign(size_t(n) + 1, n);
        nextDollar.assign(size_t(n) + 1, n);
        matchingParen.assign(size_t(n) + 1, -1);
        for (int i = n - 1; i >= 0; --i) {
            const char16_t c = text[i].unicode();
            const bool lf = c == u'\n';
            const size_t at = size_t(i);
            nextStop[at] = (lf || c == u']') ? i : nextStop[at + 1];
            // Unlike the other forward tables, this one looks past line feeds, so wikiLink() must
            // compare the result with its closer.
            nextPipe[at] = c == u'|' ? i : nextPipe[at + 1];
            nextTilde[at] = (lf || c == u'~') ? i : nextTilde[at + 1];
            nextEquals[at] = (lf || c == u'=') ? i : nextEquals[at + 1];
            nextDollar[at] = (lf || c == u'$') ? i : nextDollar[at + 1];
        }
        std::vector<int> open;
        for (int i = 0; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'\n') {
                // Forgetting the open parentheses here leaves them at -1, so a link target cannot
                // run past a line feed.
                open.clear();
            } else if (c == u'(') {
                open.push_back(i);
            } else if (c == u')' && !open.empty()) {
                matchingParen[size_t(open.back())] = i;
                open.pop_back();
            }
        }
    }
};

// Tries one construct at a given position using table lookups. It keeps a reference to the tables,
// which must outlive it.
class PairScanner {
public:
    PairScanner(QStringView text, const ScanTables& tables) : m_text(text), m_n(int(text.size())), m_t(tables) {}

    // Longer openers are tested first, since "![[" also begins with "![" and "[[" with "[". A
    // failed double bracket is not retried here as a single one; findPairs() moves on by one, so
    // "[[a](b)" still gives the link "[a](b)" at position 1.
    std::optional<Span> attemptAt(int p) const
    {
        const auto at = [&](int i, char16_t c) { return i < m_n && m_text[i] == c; };
        if (at(p, u'!') && at(p + 1, u'[') && at(p + 2, u'[')) {
            return imageEmbed(p);
        }
        if (at(p, u'[') && at(p + 1, u'[')) {
            return wikiLink(p);
        }
        if (at(p, u'!') && at(p + 1, u'[')) {
            return bracketed(p, true);
        }
        if (at(p, u'[')) {
            return bracketed(p, false);
        }
        if (at(p, u'$') && !at(p + 1, u'$')) {
            return inlineLatex(p);
        }
        if (at(p, u'=') && at(p + 1, u'=')) {
            return pair(p, u'=', m_t.nextEquals, false);
        }
        if (at(p, u'~') && at(p + 1, u'~')) {
            return pair(p, u'~', m_t.nextTilde, true);
        }
        return std::nullopt;
    }

private:
    // The "]]" that closes a double bracket opened before `from`, or -1.
    int doubleCloser(int from) const
    {
        if (from > m_n) {
            return -1;
        }
        // The first stop must already be the closer: a lone "]" or a line feed before "]]" defeats
        // the construct, as in "[[a]b]]".
        const int j = m_t.nextStop[size_t(from)];
        if (j >= m_n || m_text[j] != u']' || j + 1 >= m_n || m_text[j + 1] != u']') {
            return -1;
        }
        return j;
    }

    std::optional<Span> imageEmbed(int p) const
    {
        const int j = doubleCloser(p + 3);
        if (j < 0) {
            return std::nullopt;
        }
        Span span;
        span.kind = Kind::imageEmbed;
        span.range = {p, j + 2 - p};
        // The content stays whole, pipes included, whereas wikiLink() splits at the first pipe.
        span.content = {p + 3, j - p - 3};
        span.markers = {{p, 3}, {j, 2}};
        return span;
    }

    std::optional<Span> wikiLink(int p) const
    {
        if (p + 2 >= m_n) {
            return std::nullopt;
        }
        const int j = doubleCloser(p + 2);
        if (j < 0) {
            return std::nullopt;
        }
        Span span;
        span.kind = Kind::wikiLink;
        span.range = {p, j + 2 - p};
        // The first pipe counts only if it lies before the closer. For "[[Home|42]]" the pipe is
        // at 6 and the closer at 9, giving the content {2,4} and the ID {7,2}.
        const int pipe = m_t.nextPipe[size_t(p + 2)];
        if (pipe < j) {
            span.content = {p + 2, pipe - p - 2};
            span.id = TextRange{pipe + 1, j - pipe - 1};
        } else {
            span.content = {p + 2, j - p - 2};
        }
        span.markers = {{p, 2}, {j, 2}};
        return span;
    }

    // Handles "[label](url)" and its image form. For "[a](b)" the label ends at 2 and the
    // parenthesis closes at 5, giving the content {1,1} and the URL {4,1}. Nested parentheses in
    // the URL are kept if they balance on the line.
    std::optional<Span> bracketed(int p, bool image) const
    {
        const int labelStart = p + (image ? 2 : 1);
        if (labelStart >= m_n) {
            return std::nullopt;
        }
        const int j = m_t.nextStop[size_t(labelStart)];
        // An image may have an empty label, but a link may not. An empty URL is refused for both
        // below.
        if (j >= m_n || m_text[j] != u']' || (!image && j == labelStart)) {
            return std::nullopt;
        }
        if (j + 1 >= m_n || m_text[j + 1] != u'(') {
            return std::nullopt;
        }
        const int close = m_t.matchingParen[size_t(j + 1)];
        if (close < 0 || close == j + 2) {
            return std::nullopt;
        }
        Span span;
        span.kind = image ? Kind::image : Kind::link;
        span.range = {p, close + 1 - p};
        span.content = {labelStart, j - labelStart};
        span.url = {j + 2, close - j - 2};
        span.markers = {{p, image ? 2 : 1}, {j, 1}, {j + 1, 1}, {close, 1}};
        return span;
    }

    std::optional<Span> pair(int p, char16_t c, const std::vector<int>& next, bool refuseThird) const
    {
        // Together with the empty-content check below, this refuses an opener of three or more:
        // "===a==" fails at 0 because the content would be empty, and at 1 because of the "="
        // before it.
        if (p > 0 && m_text[p - 1] == c) {
            return std::nullopt;
        }
        const int contentStart = p + 2;
        if (contentStart >= m_n) {
            return std::nullopt;
        }
        const int j = next[size_t(contentStart)];
        // The nearest delimiter must be doubled, so a single one inside defeats the pair:
        // "==a=b==" is not a highlight.
        if (j >= m_n || m_text[j] != c || j == contentStart || j + 1 >= m_n || m_text[j + 1] != c) {
            return std::nullopt;
        }
        // Applies to strikethrough alone: "~~a~~~" is refused, while "==a===" is accepted and
        // leaves its last "=" as text.
        if (refuseThird && j + 2 < m_n && m_text[j + 2] == c) {
            return std::nullopt;
        }
        Span span;
        span.kind = c == u'~' ? Kind::strikethrough : Kind::highlight;
        span.range = {p, j + 2 - p};
        span.content = {contentStart, j - contentStart};
        span.markers = {{p, 2}, {j, 2}};
        return span;
    }

    std::optional<Span> inlineLatex(int p) const
    {
        if (p > 0 && m_text[p - 1] == u'$') {
            return std::nullopt;
        }
        const int contentStart = p + 1;
        if (contentStart >= m_n) {
            return std::nullopt;
        }
        const int j = m_t.nextDollar[size_t(contentStart)];
        if (j >= m_n || m_text[j] != u'$' || j == contentStart) {
            return std::nullopt;
        }
        if (j + 1 < m_n && m_text[j + 1] == u'$') {
            return std::nullopt;
        }
        // Keeps amounts of money from becoming formulas: in "$5 and $6" the candidate content "5
        // and " is refused.
        if (!looksLikeLatex(m_text.sliced(contentStart, j - contentStart))) {
            return std::nullopt;
        }
        Span span;
        span.kind = Kind::inlineLatex;
        span.range = {p, j + 1 - p};
        span.content = {contentStart, j - contentStart};
        span.markers = {{p, 1}, {j, 1}};
        return span;
    }

    QStringView m_text;
    int m_n;
    const ScanTables& m_t;
};

void findPairs(QStringView text, const Exclusions& excluded, std::vector<Span>& spans)
{
    const int n = int(text.size());
    const ScanTables tables(text);
    const PairScanner scanner(text, tables);
    int p = 0;
    while (p < n) {
        const int skipTo = excluded.endOfRangeHolding(p);
        if (skipTo >= 0) {
            p = skipTo;
            continue;
        }
        std::optional<Span> span = scanner.attemptAt(p);
        // A candidate that touches a code span or an escape anywhere is dropped whole, so
        // "==`a`==" yields just the code span. The scan then goes on one unit later, since a
        // shorter construct may start there.
        if (span && !excluded.intersects(span->range)) {
            // Whatever lies inside an accepted pair is skipped here; nodeOf() parses the content
            // of those kinds that can hold children.
            p = span->range.end();
            spans.push_back(std::move(*span));
        } else {
            ++p;
        }
    }
}

// A run of equal "*" or "_" units. Matching uses it up from the inside: an opener loses units at
// its right edge, a closer at its left. `originalLength` stays fixed because the multiple-of-three
// test needs the length before any were used.
struct DelimRun {
    char16_t ch;
    int originalLength;
    int leftEdge;
    int rightEdge;
    bool canOpen;
    bool canClose;
    int lineIdx;

    int unconsumed() const { return rightEdge - leftEdge; }
    bool both() const { return canOpen && canClose; }
};

// Gathers the delimiter runs with their ability to open or close, then goes through them left to
// right, matching closers with openers on a stack. Both ends of an emphasis span must lie on the
// same line.
void findEmphasis(QStringView text, const Exclusions& excluded, std::vector<Span>& spans)
{
    const int n = int(text.size());
    std::vector<DelimRun> runs;
    int line = 0;
    int i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c != u'*' && c != u'_') {
            ++i;
            continue;
        }
        const int skipTo = excluded.endOfRangeHolding(i);
        if (skipTo >= 0) {
            // Line feeds inside the skipped range still count.
            for (int k = i; k < skipTo; ++k) {
                line += text[k] == u'\n' ? 1 : 0;
            }
            i = skipTo;
            continue;
        }
        // A run cannot grow into an excluded range, because those ranges start with other
        // characters such as a backtick, a backslash or a bracket.
        int end = i;
        while (end < n && text[end] == c) {
            ++end;
        }
        // The edges of the text count as spaces, so a run at the very start can open and one at
        // the very end can close.
        const char16_t prev = i > 0 ? text[i - 1].unicode() : u' ';
        const char16_t next = end < n ? text[end].unicode() : u' ';
        const bool prevSpace = isDelimiterWhitespace(prev);
        const bool nextSpace = isDelimiterWhitespace(next);
        const bool prevPunct = isAsciiPunctuation(prev);
        const bool nextPunct = isAsciiPunctuation(next);
        const bool left = !nextSpace && (!nextPunct || prevSpace || prevPunct);
        const bool right = !prevSpace && (!prevPunct || nextSpace || nextPunct);
        DelimRun run{c, end - i, i, end, false, false, line};
        if (c == u'*') {
            run.canOpen = left;
            run.canClose = right;
        } else {
            // Underscores inside a word neither open nor close: in "a_b_c" both runs have letters
            // on both sides. Stars in the same places can do both.
            run.canOpen = left && (!right || prevPunct);
            run.canClose = right && (!left || nextPunct);
        }
        runs.push_back(run);
        i = end;
    }
    // One stack per delimiter character: a closer passes candidates of the
    // other character without touching them, so separate stacks walk the
    // same candidates in the same order.
    std::vector<size_t> stars;
    std::vector<size_t> underscores;
    for (size_t r = 0; r < runs.size(); ++r) {
        DelimRun& closer = runs[r];
        std::vector<size_t>& stack = closer.ch == u'*' ? stars : underscores;
        if (closer.canClose) {
            size_t p = stack.size();
            while (closer.unconsumed() > 0 && p > 0) {
                DelimRun& candidate = runs[stack[p - 1]];
                if (candidate.lineIdx != closer.lineIdx) {
                    // Every candidate below lies on an earlier line too.
                    stack.erase(stack.begin(), stack.begin() + std::ptrdiff_t(p));
                    break;
                }
                if (candidate.unconsumed() <= 0) {
                    stack.erase(stack.begin() + std::ptrdiff_t(p - 1));
                    --p;
                    continue;
                }
                if (candidate.both() || closer.both()) {
                    const int a = candidate.originalLength;
                    const int b = closer.originalLength;
                    // Skips a pair whose lengths add up to a multiple of three unless both are
                    // multiples themselves. In "*a**b*" the last star passes over the double run
                    // (2 + 1 = 3) and closes the first star. The test applies just when one of the
                    // two runs can both open and close.
                    if ((a + b) % 3 == 0 && !(a % 3 == 0 && b % 3 == 0)) {
                        --p;
                        continue;
                    }
                }
                // One, two or three units are used at a time, giving italic, bold or both. The
                // units nearest the content go first: "**a*" uses one, with the markers {1,1} and
                // {3,1}, and leaves the star at 0 as text.
                const int use = std::min({closer.unconsumed(), candidate.unconsumed(), 3});
                const TextRange open{candidate.rightEdge - use, use};
                const TextRange close{closer.leftEdge, use};
                Span span;
                span.kind = Kind::emphasis;
                span.emphasis = use == 1 ? EmphasisKind::italic : use == 2 ? EmphasisKind::bold : EmphasisKind::boldItalic;
                span.range = {open.location, close.end() - open.location};
                span.markers = {open, close};
                spans.push_back(span);
                candidate.rightEdge -= use;
                closer.leftEdge += use;
                if (candidate.unconsumed() <= 0) {
                    stack.erase(stack.begin() + std::ptrdiff_t(p - 1));
                }
                --p;
            }
        }
        // A run becomes a candidate after its own closing step, so it cannot match itself, and
        // then just with the units it has left.
        if (closer.canOpen && closer.unconsumed() > 0) {
            stack.push_back(r);
        }
    }
}

// Needs both markers to be set, the opener first, as findEmphasis() stores them.
TextRange emphasisContent(const Span& span)
{
    const int start = span.markers[0].end();
    return {start, span.markers[1].location - start};
}

// Declared ahead because nodeOf() and buildNodes() call each other to descend into nested
// emphasis.
InlineNode nodeOf(QStringView text, const Span& span, const std::vector<const Span*>& kept);

// Builds the nodes for one stretch of text from the spans lying wholly within it. Spans inside
// another emphasis are left to the recursive call for that emphasis; the rest become nodes here,
// with text nodes in the gaps.
std::vector<InlineNode> buildNodes(QStringView text, int base, int length, const std::vector<const Span*>& candidates,
                                   const Span* self)
{
    std::vector<const Span*> kept;
    for (const Span* span : candidates) {
        if (span != self && span->range.location >= base && span->range.end() <= base + length) {
            kept.push_back(span);
        }
    }
    // A span is nested when some other kept emphasis span's content holds it.
    std::vector<const Span*> emphasis;
    for (const Span* span : kept) {
        if (span->kind == Kind::emphasis) {
            emphasis.push_back(span);
        }
    }
    std::sort(emphasis.begin(), emphasis.end(), [](const Span* a, const Span* b) {
        return emphasisContent(*a).location < emphasisContent(*b).location;
    });
    std::vector<const Span*> byStart = kept;
    std::stable_sort(byStart.begin(), byStart.end(), [](const Span* a, const Span* b) {
        return a->range.location < b->range.location || (a->range.location == b->range.location && a->order < b->order);
    });
    std::vector<const Span*> top;
    size_t e = 0;
    int reach = -1;
    for (const Span* span : byStart) {
        // `reach` is the farthest content end of the emphasis spans whose content has begun. In
        // "**a *b* c**" the bold content ends at 9 and the italic span at 7, so the italic one is
        // nested and does not enter `top`.
        while (e < emphasis.size() && emphasisContent(*emphasis[e]).location <= span->range.location) {
            if (emphasis[e] != span) {
                reach = std::max(reach, emphasisContent(*emphasis[e]).end());
            }
            ++e;
        }
        if (reach < span->range.end()) {
            top.push_back(span);
        }
    }
    std::vector<InlineNode> nodes;
    int cursor = base;
    for (const Span* span : top) {
        if (cursor < span->range.location) {
            InlineNode plain;
            plain.range = {cursor, span->range.location - cursor};
            nodes.push_back(plain);
        }
        // Passes on `kept` rather than `top`, because the nested spans left out above are needed
        // for the children.
        nodes.push_back(nodeOf(text, *span, kept));
        cursor = span->range.end();
    }
    if (cursor < base + length) {
        InlineNode plain;
        plain.range = {cursor, base + length - cursor};
        nodes.push_back(plain);
    }
    return nodes;
}

InlineNode nodeOf(QStringView text, const Span& span, const std::vector<const Span*>& kept)
{
    InlineNode node;
    node.kind = span.kind;
    node.emphasis = span.emphasis;
    node.range = span.range;
    node.content = span.content;
    node.url = span.url;
    node.id = span.id;
    node.markers = span.markers;
    switch (span.kind) {
    case Kind::emphasis: {
        // Children come from the spans already found, so their positions need no shift.
        const TextRange content = emphasisContent(span);
        node.content = {};
        node.children = buildNodes(text, content.location, content.length, kept, &span);
        break;
    }
    case Kind::link:
    case Kind::strikethrough:
    case Kind::highlight:
        // The outer passes skipped this content, so it is parsed afresh as a shorter text and
        // moved back. In "==*a*==" the inner emphasis is found at {0,3} and moved by 2 to {2,3}.
        node.children =
            offsetNodes(parse(text.sliced(span.content.location, span.content.length)), span.content.location);
        if (span.kind != Kind::link) {
            node.content = {};
        }
        break;
    default:
        break;
    }
    return node;
}

// Accepts an optional sign, digits, comma groups of exactly three digits and a decimal part.
// "1,234.50" passes; "1,23" and "5." do not.
bool isPlainNumber(QStringView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    const auto digit = [&](qsizetype at) { return at < n && t[at] >= u'0' && t[at] <= u'9'; };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        ++i;
    }
    if (!digit(i)) {
        return false;
    }
    while (digit(i)) {
        ++i;
    }
    while (i < n && t[i] == u',' && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4)) {
        i += 4;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        if (!digit(i)) {
            return false;
        }
        while (digit(i)) {
            ++i;
        }
    }
    return i == n;
}

} // namespace

// Guesses from the content whether dollar signs enclose a formula. The more operator-like
// characters it has, the more words it may contain.
bool looksLikeLatex(QStringView content)
{
    const QStringView t = utf16::trimmed(content);
    // Numbers must be ruled out before counting, since the sign in "-5" would otherwise count as
    // an indicator and let it through.
    if (t.isEmpty() || isPlainNumber(t)) {
        return false;
    }
    int indicators = 0;
    for (QChar c : t) {
        if (QStringView(u"\\^_{}=+-*/<>").contains(c)) {
            ++indicators;
        }
    }
    if (indicators == 0) {
        // Without an indicator, one to three ASCII letters and nothing else pass: "xy" does, "x1"
        // and "abcd" do not.
        return t.size() <= 3 &&
               std::all_of(t.begin(), t.end(), [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); });
    }
    int words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool space = utf16::isWhitespaceOrNewline(t[i].unicode());
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
    }
    // "x^2" has one indicator and one word and passes. "a - b c d e f" also has one indicator, but
    // its seven words, the minus among them, are too many.
    return (indicators == 1 && words < 7) || (indicators == 2 && words < 41) || (indicators >= 3 && words < 121);
}

// The order of the passes sets precedence: a delimiter inside a code span or escape cannot start a
// pair, and one inside a pair cannot take part in the outer emphasis pass. Empty text gives no
// nodes.
std::vector<InlineNode> parse(QStringView text)
{
    const int n = int(text.size());
    if (n < 1) {
        return {};
    }
    std::vector<Span> code;
    findCodeSpans(text, code);
    std::vector<Span> escapes;
    findEscapes(text, code, escapes);
    std::vector<TextRange> excludedRanges;
    for (const Span& s : code) {
        excludedRanges.push_back(s.range);
    }
    for (const Span& s : escapes) {
        excludedRanges.push_back(s.range);
    }
    std::vector<Span> pairs;
    findPairs(text, Exclusions(excludedRanges), pairs);
    for (const Span& s : pairs) {
        excludedRanges.push_back(s.range);
    }
    std::vector<Span> emphasis;
    findEmphasis(text, Exclusions(excludedRanges), emphasis);

    std::vector<Span> all;
    all.reserve(code.size() + escapes.size() + pairs.size() + emphasis.size());
    for (auto* group : {&code, &escapes, &pairs, &emphasis}) {
        for (Span& s : *group) {
            // Numbers the spans by pass, so code comes before escapes, pairs and emphasis when
            // starts are equal.
            s.order = int(all.size());
            all.push_back(std::move(s));
        }
    }
    // The pointers refer into `all`, so it must not grow from here on. The nodes copy what they
    // need and outlive it.
    std::vector<const Span*> pointers;
    pointers.reserve(all.size());
    for (const Span& s : all) {
        pointers.push_back(&s);
    }
    return buildNodes(text, 0, n, pointers, nullptr);
}

// Appends to `tokens` without clearing it, a parent before its children. Text nodes produce no
// token.
void appendTokens(const InlineNode& node, MarkdownTokens& tokens)
{
    // Used for emphasis, strikethrough and highlight, whose `content` nodeOf() has emptied. It
    // relies on their two markers being present.
    const auto between = [&node]() {
        const int start = node.markers[0].end();
        return TextRange{start, node.markers[1].location - start};
    };
    const auto markers = [&node]() {
        MarkerList list;
        for (const TextRange& m : node.markers) {
            list.push_back(m);
        }
        return list;
    };
    MarkdownToken token;
    switch (node.kind) {
    case Kind::text:
        return;
    case Kind::code:
        // Code nodes carry no markers, so these are worked out from the two ranges and include any
        // stripped space: "` a `" gives {0,2} and {3,2}.
        token = {MarkdownTokenKind::inlineCode, node.range, node.content,
                 {{node.range.location, node.content.location - node.range.location},
                  {node.content.end(), node.range.end() - node.content.end()}}};
        break;
    case Kind::emphasis:
        token = {node.emphasis == EmphasisKind::italic ? MarkdownTokenKind::italic
                 : node.emphasis == EmphasisKind::bold ? MarkdownTokenKind::bold
                                                       : MarkdownTokenKind::boldItalic,
                 node.range, between(), markers()};
        break;
    case Kind::link:
        token = {MarkdownTokenKind::link, node.range, node.content, markers()};
        break;
    case Kind::image:
        token = {MarkdownTokenKind::imageLink, node.range, node.content, markers()};
        break;
    case Kind::wikiLink:
        token = {MarkdownTokenKind::wikiLink, node.range, node.content, markers()};
        break;
    case Kind::imageEmbed:
        token = {MarkdownTokenKind::imageEmbed, node.range, node.content, markers()};
        break;
    case Kind::strikethrough:
        token = {MarkdownTokenKind::strikethrough, node.range, between(), markers()};
        break;
    case Kind::highlight:
        token = {MarkdownTokenKind::highlight, node.range, between(), markers()};
        break;
    case Kind::inlineLatex:
        token = {MarkdownTokenKind::inlineLatex, node.range, node.content, markers()};
        break;
    case Kind::escape:
        token = {MarkdownTokenKind::backslashEscape, node.range, node.content, markers()};
        break;
    }
    tokens.push_back(token);
    for (const InlineNode& child : node.children) {
        appendTokens(child, tokens);
    }
}

} // namespace InlineParser

} // namespace velmomarkdown
