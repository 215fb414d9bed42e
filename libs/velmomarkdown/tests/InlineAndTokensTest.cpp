/*
 * Tests the way from text to tokens: the inline parser builds a tree of nodes, the token builder
 * turns blocks into tokens, and the token queries answer which tokens a caret or selection
 * touches. Small literal cases fix the syntax rules, and long or odd inputs check that ranges stay
 * inside the text. The scanner and the token builder keep caches between calls, so tests that
 * count hits and misses reset them first. The last tests compare cached and incremental results
 * with a full scan and build, on two threads and after random edits.
 */
#include "velmomarkdown/BlockScanner.h"
#include "velmomarkdown/InlineParser.h"
#include "velmomarkdown/TokenBuilder.h"

#include "RandomNotes.h"

#include <gtest/gtest.h>

#include <QThread>

#include <random>
#include <thread>

using namespace velmomarkdown;
using NK = InlineNode::Kind;
using TK = MarkdownTokenKind;

namespace {

// The kinds of the top-level nodes other than text.
std::vector<NK> constructs(QStringView text)
{
    std::vector<NK> kinds;
    for (const InlineNode& node : InlineParser::parse(text)) {
        if (node.kind != NK::text) {
            kinds.push_back(node.kind);
        }
    }
    return kinds;
}

// Flattens each top-level node with its children into one list, in document order of the top-level
// nodes.
MarkdownTokens tokensOf(QStringView text)
{
    MarkdownTokens tokens;
    for (const InlineNode& node : InlineParser::parse(text)) {
        InlineParser::appendTokens(node, tokens);
    }
    return tokens;
}

// Lists only the top level, since nested constructs are left out by constructs().
struct InlineCase {
    const char16_t* text;
    std::vector<NK> top;
};

TEST(InlineParser, ConstructTable)
{
    // Several rows differ by a single unit. "~~a~~~" is no strikethrough, while "==a===" is a
    // highlight that leaves its last "=" as text. "a*b*c" has emphasis inside a word, "a_b_c" has
    // none. An escaped backtick cannot close a code span, and a label with code in it makes no
    // link. The crossing spans in "*a _b* c_" both come back at the top level.
    const InlineCase cases[] = {
        {u"plain", {}},
        {u"``a`b``", {NK::code}},
        {u"`a", {}},
        {u"`a\\`", {NK::escape}},
        {u"\\*a\\*", {NK::escape, NK::escape}},
        {u"\\a", {}},
        {u"a\\", {}},
        {u"[a](b)", {NK::link}},
        {u"[](b)", {}},
        {u"[a]()", {}},
        {u"![](b)", {NK::image}},
        {u"[`a`](b)", {NK::code}},
        {u"[[Note|42]]", {NK::wikiLink}},
        {u"[[a]b]]", {}},
        {u"[[]]", {NK::wikiLink}},
        {u"![[pic.png]]", {NK::imageEmbed}},
        {u"[[a](b)", {NK::link}},
        {u"~~a~~", {NK::strikethrough}},
        {u"~~a~b~~", {}},
        {u"~~a~~~", {}},
        {u"==a===", {NK::highlight}},
        {u"$x$", {NK::inlineLatex}},
        {u"$a^2$", {NK::inlineLatex}},
        {u"$5$", {}},
        {u"$5 and $10", {}},
        {u"$abcd$", {}},
        {u"$$x$$", {}},
        {u"**a**", {NK::emphasis}},
        {u"**a*", {NK::emphasis}},
        {u"a*b*c", {NK::emphasis}},
        {u"a_b_c", {}},
        {u"*a\nb*", {}},
        {u"*a _b* c_", {NK::emphasis, NK::emphasis}},
    };
    for (const InlineCase& c : cases) {
        EXPECT_EQ(constructs(c.text), c.top) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(InlineParser, RangesAndNesting)
{
    EXPECT_TRUE(InlineParser::parse(u"").empty());
    // Text without any construct is still one node, so the nodes cover it; only empty text gives
    // none.
    const auto plain = InlineParser::parse(u"plain");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].range, (TextRange{0, 5}));

    EXPECT_EQ(InlineParser::parse(u"``a`b``")[0].content, (TextRange{2, 3}));
    // One space of padding is taken off each side of a code span, so the content is the backtick
    // at 3. A span of nothing but spaces, as in the next check, keeps them.
    EXPECT_EQ(InlineParser::parse(u"`` ` ``")[0].content, (TextRange{3, 1}));
    EXPECT_EQ(InlineParser::parse(u"`  `")[0].content, (TextRange{1, 2}));

    const InlineNode link = InlineParser::parse(u"[a](b)")[0];
    // The four markers are "[", "]", "(" and ")". The label at 1 and the address at 4 are not
    // among them.
    EXPECT_EQ(link.markers, (std::vector<TextRange>{{0, 1}, {2, 1}, {3, 1}, {5, 1}}));
    // Inner parentheses are balanced: the address is "b(c)d" and the last ")" closes the link.
    EXPECT_EQ(InlineParser::parse(u"[a](b(c)d)")[0].url, (TextRange{4, 5}));

    const InlineNode wiki = InlineParser::parse(u"[[Note|42]]")[0];
    EXPECT_EQ(wiki.content, (TextRange{2, 4}));
    EXPECT_EQ(wiki.id, (TextRange{7, 2}));
    // Shifting a node that has no id must not create one at the shifted place.
    EXPECT_FALSE(InlineParser::parse(u"[[a]]")[0].offset(5).id.has_value());

    EXPECT_EQ(InlineParser::parse(u"==a===")[0].range, (TextRange{0, 5}));
    EXPECT_EQ(InlineParser::parse(u"***a***")[0].emphasis, EmphasisKind::boldItalic);
    // Four stars a side are one more than emphasis uses. The middle node is "***a***" at {1, 7},
    // and the outer star on each side is text.
    const auto four = InlineParser::parse(u"****a****");
    ASSERT_EQ(four.size(), 3u);
    EXPECT_EQ(four[1].range, (TextRange{1, 7}));
    // The surplus star comes first as text, so the emphasis is node 1 and covers "*a*".
    EXPECT_EQ(InlineParser::parse(u"**a*")[1].range, (TextRange{1, 3}));

    const InlineNode outer = InlineParser::parse(u"*a **b** c*")[0];
    // The text on both sides of the bold part counts, so bold is child 1 of three.
    ASSERT_EQ(outer.children.size(), 3u);
    EXPECT_EQ(outer.children[1].emphasis, EmphasisKind::bold);
    EXPECT_EQ(InlineParser::parse(u"*[a](b)*")[0].children[0].kind, NK::link);
    EXPECT_EQ(InlineParser::parse(u"[*a*](b)")[0].children[0].kind, NK::emphasis);
    // Child ranges count from the start of the parsed text, not from the label, hence 1 and not 0.
    EXPECT_EQ(InlineParser::parse(u"[*a*](b)")[0].children[0].range, (TextRange{1, 3}));

    // Flattening: parents first, children after.
    const MarkdownTokens tokens = tokensOf(u"**[a](b)**");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, TK::bold);
    // The whole is 10 units. Two stars at each end are markers, which leaves "[a](b)" at 2 with
    // length 6.
    EXPECT_EQ(tokens[0].contentRange, (TextRange{2, 6}));
    EXPECT_EQ(tokens[1].kind, TK::link);
}

