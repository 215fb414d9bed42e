/*
 * Paints a checkable button as a sliding switch, with an optional label on its left and an
 * optional symbol on the knob. The checked state itself belongs to QAbstractButton; its `toggled`
 * signal starts a spring that moves an on-amount between 0 and 1, from which the knob position and
 * colours are derived. Press and hover have amounts of their own, driven by fades. Mouse handling
 * starts in the base class, but once a press is accepted the release is decided here, by distance.
 */
#include "ui/kit/VelmoToggleSwitch.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/SpringAnimation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

namespace {

// Blends each channel linearly: k = 0 gives `a`, k = 1 gives `b`. Callers clamp k, because values
// outside that range could push a channel beyond the 0 to 1 that fromRgbF accepts.
QColor mix(const QColor& a, const QColor& b, qreal k)
{
    auto m = [k](float x, float y) { return x + (y - x) * float(k); };
    return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                            m(a.alphaF(), b.alphaF()));
}

constexpr qreal kLabelGap = 6;

} // namespace

VelmoToggleSwitch::VelmoToggleSwitch(QWidget* parent) : ButtonBase(parent)
{
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    KitFocusRing::attach(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reacting to `toggled` covers clicks and setChecked alike, and it fires only on a real
    // change.
    connect(this, &QAbstractButton::toggled, this, &VelmoToggleSwitch::animateOn);
}

void VelmoToggleSwitch::setSymbol(const QString& symbolName)
{
    m_symbol = symbolName;
    update();
}

ColorScheme VelmoToggleSwitch::scheme() const
{
    return colorSchemeOf(palette());
}

QSize VelmoToggleSwitch::sizeHint() const
{
    const int labelWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + int(kLabelGap);
    return QSize(int(labelWidth + kWidth + 2 * kHitSlop),
                 int(std::max<qreal>(kHeight + 2 * kHitSlop, fontMetrics().height())));
}

QRectF VelmoToggleSwitch::trackRect() const
{
    // The track sits at the right end, leaving the hit slop free beside it; extra width goes to
    // the left.
    const qreal left = width() - kHitSlop - kWidth;
    return QRectF(left, (height() - kHeight) / 2, kWidth, kHeight);
}

QRectF VelmoToggleSwitch::knobRect() const
{
    const QRectF track = trackRect();
    const qreal side = kHeight - 2 * kInset;
    const qreal knobWidth = side + 4 * m_pressAmount;
    // Anchored at its end: the extra width grows toward the centre.
    const qreal offLeft = track.left() + kInset;
    const qreal onLeft = track.right() - kInset - knobWidth;
    // The on-amount is deliberately not clamped here, unlike for the colours, so a spring that
    // overshoots carries the knob with it. At 0.5 the left edge is midway between its two end
    // positions.
    return QRectF(offLeft + (onLeft - offLeft) * m_onAmount, track.top() + kInset, knobWidth, side);
}

bool VelmoToggleSwitch::hitButton(const QPoint& pos) const
{
    // The base class asks this before it accepts a press, so the label does not react to clicks;
    // only the track and its slop do.
    return trackRect().adjusted(-kHitSlop, -kHitSlop, kHitSlop, kHitSlop).contains(pos);
}

void VelmoToggleSwitch::animateOn(bool on)
{
    if (m_onAnimation)
        m_onAnimation->stop();
    // A switch set before it shows starts in place: no one saw it move.
    if (!isVisible()) {
        m_onAmount = on ? 1 : 0;
        update();
        return;
    }
    // The stopped animation is replaced, and the new one starts from the current amount, so a
    // quick second toggle turns the knob around where it is.
    delete m_onAnimation;
    m_onAnimation = new SpringAnimation(0.3, 0.82, this);
    m_onAnimation->setHonoursReducedMotion(true);
    m_onAnimation->setStartValue(m_onAmount);
    m_onAnimation->setEndValue(on ? 1.0 : 0.0);
    connect(m_onAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_onAmount = v.toDouble();
        update();
    });
    m_onAnimation->startSpring();
    // No steps follow if the spring is already stopped, so the end state is set by hand.
    if (m_onAnimation->state() == QAbstractAnimation::Stopped) {
        m_onAmount = on ? 1 : 0;
        update();
    }
}

