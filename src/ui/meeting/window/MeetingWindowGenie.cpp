/*
 * Animates the meeting window into the recorder pill and back while a meeting is under way.
 * Hovering arms a direction: the animation is prepared ahead and refreshed on a repeating timer,
 * and the later collapse or expand takes that preparation over. A collapse first polls until the
 * pill is ready or a deadline passes; an expand needs it ready at once. Where the animation can't
 * run, the window is minimised or shown without it, except that a pill that never gets ready
 * leaves the window as it is. The controller owns the window and its flags, so both are read from
 * there afresh.
 */
#include "ui/meeting/window/MeetingWindowGenie.h"

#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingGeniePill.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meeting/window/MeetingWindowSurface.h"
#include "util/Logger.h"

#include <QPointer>

namespace velm {

namespace {

/// A repeating tick on a one-shot scheduler: each run schedules the next,
/// and cancelling the handle stops the chain.
class RepeatingHandle final : public DelayScheduler::Handle {
public:
    void cancel() override
    {
        // Both steps count: the flag ends the chain when the cancel comes from inside a tick, and
        // cancelling `current` drops a run still waiting.
        cancelled = true;
        if (current)
            current->cancel();
    }
    bool cancelled = false;
    std::shared_ptr<DelayScheduler::Handle> current;
};

} // namespace

MeetingWindowGenie::MeetingWindowGenie(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

MeetingWindowGenie::~MeetingWindowGenie()
{
    // The repeating timers call through a plain `this`, so they must be stopped before the members
    // go.
    stop(m_expandArmTimer);
    stop(m_collapseArmTimer);
    stop(m_collapseAttempt);
    cancel(m_preparedExpand);
    cancel(m_preparedCollapse);
}

void MeetingWindowGenie::cancel(PreparedHandle& prepared)
{
    if (prepared)
        prepared->cancel();
    prepared.reset();
}

void MeetingWindowGenie::stop(std::shared_ptr<DelayScheduler::Handle>& timer)
{
    if (timer)
        timer->cancel();
    timer.reset();
}

// The first tick comes one kReprimeInterval after the call, so the arm methods prepare once
// themselves before calling this.
std::shared_ptr<DelayScheduler::Handle> MeetingWindowGenie::repeat(std::function<void()> tick)
{
    auto handle = std::make_shared<RepeatingHandle>();
    auto schedule = std::make_shared<std::function<void()>>();
    // The chain holds the handle weakly: the caller's pointer keeps it going, and dropping that
    // pointer ends it as a cancel does.
    std::weak_ptr<RepeatingHandle> weak = handle;
    *schedule = [this, weak, tick = std::move(tick), schedule] {
        auto alive = weak.lock();
        if (!alive || alive->cancelled)
            return;
        alive->current = m_deps.timing.scheduler.schedule(kReprimeInterval, [weak, tick, schedule] {
            auto running = weak.lock();
            if (!running || running->cancelled)
                return;
            // A tick may cancel its own handle; the call after it checks the flag again and then
            // schedules nothing.
            tick();
            (*schedule)();
        });
    };
    (*schedule)();
    return handle;
}

bool MeetingWindowGenie::isMeetingIdle() const
{
    return m_deps.controller.sessionState() == MeetingLiveSource::State::idle;
}

void MeetingWindowGenie::setGenieArmed(bool armed)
{
    // Before the first show there is no view model, and the flag is simply not set.
    if (auto* model = m_deps.controller.viewModel())
        model->setGenieArmed(armed);
}

void MeetingWindowGenie::setWindowTransitioning(bool transitioning)
{
    if (auto* model = m_deps.controller.viewModel())
        model->setWindowTransitioning(transitioning);
}

MeetingGenieTransition::Geometry MeetingWindowGenie::geometry(const QRectF& pillRect,
                                                              const genie::GenieShadow& shadow) const
{
    return {pillRect, kWindowRadius, kPillRadius, kDuration, shadow};
}

bool MeetingWindowGenie::canRestoreMeetingWindowFromPill() const
{
    return !isMeetingIdle() && m_deps.controller.window() && !m_deps.controller.isWindowVisible();
}

void MeetingWindowGenie::armMeetingGenieCollapse(bool hovering, MeetingWindowSurface* window)
{
    // Stopped on each call, so repeated hover events never leave two timers running.
    stop(m_collapseArmTimer);
    if (window && hovering && !isMeetingIdle() && window == m_deps.controller.window()) {
        setGenieArmed(true);
        prepareCollapse(window);
        QPointer self(this);
        m_collapseArmTimer = repeat([self, window] {
            // An ended meeting's window is deleted once closed: only the one shown now is used.
            if (self && window == self->m_deps.controller.window())
                self->prepareCollapse(window);
        });
        return;
    }
    cancel(m_preparedCollapse);
    setGenieArmed(false);
}

void MeetingWindowGenie::prepareCollapse(MeetingWindowSurface* window)
{
    if (!window || m_deps.transition.isRunning() || !m_deps.pill.isReady())
        return;
    const QRectF pillRect = m_deps.pill.anchorRect();
    if (m_preparedCollapse) {
        // A preparation that can be refreshed is kept; one that refuses is cancelled and made anew
        // below.
        if (m_preparedCollapse->reprime(window->widget(), pillRect))
            return;
        cancel(m_preparedCollapse);
    }
    // Chosen when the preparation is made. A refresh passes only the widget and the pill's place,
    // and attemptCollapse chooses again by the focus at that moment.
    const auto& shadow = window->isKeyWindow() ? genie::GenieShadow::keyWindow : genie::GenieShadow::inactiveWindow;
    m_preparedCollapse = m_deps.transition.prepareCollapse(window->widget(), geometry(pillRect, shadow));
}

void MeetingWindowGenie::collapseMeetingWindowIntoPill(MeetingWindowSurface* window)
{
    // The flag covers the wait for the pill, isRunning() the animation after it; together they
    // keep a second collapse out.
    if (!window || m_collapseInProgress || m_deps.transition.isRunning())
        return;
    if (isMeetingIdle() || !m_deps.controller.window() || window != m_deps.controller.window()) {
        // No meeting to keep an eye on: the window system's own minimise.
        window->miniaturize();
        return;
    }
    // Taken out of the member first: the disarming call that follows cancels whatever
    // m_preparedCollapse still holds.
    PreparedHandle prepared = std::exchange(m_preparedCollapse, nullptr);
    armMeetingGenieCollapse(false, window);
    m_deps.pill.bringForward();
    m_collapseInProgress = true;
    // A fixed point in time handed from poll to poll, so polling again never lengthens the wait.
    const double deadline = m_deps.timing.now() + kPillWait;
    QPointer self(this);
    m_collapseAttempt = m_deps.timing.scheduler.schedule(0, [self, window, prepared, deadline] {
        if (self)
            self->attemptCollapse(window, prepared, deadline);
    });
}

void MeetingWindowGenie::attemptCollapse(MeetingWindowSurface* window, PreparedHandle prepared, double deadline)
{
    m_collapseAttempt.reset();
    // The window may have been closed and deleted during the wait, so its pointer is compared with
    // the current one before it is used.
    if (isMeetingIdle() || m_deps.controller.window() != window) {
        m_collapseInProgress = false;
        cancel(prepared);
        return;
    }
    if (m_deps.pill.isReady()) {
        const QRectF pillRect = m_deps.pill.anchorRect();
        m_collapseInProgress = false;
        const auto& shadow = window->isKeyWindow() ? genie::GenieShadow::keyWindow : genie::GenieShadow::inactiveWindow;
        QPointer self(this);
        MeetingGenieTransition::Run run{geometry(pillRect, shadow), prepared,
                                        [self] {
                                            // The window has all but landed in the pill.
                                            if (!self)
                                                return;
                                            // Until this runs the window still counts as visible,
                                            // so canRestoreMeetingWindowFromPill() refuses an
                                            // expand during the collapse.
                                            self->m_deps.controller.clearWindowFlags();
                                            self->m_deps.pill.pulseEntrance();
                                        },
                                        [self] {
                                            if (!self)
                                                return;
                                            self->setWindowTransitioning(false);
                                            self->setGenieArmed(false);
                                        }};
        if (m_deps.transition.collapse(window->widget(), std::move(run))) {
            setWindowTransitioning(true);
            // The focus is handed on as the animation starts, not when the window has landed.
            if (m_deps.controller.isApplicationActive())
                m_deps.controller.restoreFocusAfterCollapse();
            return;
        }
        // The run was given a copy of the handle, so it can still be cancelled here.
        cancel(prepared);
        logErrorMessage(QStringLiteral("[MeetingGenie] Collapse unavailable; using native minimize"));
        window->miniaturize();
        return;
    }
    // Tested after readiness: a pill that is ready at the last poll still gets its collapse, even
    // past the deadline.
    if (m_deps.timing.now() >= deadline) {
        m_collapseInProgress = false;
        cancel(prepared);
        logErrorMessage(QStringLiteral("[MeetingGenie] Mini recorder did not become ready; leaving meeting visible"));
        return;
    }
    QPointer self(this);
    m_collapseAttempt = m_deps.timing.scheduler.schedule(kPollInterval, [self, window, prepared, deadline] {
        if (self)
            self->attemptCollapse(window, prepared, deadline);
    });
}

void MeetingWindowGenie::armMeetingGenie(bool hovering)
{
    stop(m_expandArmTimer);
    if (hovering && canRestoreMeetingWindowFromPill()) {
        setGenieArmed(true);
        prepareExpand();
        QPointer self(this);
        m_expandArmTimer = repeat([self] {
            if (self)
                self->prepareExpand();
        });
        return;
    }
    cancel(m_preparedExpand);
    setGenieArmed(false);
}

void MeetingWindowGenie::prepareExpand()
{
    MeetingWindowSurface* window = m_deps.controller.window();
    if (m_deps.transition.isRunning() || !window || !m_deps.pill.isReady())
        return;
    const QRectF pillRect = m_deps.pill.anchorRect();
    if (m_preparedExpand) {
        if (m_preparedExpand->reprime(window->widget(), pillRect))
            return;
        cancel(m_preparedExpand);
    }
    // Always the focused window's shadow, as expanding activates the window.
    m_preparedExpand =
        m_deps.transition.prepareExpand(window->widget(), geometry(pillRect, genie::GenieShadow::keyWindow));
}

void MeetingWindowGenie::expandMeetingWindowFromPill()
{
    MeetingWindowController& controller = m_deps.controller;
    // Must come before the window is activated; afterwards this application would be in front, and
    // the controller does not remember its own process.
    controller.rememberFrontmostApplication();
    PreparedHandle prepared = std::exchange(m_preparedExpand, nullptr);
    stop(m_expandArmTimer);
    MeetingWindowSurface* window = controller.window();
    // Also taken when the meeting is idle or the window already shows. Passing false shows the
    // window without starting a meeting.
    if (!canRestoreMeetingWindowFromPill() || !window) {
        cancel(prepared);
        setGenieArmed(false);
        controller.showMeetingWindow(false);
        if (controller.window())
            controller.window()->activate();
        return;
    }
    // A natively minimised window is restored by the window system; one hidden by the collapse is
    // presented again.
    const auto fallBack = [&] {
        setGenieArmed(false);
        if (window->isMiniaturized())
            window->deminiaturize();
        else
            controller.showMeetingWindow(false);
    };
    if (!m_deps.pill.isReady()) {
        cancel(prepared);
        fallBack();
        return;
    }
    const QRectF pillRect = m_deps.pill.anchorRect();
    // Set before the animation starts, so another call during it finds nothing to restore and
    // takes the plain path above.
    controller.setWindowVisible(true);
    QPointer self(this);
    // The empty third field is the landing callback, which only a collapse uses.
    MeetingGenieTransition::Run run{geometry(pillRect, genie::GenieShadow::keyWindow), prepared, {}, [self] {
                                        if (!self)
                                            return;
                                        self->setWindowTransitioning(false);
                                        self->setGenieArmed(false);
                                    }};
    if (m_deps.transition.expand(window->widget(), std::move(run))) {
        window->activate();
        setWindowTransitioning(true);
        return;
    }
    fallBack();
}

} // namespace velm