TEST(InlineParser, LatexAcceptance)
{
    // Plain numbers are refused, so prices in a note do not become formulas. An operator alone is
    // accepted, yet it does not turn a long run of words into one.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"x", true},   {u"a^2", true},   {u"5", false},        {u"1,000.50", false},
        {u"-3", false}, {u"1,00", false}, {u"abcd", false},     {u"5 and", false},
        {u"+", true},   {u"", false},     {u"a + b = c", true}, {u"one two three four five six seven + x", false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(InlineParser::looksLikeLatex(text), accepted) << QString::fromUtf16(text).toStdString();
    }
}

TEST(InlineParser, HostileInputStaysInsideTheText)
{
    std::vector<QString> hostile;
    // Long runs of openers without a partner, where a parser that searches ahead from each one has
    // the most to do.
    hostile.push_back(QString(5000, u'*'));
    hostile.push_back(QString(3000, u'[') + QString(3000, u'('));
    QString mixed;
    for (int i = 0; i < 2000; ++i) {
        mixed += QStringLiteral("*a _b [c](d `e ![[f ~~g ==h $i \\");
        // The lone low surrogate follows the backslash, so it stands where an escaped character
        // would.
        mixed += QChar(char16_t(0xDC00));
    }
    hostile.push_back(mixed);
    QString nested;
    // Each round wraps the last one, giving a thousand nested levels for the parser and the
    // flattening to handle.
    for (int i = 0; i < 1000; ++i) {
        nested = QStringLiteral("*a ") + nested + QStringLiteral(" a*");
    }
    hostile.push_back(nested);
    for (const QString& text : hostile) {
        for (const MarkdownToken& token : tokensOf(text)) {
            // Only the bounds are checked, not the kinds found. ASSERT ends the test at the first
            // bad range instead of reporting thousands.
            ASSERT_GE(token.range.location, 0);
            ASSERT_LE(token.range.end(), text.size());
        }
    }
}

