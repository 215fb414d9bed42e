/*
 * Draws a progress ring and a round close button. The ring keeps two values: the progress that was
 * set, which decides whether the track shows, and the shown value, which an animation moves
 * towards it and which sets the arc's length. The button tracks hovering itself and combines it
 * with the pressed state when it paints its circle.
 */
#include "ui/kit/CircularProgress.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

CircularProgress::CircularProgress(qreal width, qreal lineWidth, QWidget* parent)
    : WidgetBase(parent), m_width(width), m_lineWidth(lineWidth), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(350);
    m_animation->setEasingCurve(TimingCurves::easeOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
}

QSize CircularProgress::sizeHint() const
{
    const int side = int(std::ceil(m_width));
    return QSize(side, side);
}

void CircularProgress::setProgress(double progress)
{
    // Clamping comes before the comparison, so setting 1.5 on a full ring changes nothing and
    // starts no animation.
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress)
        return;
    m_progress = progress;
    m_animation->stop();
    // Starts from what is on screen, so a change in the middle of a sweep carries on from there
    // without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(progress);
    m_animation->start();
    update();
}

void CircularProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min<qreal>({m_width, qreal(width()), qreal(height())});
    // A pen straddles its path, so the circle is inset by half a stroke: width 72 with stroke 6
    // gives a circle 66 across, starting 3 in.
    const QRectF circle(QPointF((width() - side) / 2 + m_lineWidth / 2, (height() - side) / 2 + m_lineWidth / 2),
                        QSizeF(side - m_lineWidth, side - m_lineWidth));
    // The track shows as soon as there is any progress at all.
    if (m_progress > 0) {
        QColor track = systemBlue();
        track.setAlphaF(0.3f);
        p.setPen(QPen(track, m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawEllipse(circle);
    }
    // Tests the shown value, so after a reset to 0 the arc still sweeps back although the track is
    // already gone. Angles are in sixteenths of a degree and negative is clockwise: 0.25 gives
    // -1440, a quarter turn.
    if (m_shown > 0) {
        p.setPen(QPen(systemBlue(), m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        // From the top, clockwise.
        p.drawArc(circle, 90 * 16, -int(std::round(m_shown * 360 * 16)));
    }
}

CloseButton::CloseButton(qreal diameter, QWidget* parent) : ButtonBase(parent), m_diameter(diameter)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Close"));
}

QSize CloseButton::sizeHint() const
{
    const int side = int(std::ceil(m_diameter));
    return QSize(side, side);
}

bool CloseButton::hitButton(const QPoint& pos) const
{
    // The centre is taken in floating point: a side of 28 gives 14, where the integer rectangle
    // would give 13 and shift the hit circle.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= m_diameter / 2;
}

void CloseButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void CloseButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void CloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QRectF(rect()).center() - QPointF(m_diameter / 2, m_diameter / 2),
                        QSizeF(m_diameter, m_diameter));
    // Pressed is tested first because the pointer is usually hovering as well during a press.
    if (isDown())
        p.setBrush(whiteAt(0.16));
    else if (m_hovering)
        p.setBrush(whiteAt(0.1));
    else
        p.setBrush(Qt::NoBrush);
    p.setPen(Qt::NoPen);
    p.drawEllipse(circle);
    const QColor ink = forScheme(colorSchemeOf(palette()), blackAt(0.6), whiteAt(0.7));
    // Either icon is inset by 8 on each side, which leaves 12 by 12 at a diameter of 28.
    if (!icon().isNull())
        icon().paint(&p, circle.adjusted(8, 8, -8, -8).toRect());
    else
        SymbolIcons::paint(p, circle.adjusted(8, 8, -8, -8), QStringLiteral("xmark"), ink);
}

} // namespace velm
