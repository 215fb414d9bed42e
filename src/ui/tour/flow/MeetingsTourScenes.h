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
/// One frame clock paces all of them. The first scene it builds also lays
/// out the meeting window with the sample summary once, out of sight, so
/// the fonts and text that window needs are ready before the tour reaches
/// it. Main thread only.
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
    void warmMeetingWindow(QWidget* parent);

    Environment m_env;
    std::unique_ptr<TourFrameClock> m_frames;
    bool m_warmed = false;
};

} // namespace velm