// The handler holds a reference to the `value` given at creation, so an animation must always be
// paired with the same member. Later calls reuse it and start from the current amount.
void VelmoToggleSwitch::fade(QVariantAnimation*& animation, qreal& value, qreal target, int ms)
{
    if (!animation) {
        animation = new QVariantAnimation(this);
        animation->setEasingCurve(TimingCurves::easeOut());
        connect(animation, &QVariantAnimation::valueChanged, this, [this, &value](const QVariant& v) {
            value = v.toDouble();
            update();
        });
    }
    animation->stop();
    animation->setDuration(ms);
    animation->setStartValue(value);
    animation->setEndValue(target);
    animation->start();
}

void VelmoToggleSwitch::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    // The base class leaves the button up for other mouse buttons and for positions that
    // `hitButton` rejects; those start no press here.
    if (!isDown())
        return;
    m_pressPosition = event->position().toPoint();
    if (!m_pressed) {
        m_pressed = true;
        fade(m_pressAnimation, m_pressAmount, 1, 100);
    }
}

void VelmoToggleSwitch::mouseMoveEvent(QMouseEvent* event)
{
    // Unlike a plain button, leaving the track does not cancel by itself:
    // only the distance at the release decides.
    if (m_pressed)
        return;
    QAbstractButton::mouseMoveEvent(event);
}

void VelmoToggleSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    fade(m_pressAnimation, m_pressAmount, 0, 150);
    const QPoint moved = event->position().toPoint() - m_pressPosition;
    setDown(false);
    // The base release handler is not run on this path, so click() does the toggling and sends the
    // signals. A move of (39, 19) still toggles; (40, 0) does not.
    if (std::abs(moved.x()) < 40 && std::abs(moved.y()) < 20)
        click();
}

void VelmoToggleSwitch::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    fade(m_hoverAnimation, m_hoverAmount, 1, 120);
}

void VelmoToggleSwitch::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    fade(m_hoverAnimation, m_hoverAmount, 0, 120);
}

void VelmoToggleSwitch::paintEvent(QPaintEvent*)
{
    const ColorScheme s = scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);

    if (!text().isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        // The two slops cancel out, so the label's area ends `kLabelGap` before the track.
        const QRectF labelRect(0, 0, trackRect().left() - kHitSlop - kLabelGap + kHitSlop, height());
        p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    }

    const QRectF track = trackRect();
    const qreal k = m_onAmount;
    const QPainterPath capsule = continuousRoundedRect(track, kHeight / 2);
    const QColor offFill = forScheme(s, blackAt(0.04), whiteAt(0.06));
    p.fillPath(capsule, mix(offFill, accentColor(), std::clamp(k, 0.0, 1.0)));

    const QColor offBorder = forScheme(s, blackAt(0.10), whiteAt(0.12));
    QColor border = offBorder;
    // The border fades out as the switch turns on: an on-amount of 0.25 keeps three quarters of
    // its alpha.
    border.setAlphaF(float(offBorder.alphaF() * (1 - std::clamp(k, 0.0, 1.0))));
    p.setPen(QPen(border, 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(continuousRoundedRect(track.adjusted(0.25, 0.25, -0.25, -0.25), kHeight / 2 - 0.25));

    // The hover wash shows only while unchecked; it goes at once on checking, even though the knob
    // is still sliding.
    if (m_hoverAmount > 0 && !isChecked()) {
        QColor wash = forScheme(s, blackAt(0.04), whiteAt(0.05));
        wash.setAlphaF(float(wash.alphaF() * m_hoverAmount));
        p.fillPath(capsule, wash);
    }

    const QRectF knob = knobRect();
    const QPainterPath knobPath = continuousRoundedRect(knob, knob.height() / 2);
    // Drawn before the knob, which then covers the shadow's middle.
    paintSoftShadow(p, knob, knob.height() / 2, 1, QPointF(0, 0.5), forScheme(s, blackAt(0.12), blackAt(0.30)));
    const QColor offKnob = forScheme(s, QColor(Qt::white), whiteAt(0.85));
    p.fillPath(knobPath, mix(offKnob, Qt::white, std::clamp(k, 0.0, 1.0)));
    p.setPen(QPen(forScheme(s, blackAt(0.06), whiteAt(0.08)), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(continuousRoundedRect(knob.adjusted(0.25, 0.25, -0.25, -0.25), knob.height() / 2 - 0.25));

    if (!m_symbol.isEmpty()) {
        // An 8-point square centred on the knob, so the symbol travels with it.
        const QRectF symbolRect(knob.center() - QPointF(4, 4), QSizeF(8, 8));
        SymbolIcons::paint(p, symbolRect, m_symbol, isChecked() ? accentColor() : QColor(Qt::gray));
    }
}

} // namespace velm
