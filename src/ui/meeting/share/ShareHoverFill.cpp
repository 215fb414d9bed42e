/*
 * Turns pointer arrival and departure into one amount that the fill colour is mixed from,
 * announcing each step through changed().
 */
#include "ui/meeting/share/ShareHoverFill.h"

#include <QVariantAnimation>

namespace velm {

ShareHoverFill::ShareHoverFill(QObject* parent) : QObject(parent), m_fade(new QVariantAnimation(this))
{
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_amount = value.toReal();
        emit changed();
    });
}

void ShareHoverFill::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    // A fade still running would pull the amount back to 0 after the jump to 1 below.
    m_fade->stop();
    if (hovering) {
        // The darker fill shows at once.
        m_amount = 1;
        emit changed();
        return;
    }
    // Halfway through the fade the amount is 0.5, which gives a fill alpha of 0.045 + 0.025 * 0.5
    // = 0.0575.
    m_fade->setStartValue(m_amount);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

bool ShareHoverFill::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

} // namespace velm
