/*
 * Runs short Markdown texts through the styler and compares the attribute runs that come back,
 * mostly as strings made of the covered text, a bar and the attributes. The cases pass a text, a
 * caret position (-1 for no caret) and the fixture's configuration, since markers are hidden or
 * shown by where the caret is. Exact list comparisons pin the order and the number of runs, while
 * contains checks pin one run and leave the rest open. A highlighter and a page resolver with
 * fixed answers are plugged in through the configuration. Tests that need raw ranges or attributes
 * call the styler directly.
 */
#include "StylerSupport.h"

#include "velmomarkdown/MarkdownStyler.h"
#include "velmomarkdown/MentionColorIndex.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velmomarkdown;
using namespace stylertest;

namespace {

// GoogleTest builds a new fixture object for each test, so a test may change config in place
// without affecting the others.
class AstStylerTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because Qt needs a GUI application object
    // before fonts can be used.
    static void SetUpTestSuite() { ensureGuiApplication(); }
    MarkdownEditorConfiguration config = testConfiguration();
};

// With a prefix such as "t|" this finds a run that covers exactly "t", whatever its attributes
// are. An empty list gives false.
bool anyStartsWith(const QStringList& lines, const QString& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
}

TEST_F(AstStylerTest, BoldMarkersHideUnlessTheCaretTouchesTheRun)
{
    // The bold run covers positions 2 to 7: opening marker at 2, "b" at 4, closing marker at 5.
    // Hidden markers stay in the text and are only shrunk to a 0.1 font with negative kerning.
    const QString text = u"a **b** c"_s;
    EXPECT_EQ(styled(text, -1, config),
              (QStringList{u"b|font=13b"_s, u"**|font=0.1 kern=-0.1"_s, u"**|font=0.1 kern=-0.1"_s}));
    EXPECT_EQ(styled(text, 1, config), styled(text, -1, config)) << "a caret before the run is outside it";
    const QStringList inside{u"b|font=13b"_s, u"**|fg=muted"_s, u"**|fg=muted"_s};
    EXPECT_EQ(styled(text, 4, config), inside);
    // Position 7 is the end of the run, so the end counts as touching it.
    EXPECT_EQ(styled(text, 7, config), inside) << "right after the closing marker, same line";
}

TEST_F(AstStylerTest, HeadingGeometryAndMarkersFollowTheCaretLine)
{
    // "## Title" is 8 units long, so caret 8 stands before the line break and caret 9 starts
    // "next".
    const QString text = u"## Title\nnext"_s;
    const QStringList away = styled(text, -1, config);
    EXPECT_EQ(away, (QStringList{u"## Title\\n|para(25,0/0,5.85,5)"_s, u"## Title\\n|font=19.5b"_s,
                                 u"## |fg=headingMarker"_s, u"## |font=0.1 kern=-0.1"_s}));
    // The last of the four runs is the one that shrinks "## ", so the first three are the same
    // heading with its markers visible.
    EXPECT_EQ(styled(text, 8, config), away.mid(0, 3)) << "caret after the last character keeps the markers";
    EXPECT_EQ(styled(text, 9, config), away) << "caret at the start of the next line hides them";

    MarkdownEditorConfiguration three = config;
    three.headings.fontMultipliers = {2.0, 1.5, 1.25};
    // Level 6 lies past a table of three entries and takes the last one: 13 * 1.25 = 16.25.
    EXPECT_TRUE(styled(u"###### six"_s, -1, three).contains(u"###### six|font=16.25b"_s));
    three.headings.fontMultipliers.clear();
    three.headings.topSpacingEm.clear();
    // With empty tables the heading keeps the body size of 13, as if the multiplier were 1, and is
    // still bold.
    EXPECT_TRUE(styled(u"# empty tables"_s, -1, three).contains(u"# empty tables|font=13b"_s));
}

