/*
 * Checks the passes that turn a note's formulas, images and tables into attribute runs, mostly by
 * describing the runs as lines of text. A test sets a fake renderer or image provider on config,
 * builds a StylingContext from a text, the active token indices and an optional layout, and hands
 * it to a style pass. The request holds config by pointer, so the services are set before the
 * context is made. Table pictures are also rendered straight from a ParsedTable, and their sizes
 * and pixels are compared with sums worked out in the test.
 */
#include "StylerSupport.h"

#include "velmomarkdown/MarkdownStyler.h"
#include "velmomarkdown/TokenBuilder.h"

#include <QTextLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velmomarkdown;
using namespace stylertest;
using MarkdownStyler::LayoutMetrics;
using MarkdownStyler::StylingContext;
using MarkdownStyler::TableImage;

namespace {

// Stands in for a formula renderer with a picture whose size tells what was asked for: 10 wide for
// each unit of source and as high as the font size. "x+1" at 13 points gives 30x13, so a test can
// read from the width whether blanks were trimmed.
class FakeLatex final : public LatexRenderer {
public:
    // Gains one entry per render call, so its size also counts the formulas rendered. It is
    // mutable because render() is const.
    mutable std::vector<QColor> lightColours;
    std::optional<LatexRenderResult> render(const QString& latex, double fontSize,
                                            const MarkdownEditorTheme& theme) const override
    {
        lightColours.push_back(theme.resolve(theme.latexLightModeText, Appearance::light));
        QImage image(int(latex.size()) * 10, int(fontSize), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return LatexRenderResult{image, QSizeF(latex.size() * 10.0, fontSize), -2};
    }
};

// Chooses its answer by how the name begins: "wide" gives 2000x10, "zero" a present but null
// image, "none" no image at all, and other names 20x10. An empty optional and a null image are
// thus two different answers.
class FakeImages final : public EmbeddedImageProvider {
public:
    std::optional<QImage> image(const EmbeddedImageRequest& request) const override
    {
        const int width = request.name.startsWith(u"wide"_s) ? 2000 : request.name.startsWith(u"zero"_s) ? 0 : 20;
        if (request.name.startsWith(u"none"_s)) {
            return std::nullopt;
        }
        QImage image(std::max(width, 1), 10, QImage::Format_ARGB32_Premultiplied);
        if (width == 0) {
            return QImage();
        }
        image.fill(Qt::blue);
        return image;
    }
    // Can be constant because the answers depend on the requested name alone and never change
    // during a test.
    Fingerprint fingerprint() const override { return Fingerprint(1); }
};

class TokenPassesTest : public ::testing::Test {
protected:
    // The passes work with fonts and images, which in Qt need a GUI application. This runs before
    // the first test of the suite, and suites derived from this fixture inherit it.
    static void SetUpTestSuite() { ensureGuiApplication(); }
    // A fresh copy for each test, since GoogleTest makes a new fixture object every time, so
    // services and theme colours set by one test do not reach the next.
    MarkdownEditorConfiguration config = testConfiguration();

    // Active indices name the tokens whose source is shown, counted from 0 in text order. Leaving
    // out the layout makes the passes use their own default widths, which some tests below rely
    // on.
    StylingContext context(const QString& text, QSet<int> active = {}, std::optional<LayoutMetrics> layout = {})
    {
        MarkdownStyler::Request request;
        request.text = text;
        request.body = MarkdownStyler::baseFontAndParagraphStyle(kFont, 13, config);
        request.configuration = &config;
        request.activeTokenIndices = std::move(active);
        request.layout = layout;
        // Only a link that starts at the first unit of the text has an ID, so a test that wants to
        // see one puts the link at the start.
        request.wikiLinkId = [](TextRange r) -> std::optional<QString> {
            return r.location == 0 ? std::optional<QString>(u"ID-7"_s) : std::nullopt;
        };
        return MarkdownStyler::makeContext(request);
    }
    // Adds to describe() what the picture tests need: size, vertical offset and the block mark, as
    // in "picture(30x13 y-2 block)", and "squeezed" for a line height limited to exactly 1.
    // Missing bounds are printed as zeros, not skipped.
    QStringList describeRuns(const AttributeRuns& runs, const QString& text)
    {
        QStringList out;
        for (const AttributeRun& run : runs) {
            QString line = describe(run, text, config);
            if (run.attributes.renderedImage) {
                const QRectF b = run.attributes.imageBounds.value_or(QRectF());
                line += QStringLiteral(" picture(%1x%2 y%3%4)")
                            .arg(number(b.width()), number(b.height()), number(b.y()),
                                 run.attributes.imageIsBlock.value_or(false) ? u" block"_s : QString());
            }
            if (run.attributes.paragraph && run.attributes.paragraph->maximumLineHeight == 1.0) {
                line += u" squeezed"_s;
            }
            out << line;
        }
        return out;
    }
};

// Counts runs of hidden source: text that begins with the prefix, set in the 0.1 font, in a clear
// colour and with a kern.
int kernLine(const QStringList& lines, const QString& prefix)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
        return l.startsWith(prefix) && l.contains(u"font=0.1 fg=clear kern="_s);
    }));
}

