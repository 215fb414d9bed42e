/*
 * Builds a fresh model and window for each toast and moves them along with delayed tasks. The
 * public show functions lead to showToast(), which first clears the slot, so one model and window
 * pair is current at a time. Three task handles drive the rest: one for raising, one for the exit
 * delay, and m_autoDismissTask, which is shared by the dismiss timer, the ended toast's countdown
 * and the wait before it. dismiss() plays the exit and leaves the cleanup to tearDown() a moment
 * later. Callbacks hold QPointers and check them when they run, since the controller or the toast
 * may be gone by then.
 */
#include "ui/meetingtoasts/MeetingToastWindowController.h"

#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastTexts.h"
#include "ui/meetingtoasts/MeetingToastWindow.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <array>

namespace velm {

namespace {

/// The waits before each raise after showing: about 0.25, 1.0 and 2.5 s in.
constexpr std::array<double, 3> kRaiseDelays{0.25, 0.75, 1.5};

// Writes origin and size for the log: a 420 × 168 frame at (1500, 8) becomes {{1500, 8}, {420,
// 168}}. The inserted numbers hold no % marker, so the chained arg() calls can't disturb one
// another.
QString frameText(const QRect& frame)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

} // namespace

MeetingToastWindowController::MeetingToastWindowController(MeetingToastEnvironment environment,
                                                           ConfirmedCallSource* confirmedCalls,
                                                           CompositorStatus* compositing, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_confirmedCalls(confirmedCalls),
      m_compositing(compositing)
{
}

// The window isn't given this controller as its parent, so it has to be hidden and released here,
// along with the pending tasks.
MeetingToastWindowController::~MeetingToastWindowController()
{
    tearDown();
}

// Takes the handle by reference to empty it as well, so an empty or already cancelled task may be
// passed again.
void MeetingToastWindowController::cancel(Task& task)
{
    if (task)
        task->cancel();
    task.reset();
}

// Null is never current, not even when the slot is empty too; a plain comparison would call those
// two equal.
bool MeetingToastWindowController::isCurrent(const MeetingToastModel* model) const
{
    return model && m_model == model;
}

MeetingToastModel* MeetingToastWindowController::model() const
{
    return m_model;
}

MeetingToastWindow* MeetingToastWindowController::window() const
{
    return m_window;
}

// Stays true during the exit delay after dismiss(), because only tearDown() empties the slot.
bool MeetingToastWindowController::hasToastModel() const
{
    return m_model;
}

bool MeetingToastWindowController::isPresenting() const
{
    return m_window;
}

// `persistent` wins over the time: with 8 seconds and persistent true, no timer starts.
// m_userDismissAction is left alone, so an action set before this call belongs to the toast shown
// here; showStarted(), showStartFailed() and showEnded() clear it instead.
void MeetingToastWindowController::show(const MeetingToastState& state, double autoDismissAfterSeconds, bool persistent,
                                        std::function<void()> onJoinAndRecord, std::function<void()> onPrimary)
{
    showToast(state, persistent ? std::nullopt : std::optional<double>(autoDismissAfterSeconds),
              std::move(onJoinAndRecord), std::move(onPrimary));
}

void MeetingToastWindowController::showToast(const MeetingToastState& state, std::optional<double> autoDismissAfter,
                                             std::function<void()> onJoinAndRecord, std::function<void()> onPrimary)
{
    // Has to come first: the tasks, subscriptions and engagement live in shared members, and a
    // later teardown would cancel those of the new toast.
    tearDown();
    // Both callbacks have the same type, so a mix-up would still compile: the model takes
    // onPrimary first, the reverse of this function's parameters.
    auto* model = new MeetingToastModel(state, std::move(onPrimary), std::move(onJoinAndRecord));
    QPointer<MeetingToastWindowController> self(this);
    model->setOnClose([self] {
        if (!self)
            return;
        // The user's own close runs the caller's action once; timers and callers never do.
        const std::function<void()> action = std::exchange(self->m_userDismissAction, {});
        // The member is already empty at this point, so an action that closes the toast again
        // can't run itself a second time.
        if (action)
            action();
        // The action may have deleted the controller, hence the second check.
        if (self)
            self->dismiss();
    });
    auto* window = new MeetingToastWindow(*model, m_environment, m_compositing);
    model->setParent(window); // the views go first, then the model they read
    m_model = model;
    m_window = window;

    const QSize fitting = window->presenter().sizeHint();
    const QSize size = MeetingToastWindow::fittingSize(fitting.width(), fitting.height());
    // The available geometry leaves out task bars and docks. Without a primary screen the window
    // gets a size but no corner.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->place(screen->availableGeometry(), size);
    else
        window->resize(size);
    window->show();
    window->raise();
    // Reads m_window and m_model, so both must be set before this.
    raisePass(0);
    const QString title = primaryActionTitle(state);
    logMessage(QStringLiteral("[MeetingPrompt] ") + title + QStringLiteral(" panel ordered front: frame=") +
               frameText(window->frameGeometry()) + QStringLiteral(", visible=") +
               (window->isVisible() ? QStringLiteral("true") : QStringLiteral("false")) +
               QStringLiteral(", level=above"));

    QPointer<MeetingToastModel> revealed(model);
    // The handle isn't kept, so tearDown() can't cancel this step; the pointers here and
    // isCurrent() in reveal() stop it for a toast that was closed or replaced.
    m_environment.delays().schedule(0, [self, revealed] {
        if (self && revealed)
            self->reveal(revealed);
    });

    // Hover and menu are followed only for a toast with a timer. The ended toast passes none, and
    // must not be followed: its countdown sits in m_autoDismissTask, which engagementInput() would
    // cancel on hover.
    if (autoDismissAfter) {
        scheduleAutoDismiss(*autoDismissAfter);
        m_engagement.emplace(model->isHovering(), model->isMenuOpen());
        m_subscriptions << connect(model, &MeetingToastModel::hoveringChanged, this,
                                   &MeetingToastWindowController::engagementInput);
        m_subscriptions << connect(model, &MeetingToastModel::menuOpenChanged, this,
                                   &MeetingToastWindowController::engagementInput);
    }
}

// Turning the model visible is what lets the raises and countdown steps go on, as both stop for
// good on an invisible model, and what makes dismiss() animate rather than close at once.
void MeetingToastWindowController::reveal(MeetingToastModel* model)
{
    if (!isCurrent(model))
        return;
    model->setVisible(true);
    logMessage(QStringLiteral("[MeetingPrompt] ") + primaryActionTitle(model->state()) +
               QStringLiteral(" content revealed: visible=") +
               (m_window && m_window->isVisible() ? QStringLiteral("true") : QStringLiteral("false")));
}

// Schedules one raise and, from its callback, the next, so a single handle covers the whole chain.
void MeetingToastWindowController::raisePass(int pass)
{
    cancel(m_frontOrderingTask);
    // Pass 3 lies past the last of the three waits and ends the chain with no task left.
    if (pass >= int(kRaiseDelays.size()))
        return;
    QPointer<MeetingToastWindowController> self(this);
    QPointer<MeetingToastWindow> window(m_window);
    QPointer<MeetingToastModel> model(m_model);
    m_frontOrderingTask = m_environment.delays().schedule(kRaiseDelays[size_t(pass)], [self, window, model, pass] {
        // A toast on its way out is no longer visible, so it isn't raised again during its exit.
        if (!self || !window || !model || self->m_window != window || !self->isCurrent(model) || !model->isVisible())
            return;
        // Other windows may have come up over it since; not while its menu is open.
        if (!model->isMenuOpen()) {
            window->raise();
            ++self->m_raiseCount;
        }
        // Runs even when an open menu made this pass skip its raise, so the later passes still get
        // their turn.
        self->raisePass(pass + 1);
    });
}

// Replaces any earlier timer, so the latest call decides when the toast goes.
void MeetingToastWindowController::scheduleAutoDismiss(double seconds)
{
    cancel(m_autoDismissTask);
    QPointer<MeetingToastWindowController> self(this);
    m_autoDismissTask = m_environment.delays().schedule(seconds, [self] {
        if (!self || !self->m_model)
            return;
        // When the pointer or menu holds the toast at this moment, nothing is rescheduled here;
        // engagementInput() starts a new wait once it is let go.
        if (!self->m_model->isHovering() && !self->m_model->isMenuOpen())
            self->dismiss();
    });
}

// Serves both signals and reads both values from the model, so it doesn't matter which of them
// changed. An empty result from update() leaves the timer as it is.
void MeetingToastWindowController::engagementInput()
{
    if (!m_model || !m_engagement)
        return;
    const std::optional<bool> engaged = m_engagement->update(m_model->isHovering(), m_model->isMenuOpen());
    if (!engaged)
        return;
    if (*engaged)
        cancel(m_autoDismissTask); // stays while the pointer is on it or its menu is open
    else
        scheduleAutoDismiss(kEngagementRestart);
}

void MeetingToastWindowController::dismiss()
{
    // Comes before the check for a model because a wait for the ended toast also uses this task
    // while the slot is empty; dismiss() calls that off too.
    cancel(m_autoDismissTask);
    if (m_model && m_model->endedCountdown())
        m_model->endedCountdown()->isPending = false;
    cancel(m_frontOrderingTask);
    if (!m_model)
        return;
    // A second dismiss() during the exit delay also lands here, since the model is already
    // invisible, and cuts the animation short.
    if (!m_model->isVisible()) {
        tearDown(); // not revealed yet: nothing to animate
        return;
    }
    m_model->setVisible(false);
    cancel(m_closeTask);
    QPointer<MeetingToastWindowController> self(this);
    // The handle is kept so that a toast shown within these 0.25 seconds cancels the old close
    // through tearDown() instead of being closed by it.
    m_closeTask = m_environment.delays().schedule(kCloseDelay, [self] {
        if (self)
            self->tearDown();
    });
}

// May be called with an empty slot. It keeps m_userDismissAction, because showToast() calls this
// first and would otherwise lose the action set for the coming toast.
void MeetingToastWindowController::tearDown()
{
    // The countdown is settled first, so neither the button nor a late step can still end the
    // meeting.
    if (m_model && m_model->endedCountdown())
        m_model->endedCountdown()->isPending = false;
    cancel(m_frontOrderingTask);
    cancel(m_autoDismissTask);
    cancel(m_closeTask);
    // The model lives on until the window's deferred deletion, so its signals are cut here; they
    // would otherwise reach engagementInput() while the next toast is showing.
    for (const QMetaObject::Connection& connection : std::as_const(m_subscriptions))
        disconnect(connection);
    m_subscriptions.clear();
    m_engagement.reset();
    if (MeetingToastWindow* window = m_window) {
        window->hide();
        // The click that closed it may still be on the stack of its views.
        window->deleteLater();
    }
    // Emptied at once although the objects still exist, so that callbacks comparing against the
    // slot see their toast as gone.
    m_window = nullptr;
    m_model = nullptr;
}

void MeetingToastWindowController::showStarted(const QString& source, std::optional<double> autoDismissAfterSeconds,
                                               std::function<void()> action)
{
    // An action left from an earlier toast would otherwise run when the user closes this one.
    m_userDismissAction = {};
    MeetingToastState state;
    state.kind = MeetingToastState::Kind::started;
    state.source = source;
    QPointer<MeetingToastWindowController> self(this);
    showToast(state, autoDismissAfterSeconds, {}, [self, action] {
        if (action)
            action();
        // The action runs first and may delete the controller, so `self` is checked after it.
        if (self)
            self->dismiss();
    });
}

// Takes the same path as showStarted(), with a message in place of the source.
void MeetingToastWindowController::showStartFailed(const QString& message,
                                                   std::optional<double> autoDismissAfterSeconds,
                                                   std::function<void()> action)
{
    m_userDismissAction = {};
    MeetingToastState state;
    state.kind = MeetingToastState::Kind::startFailed;
    state.message = message;
    QPointer<MeetingToastWindowController> self(this);
    showToast(state, autoDismissAfterSeconds, {}, [self, action] {
        if (action)
            action();
        if (self)
            self->dismiss();
    });
}

// Takes isUserBusy before isStillRecording, while scheduleEndedToast() takes them the other way
// round; the types are equal, so the compiler won't notice a swap.
void MeetingToastWindowController::showEnded(const std::optional<QString>& title, std::function<bool()> isUserBusy,
                                             std::function<bool()> isStillRecording, std::function<void()> endMeeting)
{
    m_userDismissAction = {};
    MeetingToastState state;
    state.kind = MeetingToastState::Kind::ended;
    // 15 × 1000 gives a deadline 15000 ms from now, on the same clock that countdownStep()
    // compares with.
    state.deadline = m_environment.now().addMSecs(qint64(kEndedSeconds * 1000));
    state.title = MeetingToastTexts::oneLine(title.value_or(QString()));
    if (state.title.isEmpty())
        state.title = QCoreApplication::translate("MeetingToast", "Meeting");

    QPointer<MeetingToastWindowController> self(this);
    showToast(state, std::nullopt, {}, [self, isStillRecording, endMeeting] {
        // "End meeting": only while the countdown still may end it.
        if (!self || !self->m_model || !self->m_model->endedCountdown() || !self->m_model->endedCountdown()->isPending)
            return;
        // dismiss() also clears isPending, so a second click stops at the check above and
        // endMeeting runs once.
        self->dismiss();
        if (isStillRecording && isStillRecording() && endMeeting)
            endMeeting();
    });
    QPointer<MeetingToastModel> model(m_model);
    m_model->setOnKeepRecording([self, model] {
        if (!self || !model || !self->isCurrent(model) || !model->endedCountdown() ||
            !model->endedCountdown()->isPending)
            return;
        model->endedCountdown()->isPending = false;
        self->dismiss();
    });
    // Must follow showToast(): it needs the new m_model, and the teardown in there would cancel a
    // countdown started earlier.
    countdownStep(std::move(isUserBusy), std::move(isStillRecording), std::move(endMeeting));
}

// Each step schedules the next, about 60 of them at 0.25 seconds over 15 seconds. The clock
// decides the end, not the number of steps, so late timers don't add up.
void MeetingToastWindowController::countdownStep(std::function<bool()> isUserBusy,
                                                 std::function<bool()> isStillRecording,
                                                 std::function<void()> endMeeting)
{
    QPointer<MeetingToastWindowController> self(this);
    QPointer<MeetingToastModel> model(m_model);
    m_autoDismissTask =
        m_environment.delays().schedule(kCountdownStep, [self, model, isUserBusy, isStillRecording, endMeeting] {
            if (!self || !model || !self->isCurrent(model) || !model->isVisible() || !model->endedCountdown() ||
                !model->endedCountdown()->isPending)
                return;
            // The order matters: a stopped recording or a busy user is noticed before the
            // deadline, so a user busy at the last step keeps the meeting going.
            if (isStillRecording && !isStillRecording()) {
                self->dismiss();
                return;
            }
            if (isUserBusy && isUserBusy()) {
                self->dismiss(); // the meeting goes on recording
                return;
            }
            if (self->m_environment.now() >= model->endedCountdown()->deadline) {
                model->endedCountdown()->isPending = false;
                self->dismiss();
                if (endMeeting)
                    endMeeting();
                return;
            }
            self->countdownStep(isUserBusy, isStillRecording, endMeeting);
        });
}

void MeetingToastWindowController::scheduleEndedToast(const std::optional<QString>& title,
                                                      std::function<bool()> isStillRecording,
                                                      std::function<bool()> isUserBusy,
                                                      std::function<void()> endMeeting)
{
    // An older toast goes away now, even if the user stays busy or the recording stops and no
    // ended toast follows.
    tearDown();
    waitForEndedToast(title, std::move(isStillRecording), std::move(isUserBusy), std::move(endMeeting));
}

void MeetingToastWindowController::waitForEndedToast(std::optional<QString> title,
                                                     std::function<bool()> isStillRecording,
                                                     std::function<bool()> isUserBusy, std::function<void()> endMeeting)
{
    // Without isStillRecording the recording counts as still running.
    if (isStillRecording && !isStillRecording())
        return;
    if (isUserBusy && isUserBusy()) {
        QPointer<MeetingToastWindowController> self(this);
        // Asks again every 0.25 seconds with no limit. Kept in m_autoDismissTask so that another
        // toast or a teardown ends the wait.
        m_autoDismissTask =
            m_environment.delays().schedule(kBusyRetry, [self, title, isStillRecording, isUserBusy, endMeeting] {
                if (self)
                    self->waitForEndedToast(title, isStillRecording, isUserBusy, endMeeting);
            });
        return;
    }
    showEnded(title, std::move(isUserBusy), std::move(isStillRecording), std::move(endMeeting));
}

void MeetingToastWindowController::startEndReminder(const QString& title, std::function<bool()> shouldContinue,
                                                    std::function<bool()> isUserBusy, std::function<void()> onStop)
{
    scheduleEndedToast(title, std::move(shouldContinue), std::move(isUserBusy), std::move(onStop));
}

// Does nothing for a link of no known platform or with an empty slot, so the toast must be shown
// first.
void MeetingToastWindowController::trackJoinedCall(const QUrl& meetingLink)
{
    const std::optional<MeetingLinkPlatform> platform = meetingLinkPlatform(meetingLink);
    if (platform && m_model)
        trackJoinedCall(*platform, *m_model);
}

void MeetingToastWindowController::trackJoinedCall(const MeetingLinkPlatform& platform, MeetingToastModel& model)
{
    auto matches = [platform](const std::optional<ConfirmedCallSignal>& call) {
        return call && callSignalMatchesPlatform(platform, *call);
    };
    // Sets the present value before connecting, because the signal only tells of later changes.
    // Without a source the toast counts as not joined.
    model.setJoined(m_confirmedCalls && matches(m_confirmedCalls->confirmedCall()));
    if (!m_confirmedCalls)
        return;
    QPointer<MeetingToastModel> tracked(&model);
    QPointer<ConfirmedCallSource> calls(m_confirmedCalls);
    // The model is the context object, so the connection ends with it; tearDown() cuts it earlier
    // through m_subscriptions.
    m_subscriptions << connect(m_confirmedCalls, &ConfirmedCallSource::confirmedCallChanged, &model,
                               [tracked, calls, matches] {
                                   if (tracked && calls)
                                       tracked->setJoined(matches(calls->confirmedCall()));
                               });
}

} // namespace velm