TEST_F(AstStylerTest, QuoteLinesGetDepthIndentAndBars)
{
    // Depth is counted per line: the first line has two levels and an indent of 45, the others one
    // level and 27, so a level adds 18. The bare ">" line still gets its bar, and only the last
    // line carries the closing space of 5.
    const QString text = u"> > quoted\n>\n> last"_s;
    EXPECT_EQ(styled(text, -1, config),
              (QStringList{u"> > quoted\\n|para(16,45/45,0,0)"_s, u"quoted|fg=muted"_s, u"> > |font=0.1 fg=clear"_s,
                           u"> > quoted|quote=2"_s, u">\\n|para(16,27/27,0,0)"_s, u">|font=0.1 fg=clear"_s,
                           u">|quote=1"_s, u"> last|para(16,27/27,0,5)"_s, u"last|fg=muted"_s,
                           u"> |font=0.1 fg=clear"_s, u"> last|quote=1"_s}));
    const QStringList onFirst = styled(text, 3, config);
    EXPECT_TRUE(onFirst.contains(u"> > |fg=muted"_s));
    // This run can only come from the third line, because the second line's marker is ">" without
    // a space.
    EXPECT_TRUE(onFirst.contains(u"> |font=0.1 fg=clear"_s)) << "other lines stay hidden";
}

TEST_F(AstStylerTest, BulletsAndTaskBoxesFollowTheirCaretIntervals)
{
    struct Case {
        const char16_t* text;
        int caret;
        bool bullet;
        bool box;
    };
    const Case cases[] = {
        {u"- item", -1, true, false},     {u"- item", 2, true, false},      {u"- item", 0, false, false},
        {u"1. one", -1, false, false},    {u"- [ ] todo", -1, false, true}, {u"- [ ] todo", 4, false, false},
        {u"- [ ] todo", 5, false, false}, {u"- [ ] todo", 6, false, true},  {u"- [x] done", 3, false, true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QStringList lines = styled(text, c.caret, config);
        const bool bullet =
            std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.endsWith(u" bullet"); });
        EXPECT_EQ(bullet, c.bullet) << text.toStdString() << " caret " << c.caret;
        // The prefix takes in the bar, so only a run that covers exactly the three units of the
        // box counts.
        EXPECT_EQ(anyStartsWith(lines, u"[ ]|"_s) || anyStartsWith(lines, u"[x]|"_s), c.box)
            << text.toStdString() << " caret " << c.caret;
    }
    EXPECT_EQ(styled(u"- [x] done"_s, -1, config),
              (QStringList{u"- [x] done|para(18,0/30.19,0,5)"_s, u"-|fg=clear"_s, u" |fg=clear"_s,
                           u"[x]|font=13~ fg=clear box=1"_s, u"done|fg=disabled strike=1/disabled"_s}));
    EXPECT_TRUE(styled(u"    - deep"_s, -1, config).contains(u"    - deep|para(18,55/63.81,0,5)"_s));

    MarkdownEditorConfiguration off = config;
    off.lists.helpersEnabled = false;
    // With the list helpers off, the line gets no paragraph, bullet or box run, but inline styling
    // goes on.
    EXPECT_EQ(styled(u"- [x] **b**"_s, -1, off),
              (QStringList{u"b|font=13b"_s, u"**|font=0.1 kern=-0.1"_s, u"**|font=0.1 kern=-0.1"_s}));
}

// Returns fixed colour runs and records the language it was asked for, so a test can check both
// what the styler passes in and what it does with the answer.
class RecordingHighlighter final : public SyntaxHighlighter {
public:
    // One entry per highlight call, in call order. It is mutable because highlight is const.
    mutable std::vector<std::optional<QString>> languages;
    QFont font(double points) const override { return EditorFonts::monospacedFont(points); }
    QColor backgroundColor() const override { return QColor(10, 20, 30); }
    std::optional<std::vector<HighlightRun>> highlight(const QString& code,
                                                       const std::optional<QString>& language) const override
    {
        languages.push_back(language);
        // The two runs overlap, and the second goes far past the end of the code, so the styler
        // has to clip it. For "code\n" the expected runs are "cod" and "ode\n".
        return std::vector<HighlightRun>{{{0, 3}, QColor(200, 0, 0)}, {{1, int(code.size()) + 50}, QColor(0, 0, 200)}};
    }
    std::optional<QString> appearanceChangeNotification() const override { return std::nullopt; }
};