TEST_F(TokenPassesTest, WithoutServicesSourceStaysWithMutedMarkers)
{
    // One text holds all four kinds of token, so the exact lists below also show that a pass
    // leaves the tokens of the other passes alone.
    const QString text = u"$$x^2$$\n\nan $y$ formula\n\n![[pic]]\n\n![alt](pic.png)\n"_s;
    const StylingContext ctx = context(text);
    EXPECT_EQ(describeRuns(MarkdownStyler::styleBlockLatex(ctx), text),
              (QStringList{u"$$x^2$$|spell=0"_s, u"$$|fg=muted"_s, u"$$|fg=muted"_s}));
    EXPECT_EQ(describeRuns(MarkdownStyler::styleInlineLatex(ctx), text),
              (QStringList{u"$y$|spell=0"_s, u"$|fg=muted"_s, u"$|fg=muted"_s}));
    const QStringList embeds = describeRuns(MarkdownStyler::styleImageEmbeds(ctx), text);
    EXPECT_EQ(embeds, (QStringList{u"![[|fg=muted"_s, u"]]|fg=muted"_s}));
    EXPECT_EQ(describeRuns(MarkdownStyler::styleImageLinks(ctx), text).size(), 4);
}

TEST_F(TokenPassesTest, BlockFormulaBecomesOnePictureLine)
{
    auto latex = std::make_shared<FakeLatex>();
    config.services.latex = latex;
    // The line after the formula gives the closing fence a newline too, so both fence lines read
    // "$$\n" and can be counted together.
    const QString text = u"$$\n  x+1\n$$\nafter"_s;
    const QStringList lines = describeRuns(MarkdownStyler::styleBlockLatex(context(text)), text);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], u"$$\\n  x+1\\n$$|spell=0"_s);
    EXPECT_EQ(lines.count(u"$$\\n|para(0,0/0,0,0) squeezed"_s), 2) << lines.join(u'\n').toStdString();
    // Only the fence lines are squeezed. The content line keeps its height, because it is the line
    // that holds the picture.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(u"  x+1\\n|para(") && !l.contains(u"squeezed");
    })) << lines.join(u'\n').toStdString();
    const auto anchor =
        std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u"picture("); });
    ASSERT_NE(anchor, lines.end());
    EXPECT_TRUE(anchor->startsWith(u"x|"_s))
        << "the first non-blank content unit carries it: " << anchor->toStdString();
    // The width of 30 means the renderer was given the 3 units "x+1", without the newlines and the
    // indentation.
    EXPECT_TRUE(anchor->contains(u"picture(30x13 y-2 block)"_s)) << anchor->toStdString();
    EXPECT_EQ(kernLine(lines, u"$$|"_s), 2) << "both fences hidden";

    // Words after the closing fence keep the formula from standing alone on its line. This pass
    // then only turns spelling off and leaves the markers and the picture out.
    const QString inlineUse = u"$$x$$ and words"_s;
    EXPECT_EQ(describeRuns(MarkdownStyler::styleBlockLatex(context(inlineUse)), inlineUse),
              QStringList{u"$$x$$|spell=0"_s});
    // A formula of blanks alone stays as source with muted markers, even though a renderer is set.
    const QString blank = u"$$   $$"_s;
    EXPECT_EQ(describeRuns(MarkdownStyler::styleBlockLatex(context(blank)), blank),
              (QStringList{u"$$   $$|spell=0"_s, u"$$|fg=muted"_s, u"$$|fg=muted"_s}));
}

