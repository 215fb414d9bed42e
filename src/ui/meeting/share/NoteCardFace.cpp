/*
 * Paints the note card: an optional blurred shadow, the sheet of paper, a hairline on rounded
 * sheets, then either the note or the "Copied" face. Lines are broken at the resting size and only
 * drawn larger or smaller, so a change of scale never moves a word to another line. The preview
 * rows go through a separate layer, where they can be faded without touching the paper beneath.
 * Shadows come from a small static cache keyed by look, not by the face's scale.
 */
#include "ui/meeting/share/NoteCardFace.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/PaintTargetScale.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/share/NoteCardLineWrap.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace velm {

namespace {

// Preview sizes, in points at scale 1 (the whole block is scaled).
constexpr qreal kHeadingSize = 5.5;
constexpr qreal kBodySize = 5;
constexpr qreal kRowSpacing = 2.5;
constexpr qreal kMarkerSpacing = 2.5;
constexpr qreal kDotSide = 1.8;
constexpr qreal kBoxSide = 3.5;

/// Draws `text` with its top-left corner at `topLeft`, in the system font
/// at `size` points: the reference font under a scaled painter.
void drawText(QPainter& painter, const QString& text, QPointF topLeft, qreal size, QFont::Weight weight,
              const QColor& color)
{
    // A size of zero would collapse the painter's scale, so such text is skipped together with
    // empty text.
    if (text.isEmpty() || size <= 0)
        return;
    painter.save();
    painter.translate(topLeft);
    // For 12-point text the factor is 0.12, applied to a font of 100 pixels.
    const qreal factor = size / NoteCardLineWrap::kReferenceSize;
    painter.scale(factor, factor);
    painter.setFont(NoteCardLineWrap::font(weight));
    painter.setPen(color);
    // QPainter places text by its baseline, so the ascent moves it down from the requested top
    // edge. It is measured in reference units because the painter is already scaled.
    painter.drawText(QPointF(0, QFontMetricsF(painter.font()).ascent()), text);
    painter.restore();
}

QPainterPath paperShape(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    return continuousRoundedRect(rect, radius);
}

/// The blurred silhouette of the paper at its resting size, opaque in
/// `rgb`; drawn scaled and faded to the face's look. Radii are kept to the
/// half point, so a lift or a bounce blurs a handful of pictures, not one a frame.
QImage shadowImage(qreal radius, bool square, QRgb rgb, qreal ratio, qreal* margin)
{
    // Each entry has the default cost of 1, so the limit is 24 pictures.
    static QCache<QString, QImage> cache(24);
    // A radius of 3.2 is kept as 3, which gives a margin of 7 points. The margin is set before the
    // lookup because the caller needs it on a cache hit as well.
    const qreal kept = std::round(radius * 2) / 2;
    *margin = 2 * kept + 1;
    // The caller's opacity and face scale stay out of the key, as both are applied when the
    // picture is drawn.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(kept).arg(square).arg(rgb).arg(ratio);
    if (QImage* found = cache.object(key))
        return *found;
    const QSizeF size(NoteCardFace::kWidth, NoteCardFace::kHeight);
    const QSize pixels(int(std::ceil((size.width() + 2 * *margin) * ratio)),
                       int(std::ceil((size.height() + 2 * *margin) * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished before the image is blurred
        // and replaced.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.fillPath(paperShape(QRectF(QPointF(*margin, *margin), size), square ? 0 : NoteCardFace::kCornerRadius),
                   QColor::fromRgb(rgb));
    }
    // A shadow's radius reads as twice the blur's standard deviation.
    image = gaussianBlurred(image, kept * ratio / 2);
    // Set only now: the painter above scaled by the ratio itself, and a ratio already on the image
    // would have been applied twice.
    image.setDevicePixelRatio(ratio);
    // The cache owns a copy on the heap and may delete it on a later insert; the caller gets its
    // own implicitly shared image, which outlives that.
    cache.insert(key, new QImage(image));
    return image;
}

/// The height one preview row takes, at scale 1.
struct RowLayout {
    QStringList lines;
    qreal height = 0;
};

// Breaks one row's text and works out its height. The offsets here, 2 above a heading, 2 above a
// dot and 1.2 above a box, are repeated in paintPreview() and must change together with it, or
// rows overlap or drift apart.
RowLayout layoutRow(const NoteCardLine& line)
{
    using K = NoteCardLine::Kind;
    RowLayout row;
    switch (line.kind) {
    case K::heading:
        row.lines = NoteCardLineWrap::lines(line.text, 1, kHeadingSize, NoteCardFace::kContentWidth, QFont::DemiBold);
        row.height = 2 + NoteCardLineWrap::lineHeight(kHeadingSize, QFont::DemiBold);
        break;
    case K::paragraph:
        row.lines = NoteCardLineWrap::lines(line.text, 3, kBodySize, NoteCardFace::kContentWidth);
        row.height = row.lines.size() * NoteCardLineWrap::lineHeight(kBodySize);
        break;
    case K::bullet:
    case K::task: {
        const qreal marker = line.kind == K::bullet ? kDotSide : kBoxSide;
        const qreal markerTop = line.kind == K::bullet ? 2 : 1.2;
        // The marker and its gap come off the text width: a task has 111 - 3.5 - 2.5 = 105 points,
        // a bullet 106.7.
        row.lines =
            NoteCardLineWrap::lines(line.text, 2, kBodySize, NoteCardFace::kContentWidth - marker - kMarkerSpacing);
        // The row is at least as tall as the marker's lower edge, 3.8 points for a dot and 4.7 for
        // a box.
        row.height = std::max(row.lines.size() * NoteCardLineWrap::lineHeight(kBodySize), markerTop + marker);
        break;
    }
    }
    return row;
}

// Stacks the rows downwards from the painter's origin in points at scale 1; the caller has scaled
// the painter. A row that starts inside the available height is drawn whole and cut by the edge of
// the layer.
void paintPreview(QPainter& p, const QList<NoteCardLine>& lines, ColorScheme scheme, qreal availableHeight)
{
    using K = NoteCardLine::Kind;
    const QColor body = NoteCardFace::color(NoteCardFace::Ink::paperBodyInk, scheme);
    const qreal bodyLine = NoteCardLineWrap::lineHeight(kBodySize);
    qreal y = 0;
    for (const NoteCardLine& line : lines) {
        if (y > availableHeight)
            break; // clipped anyway
        const RowLayout row = layoutRow(line);
        switch (line.kind) {
        case K::heading:
            drawText(p, row.lines.value(0), QPointF(0, y + 2), kHeadingSize, QFont::DemiBold,
                     NoteCardFace::color(NoteCardFace::Ink::paperHeadingInk, scheme));
            break;
        case K::paragraph:
            for (int i = 0; i < row.lines.size(); ++i)
                drawText(p, row.lines.at(i), QPointF(0, y + i * bodyLine), kBodySize, QFont::Normal, body);
            break;
        case K::bullet:
        case K::task: {
            const bool isBullet = line.kind == K::bullet;
            const qreal marker = isBullet ? kDotSide : kBoxSide;
            // Keeps the marker's pen and brush from reaching the rows after it.
            p.save();
            if (isBullet) {
                p.setPen(Qt::NoPen);
                p.setBrush(body);
                p.drawEllipse(QRectF(0, y + 2, kDotSide, kDotSide));
            } else {
                // Stroked inside its edge: the pen's centre runs a quarter point in.
                QPen pen(NoteCardFace::color(NoteCardFace::Ink::paperMutedInk, scheme), 0.5);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                // The box is 3 points wide and starts at 0.25, so the half-point stroke covers
                // exactly 0 to 3.5. The corner radius shrinks by the same quarter point.
                const QRectF box(0.25, y + 1.2 + 0.25, kBoxSide - 0.5, kBoxSide - 0.5);
                p.drawPath(continuousRoundedRect(box, 0.8 - 0.25));
            }
            p.restore();
            const qreal textX = marker + kMarkerSpacing;
            for (int i = 0; i < row.lines.size(); ++i)
                drawText(p, row.lines.at(i), QPointF(textX, y + i * bodyLine), kBodySize, QFont::Normal, body);
            break;
        }
        }
        y += row.height + kRowSpacing;
    }
}

// Places title, subtitle and preview from top to bottom, with y carrying the lower edge of what
// has been drawn. A second title line or a subtitle therefore leaves the preview less room.
void paintNote(QPainter& p, const NoteCardFace& face, ColorScheme scheme)
{
    const qreal s = face.scale;
    const qreal left = 10 * s;
    qreal y = 13 * s;
    const QColor ink = NoteCardFace::color(NoteCardFace::Ink::paperInk, scheme);
    for (const QString& line : face.titleLines()) {
        drawText(p, line, QPointF(left, y), 12 * s, QFont::Normal, ink);
        y += NoteCardLineWrap::lineHeight(12) * s;
    }
    const QString subtitle = face.subtitleLine();
    if (!subtitle.isEmpty()) {
        y += 3 * s;
        drawText(p, subtitle, QPointF(left, y), 6.5 * s, QFont::Normal,
                 NoteCardFace::color(NoteCardFace::Ink::paperMutedInk, scheme));
        y += NoteCardLineWrap::lineHeight(6.5) * s;
    }
    y += 9 * s;
    // The preview ends 12 points above the paper's lower edge, at 165 points for scale 1.
    const qreal bottom = (NoteCardFace::kHeight - 12) * s;
    const QRectF area(left, y, NoteCardFace::kContentWidth * s, bottom - y);
    if (area.height() <= 0 || face.lines.isEmpty())
        return;

    // The preview is drawn into a layer of its own, clipped to the area and
    // faded out over its lower 45 %.
    const qreal ratio = std::max<qreal>(1, paintTargetScale(p) * std::hypot(p.transform().m11(), p.transform().m12()));
    QImage layer(QSize(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        lp.scale(ratio, ratio);
        lp.save();
        // Only the rows are drawn in scale 1 points. The fade below is laid out in the area's own,
        // already scaled units, so this scale has to be undone first.
        lp.scale(s, s);
        paintPreview(lp, face.lines, scheme, area.height() / s);
        lp.restore();
        QLinearGradient fade(0, 0, 0, area.height());
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(0.55, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        // DestinationIn multiplies what the layer holds by the alpha of the gradient, whose colour
        // has no effect. Rows keep full strength down to 55 % of the height, are at half strength
        // at 77.5 % and vanish at the end. Used directly on the card's painter, it would fade the
        // paper as well.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.fillRect(QRectF(0, 0, area.width(), area.height()), fade);
    }
    // With the ratio set, the layer covers its area in points rather than one point per pixel.
    layer.setDevicePixelRatio(ratio);
    p.drawImage(area.topLeft(), layer);
}

// Centres the symbol, the label and, when there is one, the file name as a single block. The total
// must add up the same heights and gaps by which y later advances, or the block sits off centre.
void paintCopied(QPainter& p, const NoteCardFace& face, ColorScheme scheme)
{
    const qreal s = face.scale;
    const QColor ink = NoteCardFace::color(NoteCardFace::Ink::paperInk, scheme);
    const qreal symbolSide = 22 * s;
    const qreal labelHeight = NoteCardLineWrap::lineHeight(14 * s, QFont::DemiBold);
    const qreal nameHeight = face.copiedFilename ? NoteCardLineWrap::lineHeight(10 * s, QFont::Medium) : 0;
    const qreal spacing = 7 * s;
    const qreal total = symbolSide + spacing + labelHeight + (face.copiedFilename ? spacing + nameHeight : 0);
    const QSizeF size = face.size();
    qreal y = (size.height() - total) / 2;
    SymbolIcons::paint(p, QRectF((size.width() - symbolSide) / 2, y, symbolSide, symbolSide),
                       QStringLiteral("doc.on.clipboard.fill"), ink);
    y += symbolSide + spacing;
    const QString copied = QObject::tr("Copied");
    drawText(p, copied, QPointF((size.width() - NoteCardLineWrap::width(copied, 14 * s, QFont::DemiBold)) / 2, y),
             14 * s, QFont::DemiBold, ink);
    y += labelHeight + spacing;
    if (face.copiedFilename) {
        // One line, shortened in its middle to the face less 10 points a side.
        const qreal available = size.width() - 20 * s;
        const QFont reference = NoteCardLineWrap::font(QFont::Medium);
        // Turns the available width into reference units. At scale 1 that is 111 x 10 = 1110, at
        // scale 2 it is 222 x 5 = 1110, so the name is shortened alike at every scale.
        const qreal factor = NoteCardLineWrap::kReferenceSize / (10 * s);
        const QString name =
            QFontMetricsF(reference).elidedText(*face.copiedFilename, Qt::ElideMiddle, available * factor);
        QColor faded = ink;
        faded.setAlphaF(ink.alphaF() * 0.65f);
        drawText(p, name, QPointF((size.width() - NoteCardLineWrap::width(name, 10 * s, QFont::Medium)) / 2, y), 10 * s,
                 QFont::Medium, faded);
    }
}

} // namespace

// Apart from the fill and the main ink, the colours are translucent black or white and take their
// final tone from the paper under them.
QColor NoteCardFace::color(Ink ink, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    auto black = [](float alpha) { return QColor::fromRgbF(0, 0, 0, alpha); };
    auto white = [](float alpha) { return QColor::fromRgbF(1, 1, 1, alpha); };
    switch (ink) {
    case Ink::paperFill: return dark ? QColor(28, 29, 31) : QColor(Qt::white);
    case Ink::paperInk: return dark ? white(1) : black(1);
    case Ink::paperMutedInk: return dark ? white(0.75f) : black(0.75f); // 4.5:1 on the paper as drawn, small
    case Ink::paperBodyInk: return dark ? white(0.72f) : black(0.7f);
    case Ink::paperHeadingInk: return dark ? white(0.9f) : black(0.85f);
    case Ink::paperHairline: return dark ? white(0.12f) : black(0.08f);
    }
    return {};
}

// Leaves the face's scale out on purpose: with an inset of 20 the title breaks at 91 points,
// whether the card is lifted or at rest.
QStringList NoteCardFace::titleLines() const
{
    return NoteCardLineWrap::lines(title, 2, 12, kContentWidth - titleTrailingInset);
}

// A subtitle too long for one line comes back shortened with an ellipsis. The empty result tells
// paintNote() to leave out the line and the gap above it.
QString NoteCardFace::subtitleLine() const
{
    if (!subtitle || subtitle->isEmpty())
        return {};
    return NoteCardLineWrap::lines(*subtitle, 1, 6.5, kContentWidth).value(0);
}

// Paints from back to front, since the paper has to cover the part of the shadow that lies under
// it. The outer save and restore give the caller back its hints, pen and brush.
void NoteCardFace::paint(QPainter& painter, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF paper(QPointF(0, 0), size());
    const qreal radius = squareCorners ? 0 : kCornerRadius * scale;
    // A face with the default transparent shadow colour skips the blur altogether.
    if (shadowColor.alpha() > 0 && shadowRadius > 0) {
        const qreal ratio = std::max<qreal>(1, paintTargetScale(painter));
        qreal margin = 0;
        const QImage shadow = shadowImage(shadowRadius, squareCorners, shadowColor.rgb(), ratio, &margin);
        painter.save();
        // The cached picture is opaque, so the colour's alpha comes in here, multiplied with any
        // opacity the caller has set. A shadow that fades in or out can reuse one picture.
        painter.setOpacity(painter.opacity() * shadowColor.alphaF());
        // Moving before scaling keeps shadowY in the caller's points, while the blur grows with
        // the card.
        painter.translate(0, shadowY);
        painter.scale(scale, scale);
        // The negative margin puts the silhouette itself, not the blur around it, at the paper's
        // corner.
        painter.drawImage(QPointF(-margin, -margin), shadow);
        painter.restore();
    }
    const QPainterPath shape = paperShape(paper, radius);
    painter.fillPath(shape, color(Ink::paperFill, scheme));
    if (!squareCorners) {
        // A 1-point line inside the paper's edge.
        painter.setPen(QPen(color(Ink::paperHairline, scheme), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a point in on each side keeps the stroke within the paper, and the radius drops
        // from 9 to 8.5 at scale 1 to run parallel to the edge. The line stays one point wide at
        // any scale.
        painter.drawPath(paperShape(paper.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5)));
    }
    if (isCopied)
        paintCopied(painter, *this, scheme);
    else
        paintNote(painter, *this, scheme);
    painter.restore();
}

} // namespace velm
