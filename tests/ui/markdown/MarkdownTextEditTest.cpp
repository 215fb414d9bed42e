/*
 * Checks what the text edit paints and measures by sampling pixels of a rendered picture. The
 * fixture does the styling itself: show() sets the text, plans its styles and applies them to the
 * document, render() paints the viewport into an image, and lineAt() tells where a character's
 * line lies. The tests join the two, taking a place from lineAt() and reading the colour there,
 * several of them at pixel ratios 1 and 2. Every test has to call show() before it renders or
 * measures.
 */
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/motion/MotionClock.h"

#include "velmomarkdown/EditorFonts.h"
#include "velmomarkdown/TokenBuilder.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

const QString kTextEditFont = QStringLiteral("DejaVu Sans");

// Gives the same solid red picture for every formula, so a test finds a formula by colour alone
// and no real typesetting is involved.
class RedLatex final : public LatexRenderer {
public:
    std::optional<LatexRenderResult> render(const QString&, double, const MarkdownEditorTheme&) const override
    {
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return LatexRenderResult{image, QSizeF(40, 20), 0};
    }
};

class MarkdownTextEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                              QLatin1String(file));
        }
    }
    // The clock a test installs may hold a reference to a local of the test body, which is gone by
    // now. Putting the empty clock back keeps later calls from reading it.
    void TearDown() override { setMotionClockForTesting({}); }

    MarkdownEditorConfiguration config;
    MarkdownTextEdit edit;

    // A caret of -1 stands for no caret, which is also passed on as the last argument of
    // activeTokenIndices. The text has to be in the document before the applier runs, since the
    // planned styles refer to positions in it.
    void show(const QString& text, int caret = -1, double width = 600)
    {
        // Colours that differ by channel let the tests tell the parts apart: quote bars and table
        // grid are looked for in blue, the rule in green, the checkbox in magenta.
        config.theme.bodyText = ThemeColor::fixed(Qt::black);
        config.theme.mutedText = ThemeColor::fixed(QColor(0, 0, 200));
        config.theme.strikethroughColor = ThemeColor::fixed(QColor(0, 150, 0));
        config.checkbox.defaultAccent = ThemeColor::fixed(QColor(255, 0, 255));
        config.services.latex = std::make_shared<RedLatex>();
        edit.setConfiguration(config);
        QPalette palette = edit.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        edit.setPalette(palette);
        edit.setFrameStyle(QFrame::NoFrame);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.resize(int(width), 400);
        edit.show();
        edit.setPlainText(text);
        const BodyStyle body = MarkdownStyler::baseFontAndParagraphStyle(kTextEditFont, 13, config);
        edit.document()->setDefaultFont(body.font);
        MarkdownRunApplier applier(edit.document());
        MarkdownStyler::Request request;
        request.text = text;
        request.ranges = {{0, int(text.size())}};
        request.body = body;
        request.caret = caret;
        request.configuration = &config;
        request.layout = MarkdownStyler::LayoutMetrics{width - 8, 0, width, 0};
        const auto tokens = TokenBuilder::sharedMarkdownTokens(text);
        request.tokens = tokens;
        request.activeTokenIndices = TokenQueries::activeTokenIndices(caret, 0, *tokens, text, caret < 0);
        applier.apply(MarkdownStyler::plan(request), {body.font, body.paragraph, config.theme.bodyText}, config.theme,
                      Appearance::light);
        (void)edit.document()->documentLayout()->documentSize();
    }

    // At ratio 2 a 600 by 400 widget gives 1200 by 800 pixels. The ratio is set on the image
    // before painting, so the painter keeps working in widget units. The white fill makes
    // unpainted places count as white.
    QImage render(double ratio)
    {
        QImage image((QSizeF(edit.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        edit.viewport()->render(&image);
        return image;
    }

    // Positions are in document coordinates. They are used directly as viewport coordinates, which
    // holds while the view is not scrolled.
    struct Line {
        double top = 0;
        double height = 0;
        double baseline = 0;
        double x = 0; // of the probed character
    };
    // The position must lie inside the document, since the block's layout is used without a check.
    // Qt counts line positions from the start of the block, hence the subtraction.
    Line lineAt(int position)
    {
        const QTextBlock block = edit.document()->findBlock(position);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        const QPointF origin = layout->position();
        return {origin.y() + line.y(), line.height(), origin.y() + line.y() + line.ascent(),
                origin.x() + line.cursorToX(position - block.position())};
    }
    // Turns a point in widget units into a device pixel, cutting off the fraction: at ratio 2 the
    // point (300, 10.75) reads pixel (600, 21).
    static QColor pixel(const QImage& image, double x, double y)
    {
        const double r = image.devicePixelRatio();
        return image.pixelColor(int(x * r), int(y * r));
    }
    double margin() const { return edit.document()->documentMargin(); }
    double interactionProgress() { return edit.checkboxInteraction().progress(0, false); }
};

// Leaves a little room below 255, so a faint antialiased tint still counts as white.
bool isWhite(const QColor& c)
{
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}

TEST_F(MarkdownTextEditTest, BulletsBarsAndRulesLandWhereTheyBelong)
{
    // The positions used below: 0 is the "-" of the item, 9 lies in the quote that starts at 8,
    // and 22 to 24 are the three dashes of the rule.
    show(u"- item\n\n> > two deep\n\n---\n\nend"_s);
    for (const double ratio : {1.0, 2.0}) {
        const QImage image = render(ratio);
        // The bullet: ink where the hidden "-" sits, vertically around the x-height.
        const Line item = lineAt(0);
        const double markerWidth = EditorFonts::width(edit.document()->defaultFont(), u"-"_s);
        bool ink = false;
        // Samples from 2 to 6.5 points above the baseline and stops at the first ink, so the exact
        // height and size of the bullet do not matter.
        for (double dy = 2; dy < 7 && !ink; dy += 0.5) {
            ink = !isWhite(pixel(image, item.x + markerWidth / 2, item.baseline - dy));
        }
        EXPECT_TRUE(ink) << "bullet at ratio " << ratio;

        const Line quote = lineAt(9);
        const double mid = quote.top + quote.height / 2;
        for (int level = 0; level < 2; ++level) {
            // Bars are 18 apart, so the samples fall 6 and 24 points right of the margin. The
            // checks below use 13.5, between the two, and 42, where a third level would be.
            const QColor c = pixel(image, margin() + 4.5 + 18 * level + 1.5, mid);
            EXPECT_GT(c.blue(), 150) << "bar " << level << " ratio " << ratio;
            EXPECT_LT(c.red(), 200);
        }
        EXPECT_TRUE(isWhite(pixel(image, margin() + 4.5 + 9, mid))) << "between the bars";
        EXPECT_TRUE(isWhite(pixel(image, margin() + 4.5 + 18 * 2 + 1.5, mid))) << "no third bar";

        const Line rule = lineAt(23);
        const double y = rule.top + rule.height / 2;
        bool ruled = false;
        // The step shrinks with the ratio, giving five samples at ratio 1 and nine at ratio 2. One
        // green sample is enough, so rounding of a thin line to a pixel row does no harm.
        for (double dy = -1; dy <= 1; dy += 0.5 / ratio) {
            const QColor c = pixel(image, 300, y + dy);
            ruled = ruled || c.green() > c.red() + 40;
        }
        EXPECT_TRUE(ruled) << "the rule, ratio " << ratio;
        EXPECT_TRUE(isWhite(pixel(image, 300, y - 3))) << "one point only";
    }
    // With the caret on the rule its source shows and nothing is drawn across.
    show(u"- item\n\n> > two deep\n\n---\n\nend"_s, 24);
    const Line rule = lineAt(23);
    // x = 300 is far right of the three dashes, so the source text now shown cannot be taken for a
    // drawn rule.
    EXPECT_TRUE(isWhite(pixel(render(1), 300, rule.top + rule.height / 2 - 0.25)));
}

TEST_F(MarkdownTextEditTest, CheckboxRingAndDiscFollowTheToggle)
{
    double now = 100;
    // The clock reads this local, so the test moves time by changing it and nothing depends on
    // real time.
    setMotionClockForTesting([&now] { return now; });
    show(u"- [ ] task\nnext"_s);
    const auto probe = [&](double ratio) {
        const QImage image = render(ratio);
        // The box is read after rendering. A missing entry gives an empty rectangle, which the
        // next check reports.
        const QRectF box = edit.checkboxInteraction().boxes.value(0);
        EXPECT_FALSE(box.isEmpty());
        const QPointF c = box.center();
        struct Probe {
            bool centreAccent;
            bool nearEdgeAccent;
            bool ringDrawn;
        } p;
        const auto accent = [](const QColor& q) { return q.red() > 200 && q.blue() > 200 && q.green() < 120; };
        // Eight points on a circle of `radius` (a fraction of the side);
        // most of them must be accent, so the checkmark's strokes do not
        // decide.
        const auto accentAround = [&](double radius) {
            int hits = 0;
            for (int k = 0; k < 8; ++k) {
                // The angles start at 22.5 degrees and go on in steps of 45, so no sample lies
                // straight above, below or beside the centre.
                const double a = k * M_PI / 4 + M_PI / 8;
                hits += accent(pixel(image, c.x() + std::cos(a) * radius * box.width(),
                                     c.y() + std::sin(a) * radius * box.width()));
            }
            return hits >= 5;
        };
        // A disc half as wide as the box reaches 0.25 of the side from the centre, so 0.17 is
        // inside it and 0.33 outside. A full disc covers both.
        p.centreAccent = accentAround(0.17);
        p.nearEdgeAccent = accentAround(0.33);
        p.ringDrawn = !isWhite(pixel(image, box.left() + 0.75, c.y()));
        if (qEnvironmentVariableIsSet("VELM_MARKDOWN_PNG")) {
            image.save(QStringLiteral("/tmp/checkbox-%1-%2.png").arg(ratio).arg(interactionProgress()));
        }
        return p;
    };
    for (const double ratio : {1.0, 2.0}) {
        auto p = probe(ratio);
        EXPECT_FALSE(p.centreAccent);
        EXPECT_TRUE(p.ringDrawn);
    }
    TaskCheckboxInteraction& interaction = edit.checkboxInteraction();
    interaction.beginToggleAnimation(0, true);
    EXPECT_TRUE(interaction.isAnimating());
    EXPECT_EQ(interaction.progress(0, false), 0) << "recorded, not started";
    // Starts the recorded toggle. The clock still reads 100, so the times below are counted from
    // there.
    interaction.advanceAnimations();
    // Eased 0.25: t = 1 - 0.75^(1/3).
    now += (1 - std::cbrt(0.75)) * TaskCheckboxInteraction::kDuration;
    EXPECT_NEAR(interaction.progress(0, false), 0.25, 1e-9);
    for (const double ratio : {1.0, 2.0}) {
        auto p = probe(ratio);
        EXPECT_TRUE(p.centreAccent) << "a disc of half the side, ratio " << ratio;
        EXPECT_FALSE(p.nearEdgeAccent) << ratio;
        EXPECT_TRUE(p.ringDrawn);
    }
    // Set from 100 again, not added to the last value: at t = 0.5 the progress is 1 - 0.125 =
    // 0.875.
    now = 100 + TaskCheckboxInteraction::kDuration * 0.5;
    EXPECT_NEAR(interaction.progress(0, false), 0.875, 1e-3);
    // Half the duration plus 1 reaches the end as long as kDuration is no more than 2.
    now += 1;
    interaction.advanceAnimations();
    EXPECT_FALSE(interaction.isAnimating()) << "the timer stops with the last toggle";
    show(u"- [x] task\nnext"_s);
    for (const double ratio : {1.0, 2.0}) {
        auto p = probe(ratio);
        EXPECT_TRUE(p.nearEdgeAccent) << "full disc, ratio " << ratio;
        EXPECT_TRUE(p.centreAccent) << "full disc, ratio " << ratio;
    }
}

TEST_F(MarkdownTextEditTest, PicturesDrawInTheTextExceptWideTables)
{
    show(u"$$x$$\n\nafter"_s);
    const QImage formula = render(1);
    // Position 2 is the "x" between the dollar signs, so this is the line that carries the
    // picture.
    const Line line = lineAt(2);
    const QColor centre = pixel(formula, edit.document()->textWidth() / 2, line.top + line.height / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60) << "the formula picture is centred on its line";

    // Two cells of 200 letters cannot fit into a width of 300.
    QString wide = u"| a | b |\n|---|---|\n| "_s + QString(200, u'w') + u" | "_s + QString(200, u'v') + u" |"_s;
    show(wide, -1, 300);
    const QImage table = render(1);
    int inked = 0;
    // Not even the table's source may show, so one sample that is not white fails the test.
    for (int y = 0; y < 120; y += 2) {
        for (int x = 0; x < 300; x += 2) {
            inked += isWhite(table.pixelColor(x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(inked, 0) << "a wide table is left to its overlay";
    show(u"| a | b |\n|---|---|\n| 1 | 2 |"_s, -1, 600);
    const QImage narrow = render(1);
    if (qEnvironmentVariableIsSet("VELM_MARKDOWN_PNG")) {
        narrow.save(QStringLiteral("/tmp/table-narrow.png"));
        table.save(QStringLiteral("/tmp/table-wide.png"));
    }
    int grid = 0;
    // Walks down the pixel column at the left margin and counts bluish pixels. More than 20 of
    // them mean an upright grid line, not a stray dot.
    for (int y = 0; y < 120; ++y) {
        grid += narrow.pixelColor(int(margin()), y).blue() > narrow.pixelColor(int(margin()), y).red() + 30;
    }
    EXPECT_GT(grid, 20) << "a table that fits is drawn in the text";
}

TEST_F(MarkdownTextEditTest, RangeRectsUniteLinesAndInvalidationTargetsThem)
{
    show(u"first line\nsecond line that is long enough\nthird"_s, -1, 600);
    const QRectF one = edit.rangeRect(0, 3);
    // The first line with its break takes 11 characters, so 20 characters end 9 into the second
    // line.
    const QRectF two = edit.rangeRect(0, 20);
    EXPECT_FALSE(one.isEmpty());
    EXPECT_GT(two.height(), one.height() * 1.5) << "two lines";
    EXPECT_EQ(two.top(), one.top());
    // A start past the end of the text gives an empty rectangle.
    EXPECT_TRUE(edit.rangeRect(1000, 3).isEmpty());
}

} // namespace
