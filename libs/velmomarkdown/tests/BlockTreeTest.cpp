/*
 * Checks the block parser at two levels: single headings and list items built from one line, then
 * a whole document parsed into blocks with and without a limit on ranges. Positions are UTF-16
 * offsets into the full text, given as start and length, so expected values can be counted off the
 * literals. Inline content is parsed on request or for blocks in range, and the tests cover both
 * outcomes.
 */
#include "velmomarkdown/BlockTree.h"

#include <gtest/gtest.h>

using namespace velmomarkdown;
using NK = InlineNode::Kind;

namespace {

TEST(BlockTree, HeadingsTable)
{
    struct Case {
        const char16_t* text;
        int level;
        TextRange marker;
        std::vector<TextRange> inlineRanges;
    };
    // The marker takes in the spaces after the signs but not the indent before them: in "  #  b"
    // it starts at 2 and is 3 long. Line ends, CRLF included, belong to no inline, so "## \n" has
    // none.
    const Case cases[] = {
        {u"# Title", 1, {0, 2}, {{2, 5}}},
        {u"## \n", 2, {0, 3}, {}},
        {u"### a\r\n", 3, {0, 4}, {{4, 1}}},
        {u"  #  b", 1, {2, 3}, {{5, 1}}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const BlockNode node = BlockTree::headingNode({0, int(text.size())}, text, true);
        EXPECT_EQ(node.level, c.level) << text.toStdString();
        EXPECT_EQ(node.markers, std::vector<TextRange>{c.marker}) << text.toStdString();
        std::vector<TextRange> ranges;
        for (const InlineNode& inlineNode : node.inlines) {
            ranges.push_back(inlineNode.range);
        }
        EXPECT_EQ(ranges, c.inlineRanges) << text.toStdString();
    }
}

TEST(BlockTree, ListItemsTable)
{
    struct Case {
        const char16_t* line;
        int indent;
        TextRange marker;
        bool ordered;
        std::optional<long long> number;
        std::optional<TextRange> checkbox;
        bool checked;
        TextRange content;
    };
    // The marker includes its "." or ")", and the content starts after the following space. "[y]"
    // is no checkbox and stays in the content. The Arabic digit counts as an ordered marker of one
    // unit with number 0. A long number keeps its first nine digits, while its marker still covers
    // all 15 units.
    const Case cases[] = {
        {u"  - [x] Done", 2, {2, 1}, false, {}, TextRange{4, 3}, true, {8, 4}},
        {u"10. Ten", 0, {0, 3}, true, 10, {}, false, {4, 3}},
        {u"3) x", 0, {0, 2}, true, 3, {}, false, {3, 1}},
        {u"- [ ]", 0, {0, 1}, false, {}, TextRange{2, 3}, false, {5, 0}},
        {u"- [y] a", 0, {0, 1}, false, {}, {}, false, {2, 5}},
        {u"\u0663. x\n", 0, {0, 1}, true, 0, {}, false, {1, 3}},
        {u"12345678901234. big", 0, {0, 15}, true, 123456789, {}, false, {16, 3}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.line);
        // The last argument turns inline parsing off, which is why inlines must be empty below.
        const ListItem item = BlockTree::listItem({0, int(text.size())}, text, false);
        const std::string what = text.toStdString();
        EXPECT_EQ(item.indent, c.indent) << what;
        EXPECT_EQ(item.marker, c.marker) << what;
        EXPECT_EQ(item.ordered, c.ordered) << what;
        EXPECT_EQ(item.number, c.number) << what;
        EXPECT_EQ(item.checkbox, c.checkbox) << what;
        EXPECT_EQ(item.checked, c.checked) << what;
        EXPECT_EQ(item.contentRange, c.content) << what;
        EXPECT_TRUE(item.inlines.empty()) << what;
    }
}

TEST(BlockTree, DocumentAndScopes)
{
    const QString text = QStringLiteral("- a\n  - *b*\n- c\n\n> *a*\n\npara");
    const std::vector<BlockNode> all = BlockTree::blockNodes(text);
    ASSERT_GE(all.size(), 3u);
    ASSERT_EQ(all[0].kind, BlockKind::list);
    // Nested items are not child nodes: all three sit in one flat list, and the nesting shows only
    // in the indent.
    ASSERT_EQ(all[0].items.size(), 3u);
    EXPECT_EQ(all[0].items[1].indent, 2);
    EXPECT_EQ(all[0].items[1].inlines.at(0).kind, NK::emphasis);

    const auto quote = std::find_if(all.begin(), all.end(), [](const BlockNode& n) { return n.kind == BlockKind::blockquote; });
    ASSERT_NE(quote, all.end());
    ASSERT_GE(quote->inlines.size(), 2u);
    EXPECT_EQ(quote->inlines[0].kind, NK::text);
    // The quote marker "> " comes back as a text inline of its own, ahead of the emphasis.
    EXPECT_EQ(quote->inlines[0].range, (TextRange{quote->range.location, 2}));
    EXPECT_EQ(quote->inlines[1].kind, NK::emphasis);

    // A range wholly past the end of the text selects nothing.
    EXPECT_TRUE(BlockTree::blockNodes(text, std::vector<TextRange>{{int(text.size()) + 5, 3}}).empty());
    // The last unit lies in "para", so only that paragraph is returned, with its inlines.
    const std::vector<BlockNode> last = BlockTree::blockNodes(text, std::vector<TextRange>{{int(text.size()) - 1, 1}});
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].kind, BlockKind::paragraph);
    EXPECT_FALSE(last[0].inlines.empty());
    // A block outside the ranges is never parsed for inlines.
    const BlockNode unparsed = BlockTree::blockNode(all[0].kind == BlockKind::list ? Block{BlockKind::list, all[0].range}
                                                                                    : Block{},
                                                    text, std::vector<TextRange>{{int(text.size()) - 1, 1}});
    // The items themselves are still built, so the second one exists. Its inlines are empty here,
    // although the full parse above found emphasis in it.
    EXPECT_TRUE(unparsed.items.at(1).inlines.empty());
}

} // namespace
