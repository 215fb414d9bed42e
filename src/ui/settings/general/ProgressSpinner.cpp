/*
 * Draws a faint full ring with a stronger arc on it, which a looping animation turns clockwise by
 * storing the angle and asking for a repaint.
 */
#include "ui/settings/general/ProgressSpinner.h"

#include "ui/motion/SeenAnimationGate.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velm {

ProgressSpinner::ProgressSpinner(int diameter, QWidget* parent) : WidgetBase(parent), m_turn(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    // Mouse events pass through to the widget underneath, so a spinner laid over a button does not
    // take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_rotation = value.toReal();
        update();
    });
    // It turns only while it can be seen.
    new SeenAnimationGate(*m_turn, *this);
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, 1.5));
    painter.drawEllipse(circle);
    QColor arc = palette().color(QPalette::WindowText);
    arc.setAlphaF(0.7f);
    painter.setPen(QPen(arc, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The arc covers 0.3 of the ring, 108 degrees clockwise, starting at twelve o'clock for a
    // rotation of 0 and at three o'clock for 90.
    painter.drawArc(circle, int((90 - m_rotation) * 16), -int(0.3 * 360 * 16));
}

} // namespace velm
