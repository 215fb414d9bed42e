#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingTiming.h"
#include "ui/meeting/window/MeetingGenieTransition.h"

#include <QObject>

#include <memory>

namespace velm {

class MeetingGeniePill;
class MeetingWindowController;
class MeetingWindowSurface;

/// Minimising the live meeting window while a meeting records or is
/// processed: the window folds into the recorder pill with the genie warp
/// and the pill brings it back. Both directions are prepared while the
/// pointer rests on the minimise button or the pill, and re-prepared every
/// 0.3 s so that a click finds a fresh snapshot. Where the warp cannot run
/// the window minimises or comes back the window system's way; a pill that
/// does not come up within 0.5 s leaves the window where it is.
/// Main thread only.
class MeetingWindowGenie final : public QObject {
    Q_OBJECT
public:
    static constexpr double kWindowRadius = 28;
    static constexpr double kPillRadius = 24;
    static constexpr double kDuration = 0.5;
    static constexpr double kReprimeInterval = 0.3;
    static constexpr double kPillWait = 0.5;
    static constexpr double kPollInterval = 0.016;

    struct Dependencies {
        MeetingWindowController& controller;
        MeetingGenieTransition& transition;
        MeetingGeniePill& pill;
        /// The re-prime and polling delays, and the clock the deadline reads.
        MeetingTiming timing;
    };

    explicit MeetingWindowGenie(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingWindowGenie() override;

    /// The pointer entered (true) or left the pill, or the pill went away.
    void armMeetingGenie(bool hovering);
    /// The pill asks for the meeting window back.
    void expandMeetingWindowFromPill();
    /// The minimise button's action.
    void collapseMeetingWindowIntoPill(MeetingWindowSurface* window);
    /// The pointer entered (true) or left the minimise button of `window`.
    void armMeetingGenieCollapse(bool hovering, MeetingWindowSurface* window);

    /// A meeting records or is processed and its window is out of sight.
    bool canRestoreMeetingWindowFromPill() const;
    /// A collapse waits for the pill to come up.
    bool isCollapseInProgress() const { return m_collapseInProgress; }
    bool hasPreparedCollapse() const { return m_preparedCollapse != nullptr; }
    bool hasPreparedExpand() const { return m_preparedExpand != nullptr; }

private:
    using PreparedHandle = std::shared_ptr<MeetingGenieTransition::Prepared>;

    void prepareCollapse(MeetingWindowSurface* window);
    void prepareExpand();
    void attemptCollapse(MeetingWindowSurface* window, PreparedHandle prepared, double deadline);
    void setGenieArmed(bool armed);
    void setWindowTransitioning(bool transitioning);
    bool isMeetingIdle() const;
    MeetingGenieTransition::Geometry geometry(const QRectF& pillRect, const genie::GenieShadow& shadow) const;
    std::shared_ptr<DelayScheduler::Handle> repeat(std::function<void()> tick);
    static void cancel(PreparedHandle& prepared);
    static void stop(std::shared_ptr<DelayScheduler::Handle>& timer);

    Dependencies m_deps;
    PreparedHandle m_preparedExpand;
    std::shared_ptr<DelayScheduler::Handle> m_expandArmTimer;
    PreparedHandle m_preparedCollapse;
    std::shared_ptr<DelayScheduler::Handle> m_collapseArmTimer;
    std::shared_ptr<DelayScheduler::Handle> m_collapseAttempt;
    bool m_collapseInProgress = false;
};

} // namespace velm
