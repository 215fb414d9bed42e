#pragma once

#include "ui/tour/flow/MeetingsOnboardingRoot.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace velm {

class DelayScheduler;
class TourFrameClock;

/// Builds the tour's scene for each step: the drawn desktop with the
/// detected-meeting toast, the real meeting window on the sample meeting,
/// the desktop with the meeting-ended toast, and the calendar film. The
/// scenes' buttons move the tour only while their own step is on screen.
/// One frame clock paces all of them. Main thread only.
class MeetingsTourScenes {
public:
    struct Environment {
        /// Null: Qt timers.
        DelayScheduler* delays = nullptr;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<bool()> reduceMotion = [] { return false; };
    };

    explicit MeetingsTourScenes(Environment environment);
    ~MeetingsTourScenes();

    /// The factory the root calls; valid while this object lives.
    MeetingsOnboardingRoot::SceneFactory factory();
    TourFrameClock& frames() const { return *m_frames; }

private:
    QWidget* make(MeetingsOnboardingStep step, MeetingsOnboardingFlow& flow, QWidget* parent);

    Environment m_env;
    std::unique_ptr<TourFrameClock> m_frames;
};

} // namespace velm
