#include "ui/text/HighlightedText.h"

#include "support/DifferingPixels.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <gtest/gtest.h>

#include <functional>

using namespace velm;
using velm::test::differingPixels;

namespace {

const QColor kBlue(10, 132, 255, 70);
const QColor kAmber(255, 180, 0, 120);

TextPiece plain(const QString& text)
{
    return {text, {}, {}, {}, {}};
}

TextPiece marked(const QString& text, const QColor& background, std::optional<qreal> radius = {},
                 std::optional<QMarginsF> padding = {})
{
    return {text, {}, background, radius, padding};
}

struct PaintCase {
    const char* name;
    QList<TextPiece> pieces;
    int width = 300;
    qreal fontSize = 13;
    std::pair<int, int> selection = {0, 0};
};

void setUp(HighlightedText& widget, const PaintCase& c, const QList<TextPiece>& pieces)
{
    widget.setFontSize(c.fontSize);
    widget.setPieces(pieces);
    widget.resize(c.width, widget.heightForWidth(c.width));
    widget.setSelection(c.selection.first, c.selection.second);
}

/// The widget's own paint only: a top-level widget would also fill its
/// window background.
void paintOnto(QImage& image, HighlightedText& widget)
{
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

QImage canvas(QSize size, qreal scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

/// What the paragraph must paint, built the plain way from fresh widgets:
/// each highlighted piece's rounded rectangles as filled paths, in piece
/// order, then the text alone drawn over them.
QImage reference(const PaintCase& c, qreal scale)
{
    QList<TextPiece> textOnly = c.pieces;
    for (TextPiece& piece : textOnly)
        piece.backgroundColor.reset();
    HighlightedText text;
    setUp(text, c, textOnly);
    QImage image = canvas(text.size(), scale);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            if (!c.pieces[i].backgroundColor)
                continue;
            QList<TextPiece> one = textOnly;
            one[i].backgroundColor = c.pieces[i].backgroundColor;
            HighlightedText single;
            setUp(single, c, one);
            const qreal radius = c.pieces[i].cornerRadius.value_or(6);
            for (const QRectF& rect : single.backgroundRects()) {
                QPainterPath path;
                path.addRoundedRect(rect, radius, radius);
                p.fillPath(path, *c.pieces[i].backgroundColor);
            }
        }
    }
    paintOnto(image, text);
    return image;
}

QList<PaintCase> paintCases()
{
    const QString hebrew = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");
    return {
        {"no highlight", {plain(QStringLiteral("Nothing is marked in this sentence."))}},
        {"one highlight",
         {plain(QStringLiteral("Send it to ")), marked(QStringLiteral("Marguerite"), kBlue),
          plain(QStringLiteral(" today."))}},
        {"adjacent highlights overlap",
         {marked(QStringLiteral("first"), kBlue), marked(QStringLiteral("second"), kAmber),
          marked(QStringLiteral("third"), kBlue)}},
        {"highlight across lines",
         {plain(QStringLiteral("Intro ")),
          marked(QStringLiteral("a highlighted piece that is long enough to wrap over lines"), kAmber),
          plain(QStringLiteral(" outro"))},
         120},
        {"own radius and padding",
         {marked(QStringLiteral("square"), kBlue, 0.0), plain(QStringLiteral(" ")),
          marked(QStringLiteral("pill"), kAmber, 40.0, QMarginsF(8, 6, 8, 6)), plain(QStringLiteral(" ")),
          marked(QStringLiteral("tight"), kBlue, 2.0, QMarginsF(0, 0, 0, 0))}},
        {"small font, no height left", {marked(QStringLiteral("tiny"), kBlue)}, 200, 6},
        {"right to left and mixed",
         {plain(QStringLiteral("Say ")), marked(hebrew, kBlue), plain(QStringLiteral(" and ")),
          marked(QStringLiteral("hello"), kAmber)}},
        {"coloured text under a selection",
         {TextPiece{QStringLiteral("red "), QColor(Qt::red), {}, {}, {}}, marked(QStringLiteral("marked"), kBlue),
          plain(QStringLiteral(" words"))},
         300,
         13,
         {2, 8}},
        {"line breaks", {marked(QStringLiteral("one\ntwo"), kBlue), plain(QStringLiteral("\nthree"))}},
    };
}

} // namespace

