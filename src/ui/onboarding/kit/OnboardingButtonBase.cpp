/*
 * Turns pointer and press state into two animated amounts, hover and press, and paints the
 * subclass's face from them. Enter, leave and hide events go through setHovered(), which moves the
 * hover amount and tells listeners, while the pressed and released signals drive the press amount.
 * paintEvent() applies the press scale, and the opacity of a disabled button, before it hands the
 * face rectangle to paintContent(). Clicks, painting and the focus ring share faceMargins(), so
 * the room left for shadows does not react to the mouse.
 */
#include "ui/onboarding/kit/OnboardingButtonBase.h"

#include "ui/kit/KitFocusRing.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velm {

OnboardingButtonBase::OnboardingButtonBase(QWidget* parent)
    : ButtonBase(parent), m_hoverFade(new QVariantAnimation(this)), m_press(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not take the focus away from another widget.
    setFocusPolicy(Qt::TabFocus);
    // A keyboard user sees where the focus is, and Return presses like Space.
    KitFocusRing::attach(this);
    m_hoverFade->setDuration(kHoverFadeMs);
    m_hoverFade->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_hoverFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toReal();
        update();
    });
    m_press->setDuration(kPressMs);
    m_press->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressAmount = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
}

ColorScheme OnboardingButtonBase::scheme() const
{
    return colorSchemeOf(palette());
}

QRectF OnboardingButtonBase::faceRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(faceMargins()));
}

bool OnboardingButtonBase::hitButton(const QPoint& pos) const
{
    // The unscaled face decides, so a press close to the edge stays a hit while the face shrinks
    // under the pointer.
    return faceRect().contains(pos);
}

qreal OnboardingButtonBase::pressScale() const
{
    // Linear between 1 and kPressedScale: a press amount of 0.5 gives 1 - 0.03 * 0.5 = 0.985.
    return 1 - (1 - kPressedScale) * m_pressAmount;
}

void OnboardingButtonBase::animatePress(bool pressed)
{
    m_press->stop();
    const qreal target = pressed ? 1 : 0;
    if (ReducedMotion::shared().isOn()) {
        // Presses do not scale with reduced motion.
        m_pressAmount = 0;
        update();
        return;
    }
    // Starts from the amount shown now, so a release halfway through a press runs back from there
    // instead of jumping to the fully pressed face first.
    m_press->setStartValue(m_pressAmount);
    m_press->setEndValue(target);
    m_press->start();
}

void OnboardingButtonBase::setHovered(bool hovered)
{
    // Only a real change goes on, so a hide that follows a leave does not emit hoveredChanged a
    // second time.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // A fade still running from the last leave would overwrite the amount set below at its next
    // tick.
    m_hoverFade->stop();
    if (hovered) {
        // On at once; only leaving fades.
        m_hoverAmount = 1;
    } else if (isVisible()) {
        m_hoverFade->setStartValue(m_hoverAmount);
        m_hoverFade->setEndValue(0.0);
        m_hoverFade->start();
    } else {
        m_hoverAmount = 0;
    }
    update();
    emit hoveredChanged(hovered);
}

void OnboardingButtonBase::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void OnboardingButtonBase::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void OnboardingButtonBase::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    m_hoverFade->stop();
    // Zeroed before setHovered(): after a hide that comes from the window system, isVisible()
    // still holds and a fade is started, which then runs from 0 to 0 and shows nothing.
    m_hoverAmount = 0;
    setHovered(false);
}

bool OnboardingButtonBase::event(QEvent* event)
{
    // Once built: the face's shape is the subclass's to tell.
    if (event->type() == QEvent::Polish)
        if (KitFocusRing* ring = KitFocusRing::of(this))
            ring->setShape(faceMargins(), faceCornerRadius());
    return QAbstractButton::event(event);
}

void OnboardingButtonBase::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
}

void OnboardingButtonBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    auto paintScaled = [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF bounds = faceRect();
        const qreal scale = pressScale();
        if (scale != 1) {
            // Scales about the face's centre, so it shrinks evenly: at 0.97 a face 200 wide moves
            // in by 3 on the left and on the right.
            p.translate(bounds.center());
            p.scale(scale, scale);
            p.translate(-bounds.center());
        }
        paintContent(p, bounds);
    };
    if (isEnabled()) {
        paintScaled(painter);
        return;
    }
    // Disabled: the whole button at 0.45, as one layer (the face and its
    // label must not fade separately).
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 100 by 40 button at a ratio of 2 gets 200 by 80
    // pixels. The ratio set next lets paintScaled() keep using widget coordinates.
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is drawn onto the widget.
        QPainter p(&layer);
        paintScaled(p);
    }
    painter.setOpacity(kDisabledOpacity);
    painter.drawImage(QPointF(0, 0), layer);
}

} // namespace velm