TEST_F(AstStylerTest, CodeBlocksTakeTheHighlighterAndShowFencesOnlyWhileEdited)
{
    auto highlighter = std::make_shared<RecordingHighlighter>();
    config.services.syntaxHighlighter = highlighter;
    // The info string has spaces on both sides, which must be trimmed before the highlighter sees
    // "py".
    const QString text = u"```  py \ncode\n```\nafter"_s;
    // A code line is as tall as the highlighter's font makes it, whichever
    // monospaced family the machine resolves that to.
    const QString codeLine =
        number(std::ceil(EditorFonts::lineHeight(EditorFonts::resized(highlighter->font(11), 11))));
    EXPECT_EQ(styled(text, -1, config),
              (QStringList{u"```  py \\ncode\\n```|font=11~ bg=#ff0a141e para("_s + codeLine + u",12/12,2,2)"_s,
                           u"```  py \\ncode\\n```|spell=0"_s, u"cod|fg=#ffc80000"_s, u"ode\\n|fg=#ff0000c8"_s,
                           u"```  py \\n|font=11~ fg=clear"_s, u"```|font=11~ fg=clear"_s}));
    EXPECT_TRUE(styled(text, 10, config).contains(u"```|font=11~ fg=muted"_s));
    // Two styled calls so far, each asking the highlighter once. The assertion also guards the
    // index access below.
    ASSERT_EQ(highlighter->languages.size(), 2u);
    EXPECT_EQ(highlighter->languages[0], u"py"_s);
    styled(u"```\nx\n```"_s, -1, config);
    EXPECT_EQ(highlighter->languages.back(), std::nullopt) << "a bare fence names no language";
}

TEST_F(AstStylerTest, ThematicBreakShowsWhileTheCaretIsOnIt)
{
    EXPECT_EQ(styled(u"---\nx"_s, -1, config), (QStringList{u"---|fg=clear rule"_s, u"---|para(0,0/0,0,0)"_s}));
    // Caret 3 is the end of the dashes and still counts as on them, so the line falls back to
    // plain body text with no runs.
    EXPECT_TRUE(styled(u"---\nx"_s, 3, config).isEmpty());
}

TEST_F(AstStylerTest, LinksAndEscapes)
{
    // An address without a scheme gets https. The brackets are first muted and then shrunk by
    // later runs, so the order of the list matters.
    EXPECT_EQ(styled(u"[t](example.com)"_s, -1, config),
              (QStringList{u"[t](example.com)|spell=0"_s, u"t|fg=link link=https://example.com ul=1"_s, u"[|fg=muted"_s,
                           u"]|fg=muted"_s, u"(|fg=muted"_s, u")|fg=muted"_s, u"[|font=0.1 kern=-0.1"_s,
                           u"]|font=0.1 kern=-0.1"_s, u"(|font=0.1 kern=-0.1"_s, u")|font=0.1 kern=-0.1"_s,
                           u"(example.com)|font=0.1 fg=clear"_s}));
    // With the caret in the link, the label loses its target and underline and takes a fainter
    // link colour, and the markers are no longer shrunk.
    EXPECT_EQ(styled(u"[t](example.com)"_s, 1, config),
              (QStringList{u"[t](example.com)|spell=0"_s, u"t|fg=link@0.55"_s, u"[|fg=muted"_s, u"]|fg=muted"_s,
                           u"(|fg=muted"_s, u")|fg=muted"_s}));
    const QStringList invalid = styled(u"[t](a b)"_s, -1, config);
    EXPECT_FALSE(anyStartsWith(invalid, u"t|"_s)) << "an address that makes no URL gets no label run";
    // The brackets are hidden even though the address is unusable.
    EXPECT_TRUE(invalid.contains(u"[|font=0.1 kern=-0.1"_s));

    EXPECT_EQ(styled(u"`x` \\*"_s, -1, config),
              (QStringList{u"x|font=11~ bg=clear"_s, u"`x`|spell=0"_s, u"`|font=0.1 fg=muted@0.5"_s,
                           u"`|font=0.1 fg=muted@0.5"_s, u"\\|font=0.1 kern=-0.1"_s}));
    // The backslash is at position 4, so this caret touches the escape but not the code span,
    // which ends at 3.
    const QStringList onEscape = styled(u"`x` \\*"_s, 4, config);
    EXPECT_FALSE(onEscape.contains(u"\\|font=0.1 kern=-0.1"_s));
    EXPECT_TRUE(styled(u"`x` \\*"_s, 3, config).contains(u"`|font=11~ fg=muted"_s));
}