// The paint draws the backgrounds it placed with the layout; a change that
// leaves them stale, or fills them another way, shows up as pixels.
TEST(HighlightedTextPaintTest, PaintsTheBackgroundsAsRoundedPathsAt1xAnd2x)
{
    for (const PaintCase& c : paintCases()) {
        for (const qreal scale : {1.0, 2.0}) {
            HighlightedText widget;
            setUp(widget, c, c.pieces);
            QImage image = canvas(widget.size(), scale);
            paintOnto(image, widget);
            EXPECT_EQ(differingPixels(image, reference(c, scale)), 0) << c.name << " at " << scale << "x";
        }
    }
}

// A widget that went through other pieces, widths and font sizes paints what
// a fresh one with the final state paints.
TEST(HighlightedTextPaintTest, PaintsTheCurrentStateAfterChanges)
{
    const QList<PaintCase> cases = paintCases();
    HighlightedText widget;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const PaintCase& previous = cases[(i + 1) % cases.size()];
        const PaintCase& c = cases[i];
        setUp(widget, previous, previous.pieces);
        QImage warm = canvas(widget.size(), 2);
        paintOnto(warm, widget); // laid out and painted in the other state first
        widget.setPieces(c.pieces);
        widget.resize(c.width + 40, 60);
        widget.setFontSize(c.fontSize);
        widget.resize(c.width, widget.heightForWidth(c.width));
        widget.setSelection(c.selection.first, c.selection.second);
        for (const qreal scale : {1.0, 2.0}) {
            QImage image = canvas(widget.size(), scale);
            paintOnto(image, widget);
            EXPECT_EQ(differingPixels(image, reference(c, scale)), 0) << c.name << " at " << scale << "x";
        }
    }
}

namespace {

/// Paints without the shared pixmap cache while it lives: every paint then
/// draws its glyphs, as a paragraph too large to keep does.
class NoPixmapCache {
public:
    NoPixmapCache() : m_limit(QPixmapCache::cacheLimit()) { QPixmapCache::setCacheLimit(0); }
    ~NoPixmapCache() { QPixmapCache::setCacheLimit(m_limit); }
    NoPixmapCache(const NoPixmapCache&) = delete;
    NoPixmapCache& operator=(const NoPixmapCache&) = delete;

private:
    int m_limit;
};

/// The widget painted where it lies on the canvas; a region paints only
/// its part (render() puts a region's corner at the offset it is given).
QImage painted(HighlightedText& widget, qreal scale, const QRegion& region = {})
{
    QImage image = canvas(widget.size(), scale);
    widget.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return image;
}

} // namespace

// The kept picture of the text lands on the pixels the glyphs drawn directly
// land on, over the backgrounds too, whole or through a partial repaint's
// region.
TEST(HighlightedTextPaintTest, CopiesThePixelsItWouldDraw)
{
    for (const PaintCase& c : paintCases()) {
        HighlightedText widget;
        setUp(widget, c, c.pieces);
        const QRegion partial = QRegion(0, 0, widget.width() / 2, 12) + QRegion(widget.width() / 3, 10, 40, 30);
        for (const qreal scale : {1.0, 2.0}) {
            for (const QRegion& region : {QRegion(), partial}) {
                const QImage kept = painted(widget, scale, region);
                EXPECT_EQ(differingPixels(kept, painted(widget, scale, region)), 0)
                    << c.name << " at " << scale << "x: the picture painted again";
                QImage drawn;
                {
                    const NoPixmapCache direct;
                    drawn = painted(widget, scale, region);
                }
                EXPECT_EQ(differingPixels(kept, drawn), 0)
                    << c.name << " at " << scale << "x" << (region.isEmpty() ? "" : ", partial");
            }
        }
    }
}

// A repaint of part of the paragraph (a selection dragged over one line, a
// scrolled-in strip) paints there what the whole paint does, backgrounds cut
// by the region's edge included.
TEST(HighlightedTextPaintTest, PartialRepaintsMatchTheWholePaint)
{
    for (const PaintCase& c : paintCases()) {
        HighlightedText widget;
        setUp(widget, c, c.pieces);
        const int w = widget.width();
        const int h = widget.height();
        const QRegion strips = QRegion(0, 0, w, 9) + QRegion(w / 2, 0, 13, h) + QRegion(0, h - 7, w / 3, 7);
        for (const QRegion& region : {QRegion(w / 5, h / 3, w / 2, h / 3), strips}) {
            for (const qreal scale : {1.0, 2.0}) {
                const QImage whole = painted(widget, scale);
                QImage expected = canvas(widget.size(), scale);
                {
                    QPainter p(&expected);
                    p.setClipRegion(region);
                    p.drawImage(QPointF(0, 0), whole);
                }
                EXPECT_EQ(differingPixels(painted(widget, scale, region), expected), 0)
                    << c.name << " at " << scale << "x in " << region.rectCount() << " rectangles";
            }
        }
    }
}