// The block kind is given and not scanned, so a row can pair it with text that breaks the rules of
// that kind.
struct BlockTokenCase {
    BlockKind kind;
    const char16_t* text;
    std::vector<TK> kinds;
};

TEST(TokenBuilder, BlockRuleTable)
{
    // An empty list means the text does not meet the kind's rules: a fence without its end, a
    // heading with a tab instead of a space after "#", or a quote indented by four spaces. Inside
    // code and tables, the rows expect the block token alone. A quote gives one token per line,
    // and its inline tokens follow them.
    const BlockTokenCase cases[] = {
        {BlockKind::fencedCode, u"```\ncode *a*\n", {}},
        {BlockKind::fencedCode, u"```js\ncode\n```\n", {TK::codeBlock}},
        {BlockKind::heading, u"# \tTitle\n", {TK::heading}},
        {BlockKind::heading, u"#\tTitle\n", {}},
        {BlockKind::blockquote, u"    > x\n", {}},
        {BlockKind::blockquote, u"> a\n>> *b*\n", {TK::blockquote, TK::blockquote, TK::italic}},
        {BlockKind::blockLatex, u"$$a$$ $$b$$\n", {TK::blockLatex, TK::blockLatex}},
        {BlockKind::blockLatex, u"$$$$x\n", {}},
        {BlockKind::table, u"| a | b |\n|---|---|\n| 1 | 2 |\n", {TK::table}},
    };
    for (const BlockTokenCase& c : cases) {
        std::vector<TK> kinds;
        for (const MarkdownToken& t : TokenBuilder::blockTokens(c.kind, c.text)) {
            kinds.push_back(t.kind);
        }
        EXPECT_EQ(kinds, c.kinds) << QString::fromUtf16(c.text).toStdString();
    }
    const MarkdownToken heading = TokenBuilder::headingTokens(u"##   Title\n")[0];
    // "##", three spaces and "Title" make 10 units, so the line break is outside the range. The
    // content starts at 5, after the spaces.
    EXPECT_EQ(heading.range, (TextRange{0, 10}));
    EXPECT_EQ(heading.contentRange, (TextRange{5, 5}));
    // Only spaces are skipped after the marker: the tab at 2 stays part of the content, which
    // makes it 6 units and not 5.
    EXPECT_EQ(TokenBuilder::headingTokens(u"# \tTitle")[0].contentRange, (TextRange{2, 6}));
    const MarkdownToken code = TokenBuilder::codeBlockTokens(u"```js\ncode\n```\n")[0];
    EXPECT_EQ(code.range, (TextRange{0, 14}));
    // The opening line "```js" with its break takes 6 units. The content is "code" with its line
    // break, 5 units, and the closing fence ends the range at 14.
    EXPECT_EQ(code.contentRange, (TextRange{6, 5}));
    EXPECT_EQ(TokenQueries::codeBlockLanguage(code, u"```js\ncode\n```\n"), QStringLiteral("js"));
    const MarkdownToken table = TokenBuilder::tableTokens(u"| a |\n|---|\n")[0];
    // Two lines of 5 units and the break between them; the final break is left out.
    EXPECT_EQ(table.range, (TextRange{0, 11}));
}

