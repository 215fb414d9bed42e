#pragma once

#include "velmomarkdown/Block.h"
#include "velmomarkdown/InlineNode.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmomarkdown {

/// One line of a list block.
struct ListItem {
    /// The whole line, terminator included.
    TextRange range;
    /// The bullet, or the digits with the one unit after them.
    TextRange marker;
    bool ordered = false;
    std::optional<long long> number;
    /// "[ ]", "[x]" or "[X]".
    std::optional<TextRange> checkbox;
    bool checked = false;
    /// Leading spaces and tabs, one each.
    int indent = 0;
    /// The text after marker, blank and box, without the terminator.
    TextRange contentRange;
    std::vector<InlineNode> inlines;

    friend bool operator==(const ListItem&, const ListItem&) = default;
};

/// One block with its structure and inline nodes, in whole-text coordinates.
/// The fields a kind uses: every kind `range`; paragraph and blockquote
/// `inlines`; heading `level`, `markers`, `inlines`; list `items`.
struct BlockNode {
    BlockKind kind = BlockKind::paragraph;
    TextRange range;
    int level = 0;
    std::vector<TextRange> markers;
    std::vector<InlineNode> inlines;
    std::vector<ListItem> items;

    friend bool operator==(const BlockNode&, const BlockNode&) = default;
};

/// The parsed document the tree styler walks: the block scanner's blocks
/// given their structure. Built fresh on every call; inline parsing is spent
/// only on blocks that overlap the given ranges, and the parse of the last
/// long blocks is kept (a long paragraph is restyled in pieces). Any thread.
namespace BlockTree {

/// All blocks without ranges; with ranges only those overlapping one by at least a unit.
std::vector<BlockNode> blockNodes(const QString& text, const std::optional<std::vector<TextRange>>& scopedRanges = {});
BlockNode blockNode(const Block& block, QStringView text, const std::optional<std::vector<TextRange>>& scopedRanges = {});
BlockNode headingNode(TextRange range, QStringView text, bool parseInlines);
BlockNode listNode(TextRange range, QStringView text, bool parseInlines);
ListItem listItem(TextRange lineRange, QStringView text, bool parseInlines);

} // namespace BlockTree

} // namespace velmomarkdown
