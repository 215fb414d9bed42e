#pragma once

#include "ui/onboarding/kit/OnboardingPose.h"

#include <QAbstractAnimation>
#include <QGraphicsEffect>
#include <QObject>
#include <QPointer>

class QWidget;

namespace velm {

/// Draws a widget in an OnboardingPose: shifted sideways, blurred and
/// faded as one image. `progress` moves it from `from` to `to`.
class OnboardingPoseEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    OnboardingPoseEffect(OnboardingPose from, OnboardingPose to, QObject* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    OnboardingPose pose() const;

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    OnboardingPose m_from;
    OnboardingPose m_to;
    qreal m_progress = 0;
};

/// The arrival of one element of an onboarding page or a meetings-tour
/// step: it starts 28 points to the side, transparent, and slides into
/// place while it fades in, a little after the element before it. The
/// entrance starts when the element first shows and never replays. With
/// reduced motion the element is drawn in place from its first frame and
/// no animation is made.
class OnboardingStepEntrance : public QObject {
    Q_OBJECT
public:
    /// A page element (index 0 first): 0.28 s, after 0.05 + 0.045 × index s,
    /// always from the right.
    static OnboardingStepEntrance* stepEntrance(QWidget* element, int index);
    /// A tour element: as the page's, but from the side the step direction
    /// says and with duration and delay multiplied by the duration scale;
    /// both are read from the dynamic properties of the nearest ancestor
    /// that sets them. `late` seconds of the step already gone come off the
    /// delay, for an element made after its step began.
    static OnboardingStepEntrance* stagger(QWidget* element, int index, qreal late = 0);
    /// The entrance attached to `element`, if any.
    static OnboardingStepEntrance* of(const QWidget* element);

    /// "onboardingStepDirection" (1 forward, −1 back) and
    /// "onboardingDurationScale" up the parent chain; 1 when none sets them.
    static qreal stepDirection(const QWidget* widget);
    static qreal durationScale(const QWidget* widget);
    static constexpr const char* kDirectionProperty = "onboardingStepDirection";
    static constexpr const char* kDurationScaleProperty = "onboardingDurationScale";

    static constexpr qreal kShift = 28;
    static constexpr qreal kDuration = 0.28;
    static qreal delayFor(int index) { return 0.05 + 0.045 * index; }

    /// The element's pose now (identity once it has arrived).
    OnboardingPose pose() const;
    bool hasStarted() const { return m_started; }
    /// The running animation; null before the start, after the end and
    /// with reduced motion.
    QAbstractAnimation* animation() const { return m_animation; }
    qreal delaySeconds() const { return m_delay; }
    qreal durationSeconds() const { return m_duration; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OnboardingStepEntrance(QWidget* element, qreal shift, qreal delay, qreal duration);
    void start();
    void finish();

    QWidget* m_element;
    qreal m_shift;
    qreal m_delay;
    qreal m_duration;
    bool m_started = false;
    QPointer<OnboardingPoseEffect> m_effect;
    QPointer<QAbstractAnimation> m_animation;
};

} // namespace velm
