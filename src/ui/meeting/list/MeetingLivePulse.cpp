#include "ui/meeting/list/MeetingLivePulse.h"

#include "ui/kit/TimingCurves.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/motion/SeenAnimationGate.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velm {

MeetingLivePulseRing::MeetingLivePulseRing(QWidget* parent) : WidgetBase(parent), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(MeetingLivePulse::kSize, MeetingLivePulse::kSize);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kDurationMs);
    m_animation->setLoopCount(-1);
    m_animation->setEasingCurve(TimingCurves::easeOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        // Each repaint is a flush of the whole window's backing store; the
        // ring moves less than a third of a pixel and fades by under 2 % per
        // frame at this rate. A new pulse shows at once.
        const int now = m_animation->currentLoopTime();
        if (m_paintedAtMs >= 0 && now >= m_paintedAtMs && now - m_paintedAtMs < 0.8 * 1000 / kMostFramesPerSecond)
            return;
        m_paintedAtMs = now;
        update();
    });
    // Pulses only while it can be seen: not behind another window, nor in a
    // hidden or minimised one.
    new SeenAnimationGate(*m_animation, *this);
}

bool MeetingLivePulseRing::isPulsing() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void MeetingLivePulseRing::setProgressForPreview(qreal progress)
{
    m_animation->stop();
    m_progress = progress;
    update();
}

void MeetingLivePulseRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_paintedAtMs = -1;
}

void MeetingLivePulseRing::hideEvent(QHideEvent* event)
{
    // At once; the gate resumes it once the ring can be seen again.
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->pause();
    QWidget::hideEvent(event);
}

void MeetingLivePulseRing::paintEvent(QPaintEvent*)
{
    if (m_progress < 0)
        return;
    const qreal scale = 1 + 2 * m_progress;
    const qreal opacity = 0.45 * (1 - m_progress);
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MeetingStyle::color(MeetingStyle::Color::liveAccent, colorSchemeOf(palette())));
    const qreal radius = MeetingLivePulse::kDot / 2.0 * scale;
    painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), radius, radius);
}

MeetingLivePulse::MeetingLivePulse(bool reduceMotion, QWidget* parent) : WidgetBase(parent)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!reduceMotion) {
        m_ring = new MeetingLivePulseRing(this);
        m_ring->move(0, 0);
    }
}

void MeetingLivePulse::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MeetingStyle::color(MeetingStyle::Color::liveAccent, colorSchemeOf(palette())));
    painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), kDot / 2.0, kDot / 2.0);
}

} // namespace velm