// Knows two targets, "id-1" and "Known". Any other target gets a resolution marked as not
// existing, not an empty result.
class PageResolver final : public WikiLinkResolver {
public:
    std::optional<WikiLinkResolution> resolve(const QString& target, TextRange) const override
    {
        if (target == u"id-1"_s || target == u"Known"_s) {
            return WikiLinkResolution{target, true};
        }
        return WikiLinkResolution{target, false};
    }
    std::optional<QString> title(const QString&) const override { return std::nullopt; }
    Fingerprint fingerprint() const override { return Fingerprint(1); }
};

TEST_F(AstStylerTest, WikiLinksLinkExistingPagesAndDimMissingOnes)
{
    config.services.wikiLinks = std::make_shared<PageResolver>();
    // Only the link that starts at position 0 has an id, so "Page" must be resolved by id and
    // "Known" by name.
    const WikiLinkIdLookup ids = [](TextRange r) -> std::optional<QString> {
        return r.location == 0 ? std::optional<QString>(u"id-1"_s) : std::nullopt;
    };
    const QString text = u"[[Page]] [[Known]] [[Gone]]"_s;
    const QStringList lines = styled(text, -1, config, ids);
    // The resolver does not know the name "Page", so this run shows that the id is used as the
    // target.
    EXPECT_TRUE(lines.contains(u"Page|link=id-1 id=id-1"_s));
    EXPECT_TRUE(lines.contains(u"Known|link=Known"_s));
    EXPECT_TRUE(lines.contains(u"Gone|fg=disabled"_s));
    // Fading is applied one unit at a time, so a faded name would show up as a run on "P" alone.
    EXPECT_FALSE(anyStartsWith(lines, u"P|"_s)) << "a finished wiki link is not faded as incomplete";
    const QStringList active = styled(text, 3, config, ids);
    EXPECT_TRUE(active.contains(u"Page|id=id-1"_s));
    // Fails only if more than two "[[" are shrunk. The two links away from the caret may hide
    // theirs; a third would mean the active link's brackets are hidden too.
    EXPECT_FALSE(active.contains(u"[[|font=0.1 kern=-0.1"_s) && active.count(u"[[|font=0.1 kern=-0.1"_s) > 2);
}

TEST_F(AstStylerTest, NothingIsHiddenBelowAnActiveConstruct)
{
    // The bold run covers 0 to 11 and the italic one 4 to 7, so caret 2 touches only the outer
    // one.
    const QString text = u"**a *b* c** # ~~d~~"_s;
    const QStringList lines = styled(text, 2, config);
    EXPECT_TRUE(lines.contains(u"b|font=13bi"_s));
    EXPECT_FALSE(lines.contains(u"*|font=0.1 kern=-0.1"_s)) << "italic markers under active bold stay";
    EXPECT_TRUE(lines.contains(u"~~|font=0.1 kern=-0.1"_s)) << "a sibling outside the caret still hides";
    // Heading size and both emphasis styles add up in one font: 13 * 2 = 26, bold and italic.
    EXPECT_TRUE(styled(u"# ***x***"_s, -1, config).contains(u"x|font=26bi"_s));
}