TEST_F(TokenPassesTest, InlineFormulasSkipTablesAndTakeMutedColourInQuotes)
{
    auto latex = std::make_shared<FakeLatex>();
    config.services.latex = latex;
    const QString text = u"| a | b |\n|---|---|\n| $t$ | 1 |\n\n> quoted $q$\n\n# big $h$ and $xy$"_s;
    const QStringList lines = describeRuns(MarkdownStyler::styleInlineLatex(context(text)), text);
    EXPECT_FALSE(lines.contains(u"$t$|spell=0"_s)) << "table formulas are the table's";
    // Four formulas are in the text but three are rendered, in text order: q from the quote, then
    // h and xy from the heading. The ASSERT also guards the indexing below.
    ASSERT_EQ(latex->lightColours.size(), 3u);
    // The fake records the theme's light formula colour as it was handed over, so a formula in a
    // quote has to be passed a theme in which that colour is the muted one.
    EXPECT_EQ(latex->lightColours[0], config.theme.resolve(config.theme.mutedText, Appearance::light));
    EXPECT_EQ(latex->lightColours[1], config.theme.resolve(config.theme.latexLightModeText, Appearance::light));
    // The height of 26 is the heading's font size, twice the body's 13. The kern of 10 makes the
    // tiny letter take up the picture's width.
    EXPECT_TRUE(lines.contains(u"h|font=0.1 fg=clear kern=10 picture(10x26 y-2)"_s)) << lines.join(u'\n').toStdString();
    // The picture of "xy" sits on its first unit, which leaves y to be hidden by a run of its own.
    // The one-unit h has no such rest.
    EXPECT_EQ(lines.filter(u"y|font=0.1 fg=clear kern="_s).size(), 1) << "rest of a longer formula hidden";
}