TEST(TokenQueries, CaretAndSelectionRules)
{
    const QString text = QStringLiteral("a **b** c\n$$x$$\n");
    const MarkdownTokens tokens = TokenBuilder::markdownTokens(text);
    ASSERT_EQ(tokens.size(), 2u);
    // The bold token covers 2 to 7. A caret at 7 touches its end and counts as inside, while a
    // selection starting there reaches past it and does not.
    EXPECT_TRUE(TokenQueries::rangeIsInsideTokens(7, 0, tokens));
    EXPECT_FALSE(TokenQueries::rangeIsInsideTokens(7, 2, tokens));
    EXPECT_TRUE(TokenQueries::activeTokenIndices(7, 0, tokens, text, false).contains(0));
    // The selection ends at 12, in the middle of the formula at 10 to 15, and activates it. The
    // bold token lies wholly within the selection and stays inactive.
    EXPECT_TRUE(TokenQueries::activeTokenIndices(0, 12, tokens, text, false).contains(1));
    EXPECT_FALSE(TokenQueries::activeTokenIndices(0, 12, tokens, text, false).contains(0));
    // The caret is inside the bold token, but with the last argument true no token is active.
    EXPECT_TRUE(TokenQueries::activeTokenIndices(3, 0, tokens, text, true).isEmpty());

    const QString table = QStringLiteral("| *a* | b |\n|---|---|\n| c | **d** |\n");
    const MarkdownTokens tableTokens = TokenBuilder::markdownTokens(table);
    // Offset 12 starts the separator row, which holds no inline token. The caret still activates
    // all tokens of the table, including those in other rows.
    EXPECT_EQ(TokenQueries::activeTokenIndices(12, 0, tableTokens, table, false).size(), int(tableTokens.size()));

    // The range grows from the image to its whole line, with the two trailing spaces and the
    // break: 6 + 2 + 1 units. Any other text on the line, such as the "y" below, gives no answer.
    EXPECT_EQ(TokenQueries::soleParagraphRange({3, 6}, u"ab\n![](x)  \ncd"), (TextRange{3, 9}));
    EXPECT_FALSE(TokenQueries::soleParagraphRange({3, 6}, u"ab\n![](x) y\ncd"));
}

TEST(TokenBuilder, CacheAnswersRepeatedAndMovedBlocks)
{
    // The counters and caches outlive a single test, so both are cleared to make the number of
    // misses below exact.
    TokenBuilder::resetCaches();
    BlockScanner::resetCache();
    const QString block = QStringLiteral("Some **bold** text.\n\n");
    QString text;
    for (int i = 0; i < 50; ++i) {
        text += block;
    }
    TokenBuilder::markdownTokens(text);
    const auto first = TokenBuilder::cacheStatistics();
    EXPECT_EQ(first.blockMisses, 2u);                                 // the paragraph and the blank line
    TokenBuilder::markdownTokens(QStringLiteral("# New\n\n") + text); // every block moves
    const auto moved = TokenBuilder::cacheStatistics();
    EXPECT_GT(moved.blockHits, first.blockHits);
    // Only the heading is new. The blank line after it has the same text as the ones already
    // cached.
    EXPECT_LE(moved.blockMisses, first.blockMisses + 1);
    EXPECT_EQ(TokenBuilder::markdownTokens(text), TokenBuilder::buildTokens(BlockScanner::scanBlocks(text), text));

    // After capacity distinct texts the first is gone, and comes back equal.
    TokenBuilder::resetCaches();
    const MarkdownTokens firstTokens = TokenBuilder::blockTokens(BlockKind::paragraph, u"*first*");
    // Each number is a different text, so together they fill the cache and push out "*first*".
    for (size_t i = 0; i < TokenBuilder::kBlockCacheCapacity; ++i) {
        TokenBuilder::blockTokens(BlockKind::paragraph, QString::number(i));
    }
    const auto full = TokenBuilder::cacheStatistics();
    EXPECT_EQ(TokenBuilder::blockTokens(BlockKind::paragraph, u"*first*"), firstTokens);
    // Exactly one more miss shows that the entry was really gone and was built again, not found.
    EXPECT_EQ(TokenBuilder::cacheStatistics().blockMisses, full.blockMisses + 1);
}

