#include "ui/text/HighlightedText.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace velm;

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

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += la[x] != lb[x];
    }
    return count;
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