TEST_F(AstStylerTest, AutolinksStayOutOfCodeAndLinks)
{
    const QStringList lines =
        styled(u"see www.example.com, `example.org` [x](a.com) [[b.io]] https://c.dev/p."_s, -1, config);
    // A www address gets http, and the comma after it stays outside the link. The full stop after
    // the https address is left out in the same way.
    EXPECT_TRUE(lines.contains(u"www.example.com|link=http://www.example.com"_s));
    EXPECT_TRUE(lines.contains(u"https://c.dev/p|link=https://c.dev/p"_s));
    EXPECT_FALSE(anyStartsWith(lines, u"example.org|link"_s));
    EXPECT_FALSE(lines.contains(u"a.com|link=http://a.com"_s));
    EXPECT_FALSE(anyStartsWith(lines, u"b.io|link=http"_s));
}

TEST_F(AstStylerTest, IncompleteLinksFadeWithMutedBrackets)
{
    struct Case {
        const char16_t* text;
        const char16_t* faded; // the units in the faded colour, in order
        const char16_t* muted; // the bracket units muted
    };
    // The muted column lists brackets in run order, and one bracket may be muted by several runs:
    // "[[]]" has four brackets but gives nine entries. An open bracket followed by a line break, a
    // task box and code give nothing.
    const Case cases[] = {
        {u"a [] b", u"", u"[]"},
        {u"a [[]] b", u"", u"[][[]][[]"},
        {u"a [open", u"open", u"["},
        {u"a [open\nmore", u"", u""},
        {u"a [text] b", u"text", u"[]"},
        {u"a [text](open", u"textopen", u"[]("},
        {u"a [text]() b", u"text", u"[]()"},
        {u"a [text](x.com) b", u"", u"[]()"}, // the link's own muted markers
        {u"- [ ] task", u"", u""},
        {u"`[x]` b", u"", u""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        QString faded;
        QString muted;
        for (const AttributeRun& run : MarkdownAstStyler::style(text, kFont, 13, -1, {}, std::nullopt, config)) {
            // Keeps one-unit runs that set a colour but no font, which leaves out the runs that
            // shrink link markers.
            if (run.range.length != 1 || !run.attributes.foreground || run.attributes.font) {
                continue;
            }
            const QString name = colourName(*run.attributes.foreground, config);
            if (name == u"incomplete@0.7"_s) {
                faded += text[run.range.location];
            } else if (name == u"muted"_s && QStringView(u"[]()").contains(text[run.range.location]) &&
                       run.attributes == TextAttributes{.foreground = run.attributes.foreground}) {
                // The comparison above lets through only runs that set nothing but the foreground.
                muted += text[run.range.location];
            }
        }
        EXPECT_EQ(faded, QString::fromUtf16(c.faded)) << text.toStdString();
        EXPECT_EQ(muted, QString::fromUtf16(c.muted)) << text.toStdString();
    }
}

TEST_F(AstStylerTest, MentionsTakeTheLongestNameAndTintTheirTaskBox)
{
    config.mention.colorsByName.insert(u"Ann"_s, ThemeColor::fixed(QColor(0xAA, 0, 0)));
    config.mention.colorsByName.insert(u"Ann-Marie"_s, ThemeColor::fixed(QColor(0, 0xBB, 0)));
    config.mention.colorsByName.insert(u"Bo"_s, ThemeColor::fixed(QColor(0, 0, 0xCC)));
    // "@ann-marie" also begins with the listed name Ann, and the longer name must win, ignoring
    // case. "x@Bo" has a letter before the sign and "@Annie" goes on past the name, so neither is
    // a mention.
    const QString text = u"- [ ] @ann-marie and @Bo, mail x@Bo, @Annie\n@ann"_s;
    const QStringList lines = styled(text, -1, config);
    const QStringList mentions = lines.filter(u"|fg=#"_s);
    EXPECT_EQ(mentions, (QStringList{u"@ann-marie|fg=#ff00bb00"_s, u"@Bo|fg=#ff0000cc"_s, u"@ann|fg=#ffaa0000"_s}));
    // The task holds two mentions and the box takes the colour of the first.
    EXPECT_EQ(lines.filter(u"accent="_s), QStringList{u"[ ]|accent=#00bb00"_s});

    config.mention.backgroundAlpha = 0.25;
    config.mention.fontWeight = 700;
    const QStringList chips = styled(u"@Bo"_s, -1, config);
    ASSERT_EQ(chips.size(), 1);
    // An alpha of 0.25 is about 64 of 255, which is hex 40 in front of the colour.
    EXPECT_TRUE(chips[0].contains(u"chip=#400000cc"_s)) << chips[0].toStdString();
    EXPECT_TRUE(chips[0].contains(u"font=13b"_s)) << chips[0].toStdString();
}

// Names past the list (a meeting's hundred thousand speakers) are found by
// name: ignoring case, at a word's end, and the longest name wins wherever
// it is listed.
TEST_F(AstStylerTest, MentionsPastTheListAreFoundInTheIndex)
{
    config.mention.colorsByName.insert(u"Ann"_s, ThemeColor::fixed(QColor(0xAA, 0, 0)));
    auto more = std::make_shared<MentionColorIndex>();
    for (int i = 0; i < 100'000; ++i) {
        // The blue part tells the speakers apart: 99999 % 200 = 199, which is hex c7 in the
        // expected run.
        more->insert(u"Speaker name %1"_s.arg(i), ThemeColor::fixed(QColor(0, 0, i % 200)));
    }
    more->insert(u"Ann Smith"_s, ThemeColor::fixed(QColor(0, 0xBB, 0)));
    // This letter and its lower case form in the text lie outside the 16-bit range, so ignoring
    // case has to work on whole code points, not on single QChar units.
    more->insert(u"\U00010400lf"_s, ThemeColor::fixed(QColor(0, 0xCC, 0)));
    config.mention.moreColors = more;
    const QString text = u"@speaker NAME 99999, @Ann Smith, @Ann Smithers, @Speaker name 12x, @\U00010428LF"_s;
    const QStringList mentions = styled(text, -1, config).filter(u"|fg=#"_s);
    // "@Ann Smithers" does not end where "Ann Smith" does, so it falls back to the listed "Ann".
    // "@Speaker name 12x" has no name that ends at a word's end and gives no run.
    EXPECT_EQ(mentions, (QStringList{u"@speaker NAME 99999|fg=#ff0000c7"_s, u"@Ann Smith|fg=#ff00bb00"_s,
                                     u"@Ann|fg=#ffaa0000"_s, u"@\U00010428LF|fg=#ff00cc00"_s}));

    config.mention.colorsByName.clear();
    EXPECT_EQ(styled(u"@ann smith"_s, -1, config).filter(u"|fg=#"_s), QStringList{u"@ann smith|fg=#ff00bb00"_s})
        << "the index alone styles mentions";
}

TEST_F(AstStylerTest, ScopedRangesStyleOnlyTheirBlocks)
{
    const QString text = u"**a** www.a.com\n\n**b** www.b.com [\n\n**c**"_s;
    const TextRange middle{17, 18};
    // Guards the hand-counted offsets: the middle block starts at 17 and is 18 units long with its
    // line break.
    ASSERT_EQ(text.mid(middle.location, middle.length), u"**b** www.b.com [\n"_s);
    const AttributeRuns runs = MarkdownAstStyler::style(text, kFont, 13, -1, {}, std::vector{middle}, config);
    // Without this the loop below would pass on an empty result.
    ASSERT_FALSE(runs.empty());
    for (const AttributeRun& run : runs) {
        EXPECT_GE(run.range.location, middle.location);
        EXPECT_LE(run.range.end(), middle.end());
    }
    // An empty list of ranges means style nothing, unlike std::nullopt, which styles the whole
    // text.
    EXPECT_TRUE(MarkdownAstStyler::style(text, kFont, 13, -1, {}, std::vector<TextRange>{}, config).empty());
}

TEST_F(AstStylerTest, HostileTextStaysBoundedAndScoped)
{
    QString deep;
    for (int i = 0; i < 50; ++i) {
        deep += u"> "_s;
    }
    deep += u"deep"_s;
    EXPECT_TRUE(styled(deep, -1, config).contains(u"deep|fg=muted"_s));
    // The depth is not capped: fifty markers on one line count as fifty levels.
    EXPECT_TRUE(styled(deep, -1, config).contains(deep + u"|quote=50"_s));

    QString line(100000, u'a');
    for (int i = 0; i < line.size(); i += 10) {
        // Puts a "[" at multiples of 20 and a "*" at the other multiples of 10, 5,000 of each on
        // one line and none of the brackets closed.
        line[i] = i % 20 ? u'*' : u'[';
    }
    const AttributeRuns runs = MarkdownAstStyler::style(line, kFont, 13, 500, {}, std::nullopt, config);
    for (const AttributeRun& run : runs) {
        // Only the bounds are checked here, not which runs come back.
        ASSERT_GE(run.range.location, 0);
        ASSERT_LE(run.range.end(), line.size());
    }
}

TEST_F(AstStylerTest, BodyStyleAndDirtyRanges)
{
    config.lists.indentPerLevel = 27.5;
    const BodyStyle body = MarkdownStyler::baseFontAndParagraphStyle(kFont, 13, config);
    const double h = EditorFonts::lineHeight(body.font);
    EXPECT_EQ(body.paragraph.minimumLineHeight, std::ceil(h) + 2);
    EXPECT_EQ(body.paragraph.spacingAfter, std::ceil(h * 0.3));
    ASSERT_EQ(body.paragraph.tabStops.size(), 24u);
    EXPECT_EQ(body.paragraph.tabStops.front(), 27.5);
    // There are 24 stops, one per indent step, so the last is at 24 * 27.5 = 660.
    EXPECT_EQ(body.paragraph.tabStops.back(), 660);
    EXPECT_EQ(body.font.family(), kFont);
    const BodyStyle fallback = MarkdownStyler::baseFontAndParagraphStyle(u"No Such Font Family"_s, 13, config);
    // An unknown family falls back to the system font but keeps the requested size.
    EXPECT_EQ(fallback.font.family(), EditorFonts::systemFont(13).family());
    EXPECT_DOUBLE_EQ(EditorFonts::points(fallback.font), 13);

    // Drops the negative start, the empty range and the repeat. The rest keep their first-seen
    // order and are neither sorted nor merged, though they overlap.
    EXPECT_EQ(MarkdownStyler::uniqueValidRanges({{-1, 3}, {4, 0}, {2, 3}, {1, 5}, {2, 3}}),
              (std::vector<TextRange>{{2, 3}, {1, 5}}));
    MarkdownStyler::Request request;
    request.text = u"**a**\n**b**"_s;
    request.body = body;
    // The request holds a pointer, so the configuration must outlive the plan call.
    request.configuration = &config;
    request.ranges = {{-1, 0}, {3, 0}};
    EXPECT_TRUE(MarkdownStyler::plan(request).runs.empty());
    request.ranges = {{6, 50}};
    const RestylePlan plan = MarkdownStyler::plan(request);
    // The text is 11 units long, so a range of 50 from position 6 is cut to 5.
    EXPECT_EQ(plan.dirtyRanges, (std::vector<TextRange>{{6, 5}}));
    EXPECT_FALSE(plan.runs.empty());
}

} // namespace