TEST(TokenBuilder, ConcurrentTokenizingMatchesOneThread)
{
    QString a;
    QString b;
    for (int i = 0; i < 300; ++i) {
        a += QStringLiteral("Line %1 *x* [l](u) `c`\n\n").arg(i);
        b += QStringLiteral("- item %1 ==h== $x$\n> quote **%1**\n\n").arg(i);
    }
    TokenBuilder::resetCaches();
    const MarkdownTokens expectedA = TokenBuilder::buildTokens(BlockScanner::scanBlocks(a), a);
    const MarkdownTokens expectedB = TokenBuilder::buildTokens(BlockScanner::scanBlocks(b), b);
    // The expected tokens were built on one thread. Clearing the caches makes both threads start
    // cold and fill them at the same time.
    TokenBuilder::resetCaches();
    // The threads only count, and the main thread checks the sum once both have finished.
    std::atomic<int> mismatches{0};
    const auto work = [&](const QString& mine, const MarkdownTokens& expected) {
        for (int round = 0; round < 40; ++round) {
            QString edited = mine;
            // The step of 37 moves the inserted letter to another place each round, and the
            // remainder keeps it inside the text.
            edited.insert((round * 37) % mine.size(), u'w');
            if (TokenBuilder::markdownTokens(mine) != expected) {
                ++mismatches;
            }
            // The result is not needed. The call puts a slightly different text through the caches
            // before the next round asks for the original again.
            TokenBuilder::markdownTokens(edited);
        }
    };
    // std::thread copies its arguments, so std::cref passes the texts and tokens by reference.
    // They must live until the joins below.
    std::thread t1(work, std::cref(a), std::cref(expectedA));
    std::thread t2(work, std::cref(b), std::cref(expectedB));
    t1.join();
    t2.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Random documents and edits: the incremental scan and build must equal the
// full ones after every edit.
TEST(TokenBuilder, IncrementalEqualsFullOnRandomEdits)
{
    const std::vector<QString> pieces = randomNotePieces();
    const std::vector<QString> inserts = randomEditInserts();
    // Fixed seeds keep a failure reproducible; VELM_TOKEN_SEEDS=N adds N
    // random ones for a longer hunt by hand.
    std::vector<unsigned> seeds = {1u, 7u, 1234u, 2112796467u};
    // An unset or non-numeric variable reads as 0, so an ordinary run uses just the fixed seeds.
    if (const int extra = qEnvironmentVariableIntValue("VELM_TOKEN_SEEDS"); extra > 0) {
        std::random_device device;
        for (int i = 0; i < extra; ++i) {
            seeds.push_back(device());
        }
    }
    for (const unsigned seed : seeds) {
        // The sequence of mt19937 is fixed by the C++ standard, and plain remainders are used
        // instead of the library's distributions, so a seed gives the same edits on every
        // platform.
        std::mt19937 random(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (int document = 0; document < 20; ++document) {
            QString text;
            const int count = 5 + int(random() % 30);
            for (int i = 0; i < count; ++i) {
                text += pieces[random() % pieces.size()];
            }
            // Gives the incremental path a previous text to start from before the first edit.
            TokenBuilder::markdownTokens(text);
            for (int edit = 0; edit < 40; ++edit) {
                // The 1 allows the position after the last unit, which is valid for an insertion.
                const int at = int(random() % (text.size() + 1));
                if (random() % 3 == 0 && text.size() > 0) {
                    // A removal needs an existing unit: with 10 units, position 10 becomes 9.
                    // QString::remove cuts a length that runs past the end.
                    text.remove(std::min(at, int(text.size()) - 1), 1 + int(random() % 4));
                } else {
                    text.insert(at, inserts[random() % inserts.size()]);
                }
                // The full scan is the reference for both checks, so the tokens are compared on
                // the same blocks.
                const std::vector<Block> full = BlockScanner::scanBlocks(text);
                ASSERT_EQ(BlockScanner::markdownBlocks(text), full) << "seed " << seed;
                ASSERT_EQ(TokenBuilder::markdownTokens(text), TokenBuilder::buildTokens(full, text)) << "seed " << seed;
            }
        }
    }
}

} // namespace
