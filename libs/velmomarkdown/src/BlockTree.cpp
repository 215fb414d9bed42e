/*
 * Builds the block tree of a Markdown text from the block list that the token builder shares for
 * it. blockNodes drops the blocks outside the scoped ranges and hands the others to blockNode,
 * which chooses by kind between a heading, a list and a plain node. Headings and list items first
 * find their marker by walking the line, then parse only what follows it. Inline parsing goes
 * through inlinesOf, backed by one process-wide cache under a mutex, and ranges in the finished
 * nodes count from the start of the text.
 */
#include "velmomarkdown/BlockTree.h"

#include "velmomarkdown/InlineParser.h"
#include "velmomarkdown/TokenBuilder.h"
#include "velmomarkdown/Utf16Text.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace velmomarkdown::BlockTree {

namespace {

bool overlaps(TextRange a, TextRange b)
{
    // Ranges are half-open, so neighbours that only touch do not overlap: {0, 5} and {5, 3} fail
    // on 5 < 5.
    return a.location < b.end() && b.location < a.end();
}

bool overlapsAny(TextRange range, const std::optional<std::vector<TextRange>>& ranges)
{
    // No ranges at all means the whole text is in scope, while an empty list of ranges matches
    // nothing.
    return !ranges || std::any_of(ranges->begin(), ranges->end(), [range](TextRange r) { return overlaps(range, r); });
}

// Blocks at least this long keep their parse: a long paragraph is restyled
// in pieces (around the caret, then in slices), and each piece needs the
// whole paragraph's inline nodes. Parsing a paragraph of links again for
// each piece cost most of every slice.
constexpr qsizetype kLeastKeptParseUnits = 8192;
// Two: the paragraph the caret left and the one it entered.
constexpr size_t kKeptParses = 2;

struct KeptParse {
    QString units;
    std::shared_ptr<const std::vector<InlineNode>> nodes;
};

struct ParseCache {
    std::mutex lock;
    std::deque<KeptParse> entries;
};

ParseCache& parseCache()
{
    static ParseCache cache;
    return cache;
}

/// The inline nodes of `units`, relative to its start.
std::shared_ptr<const std::vector<InlineNode>> parsedInlines(QStringView units)
{
    if (units.size() < kLeastKeptParseUnits) {
        return std::make_shared<const std::vector<InlineNode>>(InlineParser::parse(units));
    }
    ParseCache& cache = parseCache();
    {
        std::lock_guard guard(cache.lock);
        for (const KeptParse& kept : cache.entries) {
            // Compared by content, not position, so a paragraph that moved because of an edit
            // above it still finds its parse. This works only because the kept nodes are relative
            // to the start of the units.
            if (kept.units == units) {
                return kept.nodes;
            }
        }
    }
    // Parsed with the lock released, so a long parse does not hold up other threads. Two threads
    // that miss on the same text both parse it and both add an entry.
    auto nodes = std::make_shared<const std::vector<InlineNode>>(InlineParser::parse(units));
    std::lock_guard guard(cache.lock);
    // The entry owns a copy of the units, since the view may end before it does. A hit does not
    // reorder the entries, so the one inserted first goes first; callers that still hold its nodes
    // keep them alive.
    cache.entries.push_front({units.toString(), nodes});
    if (cache.entries.size() > kKeptParses) {
        cache.entries.pop_back();
    }
    return nodes;
}

std::vector<InlineNode> inlinesOf(QStringView text, TextRange range)
{
    return offsetNodes(*parsedInlines(text.sliced(range.location, range.length)), range.location);
}

int endWithoutBreaks(QStringView text, int start, int end)
{
    while (end > start && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) {
        --end;
    }
    return end;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

std::vector<BlockNode> blockNodes(const QString& text, const std::optional<std::vector<TextRange>>& scopedRanges)
{
    std::vector<BlockNode> nodes;
    // The blocks the token builder keeps for the text: after an edit it has
    // scanned them already, around the edit.
    for (const Block& block : TokenBuilder::sharedMarkdownTokens(text)->blocks()) {
        // A skipped block leaves no node, so with scoped ranges the result is not the full list of
        // blocks.
        if (scopedRanges && !overlapsAny(block.range, scopedRanges)) {
            continue;
        }
        nodes.push_back(blockNode(block, text, scopedRanges));
    }
    return nodes;
}

BlockNode blockNode(const Block& block, QStringView text, const std::optional<std::vector<TextRange>>& scopedRanges)
{
    // Out of scope, a direct caller still gets the node with its kind, range and markers, but
    // without inlines.
    const bool parseInlines = overlapsAny(block.range, scopedRanges);
    switch (block.kind) {
    case BlockKind::heading: return headingNode(block.range, text, parseInlines);
    case BlockKind::list: return listNode(block.range, text, parseInlines);
    case BlockKind::paragraph:
    case BlockKind::blockquote: {
        BlockNode node{block.kind, block.range, 0, {}, {}, {}};
        if (parseInlines) {
            node.inlines = inlinesOf(text, block.range);
        }
        return node;
    }
    default: return BlockNode{block.kind, block.range, 0, {}, {}, {}};
    }
}

BlockNode headingNode(TextRange range, QStringView text, bool parseInlines)
{
    BlockNode node{BlockKind::heading, range, 0, {}, {}, {}};
    const int end = range.end();
    int i = range.location;
    while (i < end && isBlank(text[i])) {
        ++i;
    }
    const int hashes = i;
    while (i < end && text[i] == u'#') {
        ++i;
    }
    // For "## Title\n" at 10, the hashes end at 12, so the level is 2. The marker takes in the
    // space and is {10, 3}; the inlines come from {13, 5}, without the line break.
    node.level = i - hashes;
    while (i < end && text[i] == u' ') {
        ++i;
    }
    node.markers.push_back({hashes, i - hashes});
    const int contentEnd = endWithoutBreaks(text, i, end);
    if (parseInlines && contentEnd > i) {
        node.inlines = inlinesOf(text, {i, contentEnd - i});
    }
    return node;
}

BlockNode listNode(TextRange range, QStringView text, bool parseInlines)
{
    BlockNode node{BlockKind::list, range, 0, {}, {}, {}};
    int at = range.location;
    while (at < range.end()) {
        const TextRange line = utf16::lineRangeAt(text, at);
        node.items.push_back(listItem(line, text, parseInlines));
        // A line that does not end past `at` would make this loop run forever.
        if (line.end() <= at) {
            break;
        }
        at = line.end();
    }
    return node;
}

ListItem listItem(TextRange lineRange, QStringView text, bool parseInlines)
{
    ListItem item;
    item.range = lineRange;
    const int end = lineRange.end();
    int i = lineRange.location;
    while (i < end && isBlank(text[i])) {
        ++i;
    }
    item.indent = i - lineRange.location;
    if (i < end && (text[i] == u'*' || text[i] == u'+' || text[i] == u'-')) {
        item.marker = {i, 1};
        ++i;
    } else {
        item.ordered = true;
        long long number = 0;
        int digits = 0;
        const int first = i;
        while (i < end && text[i] >= u'0' && text[i] <= u'9') {
            // At most nine digits count, so the number cannot overflow.
            if (digits < 9) {
                number = number * 10 + (text[i].unicode() - u'0');
            }
            // Counts the digits past the ninth too, so the marker spans the whole number:
            // "1234567890." gives number 123456789 and a marker of 11 units.
            ++digits;
            ++i;
        }
        item.number = number;
        if (digits == 0) {
            item.marker = {first, i < end ? 1 : 0};
            i = std::min(end, first + 1);
        } else {
            const int markerEnd = std::min(end, i + 1);
            item.marker = {first, markerEnd - first};
            i = markerEnd;
        }
    }
    // Just one blank is skipped, so a checkbox must follow it directly; further blanks stay in the
    // content.
    if (i < end && isBlank(text[i])) {
        ++i;
    }
    if (i + 2 < end && text[i] == u'[' && text[i + 2] == u']' &&
        (text[i + 1] == u' ' || text[i + 1] == u'x' || text[i + 1] == u'X')) {
        // For "- [x] done\n" at 0, the marker is {0, 1}, the checkbox {2, 3} and the content {6,
        // 4}.
        item.checkbox = TextRange{i, 3};
        item.checked = text[i + 1] != u' ';
        i += 3;
        if (i < end && isBlank(text[i])) {
            ++i;
        }
    }
    const int contentEnd = endWithoutBreaks(text, i, end);
    item.contentRange = {i, std::max(0, contentEnd - i)};
    if (parseInlines && item.contentRange.length > 0) {
        item.inlines = inlinesOf(text, item.contentRange);
    }
    return item;
}

} // namespace velmomarkdown::BlockTree