TEST_F(TokenPassesTest, ImageDisplaySizes)
{
    config.services.images = std::make_shared<FakeImages>();
    struct Case {
        const char16_t* text;
        std::optional<LayoutMetrics> layout;
        const char16_t* picture;
    };
    // Widths are limited first and heights follow the image's shape. With layout 700 and 5, 700 -
    // 2 * 5 = 690 is left, and 10 * 690 / 2000 = 3.45. Without a layout the limit is 650. A small
    // link image, or an asked width of 30, is raised to 50, while a plain embed keeps its own 20.
    const Case cases[] = {
        {u"![a](wide.png)", LayoutMetrics{700, 5, 0, 0}, u"picture(690x3.45 y0 block)"},
        {u"![a](wide.png)", std::nullopt, u"picture(650x3.25 y0 block)"},
        {u"![a](small.png)", std::nullopt, u"picture(50x25 y0 block)"},
        {u"![[small]]", std::nullopt, u"picture(20x10 y0 block)"},
        {u"![[small|30]]", std::nullopt, u"picture(50x25 y0 block)"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const StylingContext ctx = context(text, {}, c.layout);
        // Each case is either a link or an embed. Running both passes and joining their runs lets
        // one check serve both, and also shows that only one picture comes out.
        AttributeRuns runs = MarkdownStyler::styleImageLinks(ctx);
        const AttributeRuns embeds = MarkdownStyler::styleImageEmbeds(ctx);
        runs.insert(runs.end(), embeds.begin(), embeds.end());
        const QStringList lines = describeRuns(runs, text);
        EXPECT_EQ(lines.filter(QString::fromUtf16(c.picture)).size(), 1) << text.toStdString() << "\n"
                                                                         << lines.join(u'\n').toStdString();
    }
    // An image link with words around it gets no picture, even though the provider has the image.
    const QString withText = u"see ![a](small.png) here"_s;
    EXPECT_EQ(describeRuns(MarkdownStyler::styleImageLinks(context(withText)), withText).filter(u"picture"_s).size(),
              0);
    const QString missing = u"![[none]]"_s;
    EXPECT_TRUE(describeRuns(MarkdownStyler::styleImageEmbeds(context(missing)), missing).contains(u"none|id=ID-7"_s));
}

TEST_F(TokenPassesTest, ActiveImagePreviewKeepsTheSourceLine)
{
    config.services.images = std::make_shared<FakeImages>();
    const QString text = u"![[small]]\nnext"_s;
    const QStringList lines = describeRuns(MarkdownStyler::styleImageEmbeds(context(text, {0})), text);
    ASSERT_GE(lines.size(), 3);
    // The picture hangs on the whole source here, and the line names no tiny font or clear colour,
    // so the source stays readable while the caret is in it.
    EXPECT_TRUE(lines.contains(u"![[small]]| picture(20x10 y0 block)"_s)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(u"![[|fg=muted"_s));
}

// Adds nothing to the fixture; it only groups the table tests in a suite of their own.
class TablesTest : public TokenPassesTest {};

TEST_F(TablesTest, CaretShowsTheSourceWithMutedPipes)
{
    // Contains a pipe inside code and an escaped one, neither of which separates cells.
    const QString table = u"| a | `b|c` |\n|---|---|\n| 1 | \\| |"_s;
    const auto tokens = TokenBuilder::markdownTokens(table);
    // Index 0 is passed as the active token below, so the table really has to be the first token.
    ASSERT_EQ(tokens[0].kind, MarkdownTokenKind::table);
    const QStringList lines = describeRuns(MarkdownStyler::styleTables(context(table, {0})), table);
    EXPECT_EQ(lines[0], u"| a | `b|c` |\\n|---|---|\\n| 1 | \\| ||spell=0"_s);
    EXPECT_EQ(lines[1], u"| a | `b|c` |\\n|---|---|\\n| 1 | \\| ||font=13 fg=body"_s);
    // Every pipe is muted, including those in code and after a backslash. In the described line
    // the first bar is the text and the second the separator.
    EXPECT_EQ(lines.count(u"||fg=muted"_s), table.count(u'|'));
    EXPECT_EQ(lines.filter(u"picture"_s).size(), 0);
}

// Hidden source is set in a font too small for any face to load: with font
// merging, every character the face found lacks (the pipes, letters, task
// boxes) made Qt load each installed font in turn, seconds on a desktop full
// of fonts. It is never seen, so it is measured and laid out in one face.
TEST_F(TablesTest, HiddenSourceIsLaidOutInOneFace)
{
    const QString table = u"| a | b |\n|---|---|\n| - [ ] x ☐ | y ☑ |"_s;
    const AttributeRuns runs = MarkdownStyler::styleTables(context(table));
    int hidden = 0;
    for (const AttributeRun& run : runs) {
        // Sorts out visible runs by size: hidden source uses 0.1 points, well under the limit of
        // 0.5.
        if (!run.attributes.font || EditorFonts::points(*run.attributes.font) >= 0.5) {
            continue;
        }
        ++hidden;
        const QFont& font = *run.attributes.font;
        EXPECT_TRUE(font.styleStrategy() & QFont::NoFontMerging) << describe(run, table, config).toStdString();
        QTextLayout layout(table.mid(run.range.location, run.range.length), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // A line drawn from several faces would give more than one glyph run. None at all is also
        // fine, as the text has no visible width.
        EXPECT_LE(layout.glyphRuns().size(), 1) << describe(run, table, config).toStdString();
        EXPECT_EQ(layout.lineAt(0).naturalTextWidth(), 0) << describe(run, table, config).toStdString();
    }
    // Without this the test would pass if no run were hidden, since the loop would check nothing.
    EXPECT_GT(hidden, 0);
    // Visible text still takes what its font lacks from others.
    const QFont body = EditorFonts::named(kFont, 13);
    EXPECT_FALSE(body.styleStrategy() & QFont::NoFontMerging);
}

TEST_F(TablesTest, WideTablesGetOverlayKeysAndIdenticalTablesDistinctIds)
{
    const QString one = u"| a | b |\n|---|---|\n| 1 | 2 |"_s;
    // Three equal tables: an ID made from the table's text alone would be the same for all of
    // them.
    const QString text = one + u"\n\n"_s + one + u"\n\n"_s + one;
    const StylingContext narrow = context(text, {}, LayoutMetrics{40, 0, 0, 0});
    const AttributeRuns runs = MarkdownStyler::styleTables(narrow);
    std::vector<int> ids;
    for (const AttributeRun& run : runs) {
        if (run.attributes.scrollableSourceId) {
            ids.push_back(*run.attributes.scrollableSourceId);
            // The anchor's own width plus its kern has to fill exactly the 40 available, so the
            // overlay's place in the line is neither wider nor narrower than the text area.
            EXPECT_EQ(run.attributes.kern.value_or(0) +
                          EditorFonts::width(narrow.latexMarkerFont, text.mid(run.range.location, 1)),
                      40);
            EXPECT_EQ(*run.attributes.scrollableTotalHeight, run.attributes.imageBounds->height() + 14);
            EXPECT_EQ(*run.attributes.scrollableNaturalWidth, run.attributes.imageBounds->width());
            ASSERT_TRUE(run.attributes.scrollableFullRange);
            // Compares only the start, so the range may go on past the last cell, for instance
            // over the newline.
            EXPECT_TRUE(
                text.mid(run.attributes.scrollableFullRange->location, run.attributes.scrollableFullRange->length)
                    .startsWith(one));
        }
    }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    const AttributeRuns again = MarkdownStyler::styleTables(context(text, {0}, LayoutMetrics{40, 0, 0, 0}));
    std::vector<int> later;
    for (const AttributeRun& run : again) {
        if (run.attributes.scrollableSourceId) {
            later.push_back(*run.attributes.scrollableSourceId);
        }
    }
    // With the first table shown as source the others keep the IDs they had, so moving the caret
    // into a table does not renumber those after it.
    EXPECT_EQ(later, (std::vector<int>{ids[1], ids[2]})) << "a table shown as source still counts";

    const TableImage picture = MarkdownStyler::renderTableImage(*TableParser::parseTable(one), narrow.baseFont,
                                                                config.theme, {}, nullptr, Appearance::light, 1);
    const double w = picture.size.width();
    // A picture may be up to half a unit wider than the space before it counts as wide: at w - 0.5
    // it still fits, at w - 0.51 it gets the overlay.
    for (const auto& [available, wide] : std::vector<std::pair<double, bool>>{{w - 0.5, false}, {w - 0.51, true}}) {
        bool found = false;
        for (const AttributeRun& run :
             MarkdownStyler::styleTables(context(one, {}, LayoutMetrics{available, 0, 0, 0}))) {
            found = found || run.attributes.scrollableSourceId.has_value();
        }
        EXPECT_EQ(found, wide) << available;
    }
    EXPECT_EQ(MarkdownStyler::availableTableWidth(context(one)), 500);
    // The third and fourth figures can limit the width as well: 820 - 2 * 10 = 800 wins over the
    // 100000 offered. Without a layout the width is 500.
    EXPECT_EQ(MarkdownStyler::availableTableWidth(context(one, {}, LayoutMetrics{100000, 0, 820, 10})), 800);
}

TEST_F(TablesTest, PictureGeometryStripesGridAndHeader)
{
    // A fixed colour with three different channels, so a wrong or swapped channel shows in the
    // border pixels.
    config.theme.mutedText = ThemeColor::fixed(QColor(200, 100, 50));
    const QFont font = EditorFonts::named(kFont, 13);
    const double L = std::ceil(EditorFonts::lineHeight(font));
    ParsedTable table;
    table.header = {u"Name"_s, QString()};
    table.alignments = {TableAlignment::left, TableAlignment::right};
    table.rows = {{u"x"_s, QString(500, u'w')}, {u"y"_s, u"1"_s}, {u"z"_s, u"2"_s}};
    // Sizes are in logical units and must not depend on the ratio; only the pixel count of the
    // image grows with it.
    for (const double ratio : {1.0, 2.0}) {
        const TableImage picture =
            MarkdownStyler::renderTableImage(table, font, config.theme, {}, nullptr, Appearance::light, ratio);
        ASSERT_EQ(picture.columnWidths.size(), 2u);
        EXPECT_EQ(picture.columnWidths[1], 320) << "long cells wrap at the widest column";
        EXPECT_GE(picture.columnWidths[0], EditorFonts::width(EditorFonts::addingTraits(font, true, false), u"Name"_s));
        ASSERT_EQ(picture.rowHeights.size(), 4u);
        EXPECT_EQ(picture.rowHeights[2], L + 12);
        EXPECT_GT(picture.rowHeights[1], 2 * L + 12) << "the wrapped row grows";
        double sumH = 0;
        for (double h : picture.rowHeights) {
            sumH += h;
        }
        // Two columns have three vertical lines of 1, and each column has 12 of padding on both
        // sides. The height below is the row heights plus the number of rows plus 2, so 4 + 2 here
        // and 3 for the single header row at the end.
        EXPECT_EQ(picture.size.width(), 3 + 2 * 12 * 2 + picture.columnWidths[0] + picture.columnWidths[1]);
        EXPECT_EQ(picture.size.height(), sumH + 4 + 2);
        EXPECT_EQ(picture.image.size(),
                  (QSize(int(std::ceil(picture.size.width() * ratio)), int(std::ceil(picture.size.height() * ratio)))));
        EXPECT_EQ(picture.image.devicePixelRatio(), ratio);

        const QColor muted = config.theme.resolve(config.theme.mutedText, Appearance::light);
        // Takes logical coordinates and turns them into device pixels, so 0.5 is pixel 0 at ratio
        // 1 and pixel 1 at ratio 2, both inside the border.
        const auto pixel = [&](double x, double y) { return picture.image.pixelColor(int(x * ratio), int(y * ratio)); };
        EXPECT_EQ(pixel(0.5, picture.size.height() / 2).alpha(), int(std::lround(0.72 * 255))) << "border";
        EXPECT_NEAR(pixel(0.5, picture.size.height() / 2).red(), muted.red(), 2);
        EXPECT_NEAR(pixel(0.5, picture.size.height() / 2).green(), muted.green(), 2);
        // Left edge of the second column: outer line, first column with its 24 of padding, then
        // the inner line. Stepping back 0.5 lands on that inner line.
        const double x1 = 1 + picture.columnWidths[0] + 24 + 1;
        EXPECT_GT(pixel(x1 - 0.5, picture.size.height() - 3).alpha(), 150) << "inner vertical grid line";
        const double y1 = 1 + picture.rowHeights[0] + 1;
        const double y2 = y1 + picture.rowHeights[1] + 1;
        const double y3 = y2 + picture.rowHeights[2] + 1;
        // The samples lie 3 units inside a cell, within the padding, so no letter covers the fill.
        // An opacity of 0.12 becomes alpha 31 (30.6 rounded), and 0.035 becomes 9.
        EXPECT_EQ(pixel(x1 + 3, 3).alpha(), int(std::lround(0.12 * 255))) << "header fill";
        EXPECT_EQ(pixel(x1 + 3, y1 + 3).alpha(), 0) << "first body row plain";
        EXPECT_EQ(pixel(x1 + 3, y2 + 3).alpha(), int(std::lround(0.035 * 255))) << "second body row striped";
        EXPECT_EQ(pixel(x1 + 3, y3 + 3).alpha(), 0) << "third body row plain";
    }
    ParsedTable single;
    single.header = {u"h"_s};
    single.alignments = {TableAlignment::left};
    const TableImage one =
        MarkdownStyler::renderTableImage(single, font, config.theme, {}, nullptr, Appearance::dark, 1);
    EXPECT_EQ(one.size.width(), one.columnWidths[0] + 26);
    EXPECT_EQ(one.size.height(), one.rowHeights[0] + 3);
    // A single narrow letter is raised to the smallest column width, 16.
    EXPECT_EQ(one.columnWidths[0], 16);
}

TEST_F(TablesTest, HugeTablesStayWithinColumnLimitsAndFallBackToSource)
{
    const QFont font = EditorFonts::named(kFont, 13);
    ParsedTable table;
    for (int j = 0; j < 300; ++j) {
        table.header << QString(60, u'h');
        table.alignments.push_back(TableAlignment::left);
    }
    // Makes 401 rows of 300 columns with the header. Even at the smallest width of 16 plus 24 of
    // padding, a row is over 12000 units wide, and ratio 2 doubles that in pixels.
    table.rows.assign(400, table.header);
    const TableImage picture =
        MarkdownStyler::renderTableImage(table, font, config.theme, {}, nullptr, Appearance::light, 2);
    for (double w : picture.columnWidths) {
        EXPECT_GE(w, 16);
        EXPECT_LE(w, 320);
    }
    // Giving up on the picture shows as a null image in the result, which a caller has to test
    // before drawing.
    EXPECT_TRUE(picture.image.isNull()) << "too large to allocate";

    // Wide but allocatable: every column measured and clamped.
    table.header = table.header.mid(0, 40);
    // Header, alignments and rows are cut to the same 40 columns, so that each column still has
    // its alignment.
    table.alignments.resize(40);
    // The rows are copied before the header cells change, so column 0 is wide through its header
    // alone, and column 1 has an empty header over filled cells.
    table.rows.assign(3, table.header);
    table.header[0] = QString(1000, u'w');
    table.header[1] = QString();
    const TableImage wide =
        MarkdownStyler::renderTableImage(table, font, config.theme, {}, nullptr, Appearance::light, 1);
    ASSERT_FALSE(wide.image.isNull());
    EXPECT_EQ(wide.columnWidths[0], 320);
    for (double w : wide.columnWidths) {
        EXPECT_GE(w, 16);
        EXPECT_LE(w, 320);
    }
}

} // namespace
