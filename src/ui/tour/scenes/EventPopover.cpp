/*
 * Works out and draws a popover that turns into a calendar card. For a progress value, the
 * hand-off step blends positions, sizes and opacities between the popover's rectangle and the
 * card's measured lines; painting then draws that result without knowing the progress itself. The
 * surface, the details and the two text lines follow separate schedules, so the details go first
 * while title and names travel all the way.
 */
#include "ui/tour/scenes/EventPopover.h"

#include "ui/tour/scenes/FrameBlur.h"
#include "ui/tour/scenes/TourSceneInk.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace velm {

// Traces the outline clockwise from the top left corner. The top arrowRoom points of the rectangle
// belong to the arrow, and the body fills the rest. The arrow's half width shrinks along with its
// height: a width of 20 and a room of 9 give 10 at height 9, 5 at height 4.5 and a flat edge at 0.
// Without any room the half width is 0, which also avoids dividing by zero.
QPainterPath EventPopoverShape::path(const QRectF& r) const
{
    const QRectF body(r.left(), r.top() + arrowRoom, r.width(), r.height() - arrowRoom);
    const qreal h = arrowRoom > 0 ? arrowWidth * 0.5 * (arrowHeight / arrowRoom) : 0;
    const qreal tipY = body.top() - arrowHeight;
    const qreal c = corner;
    QPainterPath path;
    path.moveTo(body.left() + c, body.top());
    path.lineTo(arrowX - h, body.top());
    // The control points lie level with the ends of each curve, so the arrow leaves the edge
    // smoothly and has a rounded tip.
    path.cubicTo(QPointF(arrowX - 0.5 * h, body.top()), QPointF(arrowX - 0.45 * h, tipY), QPointF(arrowX, tipY));
    path.cubicTo(QPointF(arrowX + 0.45 * h, tipY), QPointF(arrowX + 0.5 * h, body.top()),
                 QPointF(arrowX + h, body.top()));
    path.lineTo(body.right() - c, body.top());
    path.arcTo(QRectF(body.right() - 2 * c, body.top(), 2 * c, 2 * c), 90, -90);
    path.lineTo(body.right(), body.bottom() - c);
    path.arcTo(QRectF(body.right() - 2 * c, body.bottom() - 2 * c, 2 * c, 2 * c), 0, -90);
    path.lineTo(body.left() + c, body.bottom());
    path.arcTo(QRectF(body.left(), body.bottom() - 2 * c, 2 * c, 2 * c), 270, -90);
    path.lineTo(body.left(), body.top() + c);
    path.arcTo(QRectF(body.left(), body.top(), 2 * c, 2 * c), 180, -90);
    path.closeSubpath();
    return path;
}

// Expects p from 0, the popover at r, to 1, the card in place, with targets in the same
// coordinates as r. Gives nothing until every target line is known, which makes the dereferences
// below valid.
std::optional<EventPopoverHandOff> EventPopoverHandOff::at(qreal p, const QRectF& r,
                                                           const MeetingCalendarDetailsLines& targets)
{
    if (!targets.hasAll())
        return std::nullopt;
    const QRectF k = *targets.card;
    const QPointF t1 = targets.title->topLeft();
    const QPointF t2 = targets.names->topLeft();
    const QPointF q1(r.left() + 13, r.top() + 11);
    const QPointF q2(r.left() + 13, r.top() + 94);
    EventPopoverHandOff handOff;
    handOff.progress = p;
    handOff.title = q1 + (t1 - q1) * p;
    handOff.names = q2 + (t2 - q2) * p;
    handOff.card = QRectF(r.topLeft() + (k.topLeft() - r.topLeft()) * p,
                          QSizeF(r.width() + (k.width() - r.width()) * p, r.height() + (k.height() - r.height()) * p));
    // The details are half gone at p = 0.225 and fully gone at 0.45. The surface stays solid until
    // 0.7 and is at half strength at 0.85, and the arrow is flat from one third on.
    handOff.detailsOpacity = std::max<qreal>(0, 1 - p / 0.45);
    handOff.surfaceFade = std::clamp<qreal>((1 - p) / 0.3, 0, 1);
    handOff.arrowHeight = 9 * std::max<qreal>(0, 1 - 3 * p);
    // Both lines are drawn in a 13-point font, so the scale carries the size: the title goes from
    // 15 points to 13, the names from 12 to 13.
    handOff.titleScale = (15 - 2 * p) / 13;
    handOff.titleOpacity = 1 - 0.1 * p;
    handOff.namesScale = (12 + p) / 13;
    handOff.namesOpacity = 1 - 0.2 * p;
    return handOff;
}

namespace EventPopover {

namespace {

QColor solidFill(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(0x2E, 0x2F, 0x33) : QColor(0xF2, 0xF2, 0xF4);
}

QColor tint(ColorScheme scheme, qreal dark, qreal light)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, float(dark))
                                       : QColor::fromRgbF(0, 0, 0, float(light));
}

