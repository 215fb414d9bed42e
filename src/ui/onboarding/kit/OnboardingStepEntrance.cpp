/*
 * Brings a widget in with a delayed slide and fade. A graphics effect draws the widget in a pose
 * between start and rest, while the entrance object, a child of that widget, drives the effect's
 * progress from a single animation. The run begins at construction if the widget is visible,
 * otherwise at its first show event. When it ends, the effect is removed and the widget paints
 * directly. Under reduced motion no effect is installed.
 */
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include "ui/kit/TimingCurves.h"
#include "ui/motion/EndWhenHidden.h"
#include "ui/motion/ReducedMotion.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velm {

OnboardingPoseEffect::OnboardingPoseEffect(OnboardingPose from, OnboardingPose to, QObject* parent)
    : QGraphicsEffect(parent), m_from(from), m_to(to)
{
}

void OnboardingPoseEffect::setProgress(qreal progress)
{
    m_progress = progress;
    // The bounding rectangle depends on the pose, so progress is stored first and the cached
    // rectangle is refreshed before repainting.
    updateBoundingRect();
    update();
}

OnboardingPose OnboardingPoseEffect::pose() const
{
    return OnboardingPose::between(m_from, m_to, m_progress);
}

QRectF OnboardingPoseEffect::boundingRectFor(const QRectF& rect) const
{
    const OnboardingPose p = pose();
    const qreal spread = std::ceil(p.blur * 2);
    // Covers both the resting and the shifted place. With x = -20 and blur 3, spread is 6: the
    // left side grows by 26, the right by 6.
    return rect.adjusted(std::min<qreal>(0, p.x) - spread, std::min<qreal>(0, p.y) - spread,
                         std::max<qreal>(0, p.x) + spread, std::max<qreal>(0, p.y) + spread);
}

void OnboardingPoseEffect::draw(QPainter* painter)
{
    const OnboardingPose p = pose();
    // At progress 1 the interpolation lands exactly on the resting pose, so the source is drawn
    // without a pixmap detour.
    if (p == OnboardingPose{}) {
        drawSource(painter);
        return;
    }
    // An element still waiting for its entrance shows nothing: rendering it
    // would only cost its whole subtree every frame.
    if (p.opacity <= 0)
        return;
    QPoint offset;
    // The padding supplies the transparent room the blur spreads into; offset is the padded
    // pixmap's top left.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    QImage image = pixmap.toImage();
    image.setDevicePixelRatio(pixmap.devicePixelRatio());
    painter->save();
    p.paint(*painter, image, QPointF(offset));
    painter->restore();
}

OnboardingStepEntrance::OnboardingStepEntrance(QWidget* element, qreal shift, qreal delay, qreal duration)
    : QObject(element), m_element(element), m_shift(shift), m_delay(delay), m_duration(duration)
{
    setObjectName(QStringLiteral("OnboardingStepEntrance"));
    if (!ReducedMotion::shared().isOn()) {
        // Drawn in the starting pose from the first frame, before the start.
        m_effect = new OnboardingPoseEffect({shift, 0, 0, 0}, {}, element);
        // The widget takes ownership of the effect and deletes it when it is replaced or cleared.
        element->setGraphicsEffect(m_effect);
    }
    if (element->isVisible())
        start();
    else
        element->installEventFilter(this);
}

OnboardingStepEntrance* OnboardingStepEntrance::stepEntrance(QWidget* element, int index)
{
    return new OnboardingStepEntrance(element, kShift, delayFor(index), kDuration);
}

OnboardingStepEntrance* OnboardingStepEntrance::stagger(QWidget* element, int index, qreal late)
{
    const qreal scale = durationScale(element);
    // Lateness is taken off after scaling: a delay of 0.1 at scale 2 with 0.05 late leaves 0.15.
    // An element later than its delay starts at once, but its slide keeps the full duration.
    return new OnboardingStepEntrance(element, stepDirection(element) * kShift,
                                      std::max<qreal>(0, scale * delayFor(index) - late), scale * kDuration);
}

OnboardingStepEntrance* OnboardingStepEntrance::of(const QWidget* element)
{
    // Looking only at direct children keeps an entrance on a nested widget from being taken for
    // this one's.
    return element ? element->findChild<OnboardingStepEntrance*>(QStringLiteral("OnboardingStepEntrance"),
                                                                 Qt::FindDirectChildrenOnly)
                   : nullptr;
}

namespace {

qreal inheritedNumber(const QWidget* widget, const char* name)
{
    // The search starts at the widget itself, and the nearest finite number wins. Values that are
    // not numeric are skipped, and 1 is the fallback.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(name);
        bool ok = false;
        const qreal number = value.toReal(&ok);
        if (value.isValid() && ok && std::isfinite(number))
            return number;
    }
    return 1;
}

} // namespace

qreal OnboardingStepEntrance::stepDirection(const QWidget* widget)
{
    return inheritedNumber(widget, kDirectionProperty);
}

qreal OnboardingStepEntrance::durationScale(const QWidget* widget)
{
    return inheritedNumber(widget, kDurationScaleProperty);
}

OnboardingPose OnboardingStepEntrance::pose() const
{
    return m_effect ? m_effect->pose() : OnboardingPose{};
}

bool OnboardingStepEntrance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_element && event->type() == QEvent::Show && !m_started) {
        // Removed before starting, so hiding and showing the element again does not replay the
        // entrance.
        m_element->removeEventFilter(this);
        start();
    }
    return QObject::eventFilter(watched, event);
}

void OnboardingStepEntrance::start()
{
    m_started = true;
    if (!m_effect)
        return;
    // Reduced motion may have been switched on since construction. The effect then still holds the
    // element at opacity 0 and must be removed for it to appear.
    if (ReducedMotion::shared().isOn()) {
        finish();
        return;
    }
    // The delay and the slide as one animation, so one clock paces both.
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    // The animated value is elapsed time in seconds; the duration below is the same span in
    // milliseconds, at least 1.
    animation->setEndValue(m_delay + m_duration);
    animation->setDuration(std::max(1, int(std::lround((m_delay + m_duration) * 1000))));
    const QEasingCurve curve = TimingCurves::revealEaseOut();
    QPointer<OnboardingPoseEffect> effect = m_effect;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, curve, effect](const QVariant& value) {
        // With delay 0.1 and duration 0.4, a value of 0.3 gives t = 0.5. During the delay t stays
        // at 0, and the small floor avoids dividing by a zero duration.
        const qreal t = std::clamp((value.toReal() - m_delay) / std::max(m_duration, 1e-6), 0.0, 1.0);
        if (effect)
            effect->setProgress(curve.valueForProgress(t));
    });
    connect(animation, &QAbstractAnimation::finished, this, &OnboardingStepEntrance::finish);
    m_animation = animation;
    EndWhenHidden::attach(animation, m_element);
    // The animation deletes itself once stopped, which is why finish() drops the pointer to it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingStepEntrance::finish()
{
    // Arrived: the element draws plainly again.
    m_animation = nullptr;
    // If something else has since set its own effect on the element, that one is left in place.
    if (m_effect && m_element->graphicsEffect() == m_effect)
        m_element->setGraphicsEffect(nullptr); // deletes the effect
}

} // namespace velm