// Whatever the picture shows may change after it was kept; the next paint
// shows the change, as a widget that never painted before does.
TEST(HighlightedTextPaintTest, RepaintsWhatChangedSinceTheLastPaint)
{
    const QList<TextPiece> base{plain(QStringLiteral("Send the ")),
                                TextPiece{QStringLiteral("draft"), QColor(Qt::darkGreen), {}, {}, {}},
                                plain(QStringLiteral(" to ")), marked(QStringLiteral("Marguerite"), kBlue),
                                plain(QStringLiteral(" before the meeting starts."))};
    const auto fit = [](HighlightedText& w) { w.resize(w.width(), w.heightForWidth(w.width())); };
    struct Change {
        const char* name;
        std::function<void(HighlightedText&)> apply;
        bool shows = true;                                  ///< paints other pixels than before
        std::function<void(HighlightedText&)> prepare = {}; ///< before the first paint
    };
    const QList<Change> changes{
        {"nothing", [](HighlightedText&) {}, false},
        {"other text",
         [&](HighlightedText& w) {
             w.setPieces({plain(QStringLiteral("Send the final version")), marked(QStringLiteral("now"), kBlue)});
             fit(w);
         }},
        {"highlight moved",
         [&](HighlightedText& w) {
             QList<TextPiece> moved = base;
             moved[3].backgroundColor.reset();
             moved[1].backgroundColor = kAmber;
             w.setPieces(moved);
         }},
        {"piece recoloured",
         [&](HighlightedText& w) {
             QList<TextPiece> recoloured = base;
             recoloured[1].textColor = QColor(Qt::red);
             w.setPieces(recoloured);
         }},
        {"selection made", [](HighlightedText& w) { w.setSelection(3, 14); }},
        {"selection moved", [](HighlightedText& w) { w.setSelection(16, 5); }, true,
         [](HighlightedText& w) { w.setSelection(0, 4); }},
        {"text colour",
         [](HighlightedText& w) {
             QPalette palette = w.palette();
             palette.setColor(QPalette::Text, QColor(Qt::blue));
             w.setPalette(palette);
         }},
        {"selection colour",
         [](HighlightedText& w) {
             w.setSelection(14, 3);
             QPalette palette = w.palette();
             palette.setColor(QPalette::Highlight, QColor(Qt::magenta));
             palette.setColor(QPalette::HighlightedText, QColor(Qt::yellow));
             w.setPalette(palette);
         }},
        {"font",
         [&](HighlightedText& w) {
             QFont font = w.font();
             font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
             w.setFont(font);
             fit(w);
         }},
        {"font size",
         [&](HighlightedText& w) {
             w.setFontSize(17);
             fit(w);
         }},
        {"narrower",
         [&](HighlightedText& w) {
             w.resize(140, w.height());
             fit(w);
         }},
        // Same width, so the same layout: only the picture's size tells.
        {"taller than it was shown", fit, true, [](HighlightedText& w) { w.resize(w.width(), 20); }},
        {"shared cache emptied", [](HighlightedText&) { QPixmapCache::clear(); }, false},
    };
    for (const Change& change : changes) {
        const auto build = [&](HighlightedText& w) {
            setUp(w, {"base", base}, base);
            if (change.prepare)
                change.prepare(w);
        };
        HighlightedText warm;
        build(warm);
        const QImage before = painted(warm, 2);
        change.apply(warm);
        // At the ratio the picture was kept at first, then at another one.
        for (const qreal scale : {2.0, 1.0}) {
            HighlightedText fresh;
            build(fresh);
            change.apply(fresh);
            const QImage expected = painted(fresh, scale);
            if (scale == 2 && change.shows) {
                EXPECT_NE(differingPixels(expected, before), 0) << change.name << " shows no change";
            }
            EXPECT_EQ(differingPixels(painted(warm, scale), expected), 0) << change.name << " at " << scale << "x";
        }
    }
}