/// The soft shadow under the solid fill: the outline filled in black,
/// blurred, drawn 6 points lower.
void paintShadow(QPainter& painter, const QPainterPath& outline, qreal opacity)
{
    if (opacity <= 0)
        return;
    // Drawn at half the resolution: a soft shadow loses nothing by it.
    const qreal dpr = painter.device()->devicePixelRatioF() / 2;
    // Leaves transparent room around the outline for the blur to spread into; without it the
    // shadow would be cut off at the image's edge.
    const qreal margin = 20;
    const QRectF bounds = outline.boundingRect().adjusted(-margin, -margin, margin, margin);
    QImage image((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter shadow(&image);
        shadow.setRenderHint(QPainter::Antialiasing);
        shadow.scale(dpr, dpr);
        shadow.translate(-bounds.topLeft());
        shadow.fillPath(outline, QColor::fromRgbF(0, 0, 0, float(0.3 * opacity)));
    }
    // The radius is 4 points turned into image pixels: a screen ratio of 2 is halved to 1 and
    // gives 4. It is kept at 1 or more for low ratios.
    const int radius = std::max(1, qRound(4 * dpr));
    image.setDevicePixelRatio(1);
    for (int pass = 0; pass < 2; ++pass) {
        FrameBlur::horizontal(image, radius);
        FrameBlur::vertical(image, radius);
    }
    painter.drawImage(QRectF(bounds.topLeft() + QPointF(0, 6), bounds.size()), image);
}

} // namespace

// Draws back to front: surface, details, then the two moving lines, which therefore stay visible
// above the fading parts.
void paint(QPainter& painter, const EventPopoverHandOff& h, const EventPopoverText& text, ColorScheme scheme)
{
    using namespace TourSceneInk;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF c = h.card;

    // The surface stands in an outline 9 points taller, so the arrow is on top of C.
    EventPopoverShape shape;
    shape.arrowHeight = h.arrowHeight;
    // The path is built at the origin and moved afterwards, so the arrow's x position counts from
    // the card's left edge and travels with the card.
    const QPainterPath outline = shape.path(QRectF(0, 0, c.width(), c.height() + 9)).translated(c.left(), c.top() - 9);
    // This faint tint does not depend on surfaceFade, so it remains once the solid fill above it
    // has faded out.
    painter.fillPath(outline, tint(scheme, 0.05, 0.03));
    paintShadow(painter, outline, h.surfaceFade);
    QColor solid = solidFill(scheme);
    solid.setAlphaF(float(h.surfaceFade));
    painter.fillPath(outline, solid);
    QPen stroke(primary(scheme, (scheme == ColorScheme::dark ? 0.18 : 0.12) * h.surfaceFade / 0.85), 0.5);
    stroke.setCapStyle(Qt::FlatCap);
    stroke.setJoinStyle(Qt::MiterJoin);
    stroke.setMiterLimit(10);
    painter.strokePath(outline, stroke);

    // The details, fading out first.
    if (h.detailsOpacity > 0) {
        painter.save();
        painter.setOpacity(h.detailsOpacity);
        painter.translate(c.topLeft());
        const QFont small = font(12);
        const QFontMetricsF metrics(small, painter.device());
        painter.setFont(small);
        painter.setPen(secondary(scheme));
        painter.drawText(QPointF(13, 33 + metrics.ascent()), QStringLiteral("Zoom"));
        painter.fillRect(QRectF(0, 56, c.width(), 0.5), primary(scheme, 0.12 / 0.85));
        // The desktop's font may run wider than the line has room for: the
        // line then steps down in size rather than lose its end time.
        QFont timeFont = small;
        qreal size = 12;
        // On a card 260 wide the line may take 240. The size drops by half a point until it fits
        // or reaches 9, where it is drawn even if still too long.
        while (size > 9 &&
               QFontMetricsF(timeFont, painter.device()).horizontalAdvance(text.timeLine) > c.width() - 20) {
            size -= 0.5;
            timeFont = font(size);
        }
        painter.setFont(timeFont);
        painter.setPen(primary(scheme));
        // Uses the ascent of the 12-point font even after shrinking, so the baseline stays in the
        // same place.
        painter.drawText(QPointF(13, 64 + metrics.ascent()), text.timeLine);
        painter.fillRect(QRectF(0, 86, c.width(), 0.5), primary(scheme, 0.12 / 0.85));
        const qreal footerHeight = std::max<qreal>(0, c.height() - 86.5);
        if (footerHeight > 0) {
            QPainterPath footer;
            // The radius never exceeds the footer's height, so the corner arcs cannot rise above
            // its top edge while the card is short.
            const qreal radius = std::min<qreal>(10, footerHeight);
            footer.moveTo(0, 86.5);
            footer.lineTo(c.width(), 86.5);
            footer.lineTo(c.width(), 86.5 + footerHeight - radius);
            footer.arcTo(QRectF(c.width() - 2 * radius, 86.5 + footerHeight - 2 * radius, 2 * radius, 2 * radius), 0,
                         -90);
            footer.lineTo(radius, 86.5 + footerHeight);
            footer.arcTo(QRectF(0, 86.5 + footerHeight - 2 * radius, 2 * radius, 2 * radius), 270, -90);
            footer.closeSubpath();
            painter.fillPath(footer, tint(scheme, 0.06, 0.04));
        }
        painter.restore();
    }

    // The flying lines, drawn at 13 points and scaled to their current size.
    auto flyingLine = [&painter](const QString& line, const QFont& lineFont, QPointF at, qreal scale,
                                 const QColor& color) {
        painter.save();
        // Moving before scaling keeps the line's top left corner exactly at the given point; the
        // other order would scale the position too.
        painter.translate(at);
        painter.scale(scale, scale);
        painter.setFont(lineFont);
        painter.setPen(color);
        // Text is placed by its baseline, so the ascent moves it down until its top sits on the
        // origin.
        painter.drawText(QPointF(0, QFontMetricsF(lineFont, painter.device()).ascent()), line);
        painter.restore();
    };
    flyingLine(text.title, font(13, QFont::DemiBold), h.title, h.titleScale, primary(scheme, h.titleOpacity));
    flyingLine(text.names, font(13), h.names, h.namesScale, primary(scheme, h.namesOpacity));
    painter.restore();
}

} // namespace EventPopover

} // namespace velm
