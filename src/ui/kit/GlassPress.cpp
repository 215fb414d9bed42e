/*
 * Turns a pressed state into a scale and a brightness that follow one animated amount.
 * setPressed() starts a spring, apply() derives both values at each step and announces them, and
 * begin() and end() use them around the owner's drawing.
 */
#include "ui/kit/GlassPress.h"

#include "ui/motion/SpringAnimation.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

GlassPress::GlassPress(QObject* parent) : QObject(parent) {}

void GlassPress::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    if (m_animation)
        m_animation->stop();
    delete m_animation;
    // Press and release differ in damping, so each gets a new spring. It starts from m_amount, so
    // a release halfway through a press carries on from there.
    m_animation = new SpringAnimation(0.25, pressed ? 0.9 : 0.55, this);
    m_animation->setHonoursReducedMotion(true);
    m_animation->setStartValue(m_amount);
    m_animation->setEndValue(pressed ? 1.0 : 0.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
    m_animation->startSpring();
    // If the animation is already stopped after its start, the end state is applied directly.
    if (m_animation->state() == QAbstractAnimation::Stopped)
        apply(pressed ? 1.0 : 0.0);
}

void GlassPress::apply(qreal amount)
{
    m_amount = amount;
    // At amount 0.5 the scale is 0.95 and the brightness 0.02.
    m_scale = 1 + (kPressedScale - 1) * amount;
    m_brightness = kPressedBrightness * amount;
    emit changed();
}

void GlassPress::begin(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    const QPointF c = rect.center();
    // Points are transformed in reverse order of these calls: centre to origin, scale, then back,
    // so the centre stays put.
    painter.translate(c);
    painter.scale(m_scale, m_scale);
    painter.translate(-c);
}

void GlassPress::end(QPainter& painter, const QPainterPath& shape) const
{
    if (m_brightness > 0) {
        // Brightness adds the same amount to every channel: white at that
        // alpha is, premultiplied, exactly that amount in each channel.
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, float(m_brightness)));
        painter.restore();
    }
    // Matches the save() in begin(), so it must run even when nothing is brightened.
    painter.restore();
}

} // namespace velm
