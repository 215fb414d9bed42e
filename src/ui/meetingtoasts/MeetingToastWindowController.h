#pragma once

#include "shell/MeetingPromptPorts.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meetingtoasts/MeetingToastEngagement.h"
#include "ui/meetingtoasts/MeetingToastServices.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace velm {

class CompositorStatus;
class MeetingToastModel;
class MeetingToastWindow;

/// One toast slot: shows at most one meeting toast in its own window in the
/// top-right corner of the primary screen, reveals it, raises it again a few
/// times, dismisses it on a timer that hover and an open menu hold off, and
/// runs the ended toast's countdown. Every delayed step checks that the
/// toast it was made for is still the slot's own, so a replaced toast's
/// timers never touch the new one. Main thread only.
class MeetingToastWindowController : public QObject, public MeetingToastController {
    Q_OBJECT
public:
    static constexpr double kCloseDelay = 0.25;
    static constexpr double kEngagementRestart = 3;
    static constexpr double kEndedSeconds = 15;
    static constexpr double kCountdownStep = 0.25;
    static constexpr double kBusyRetry = 0.25;

    /// `confirmedCalls` may be null: joined-call tracking then only reads
    /// nothing. `compositing` null: CompositorStatus::shared(); else it must
    /// outlive this.
    MeetingToastWindowController(MeetingToastEnvironment environment, ConfirmedCallSource* confirmedCalls = nullptr,
                                 CompositorStatus* compositing = nullptr, QObject* parent = nullptr);
    ~MeetingToastWindowController() override;

    /// Shows a toast; without `autoDismissAfter` nothing closes it on a timer.
    void showToast(const MeetingToastState& state, std::optional<double> autoDismissAfter,
                   std::function<void()> onJoinAndRecord, std::function<void()> onPrimary);
    /// Waits while the user is busy, then shows the ended toast; nothing
    /// when the recording stopped meanwhile.
    void scheduleEndedToast(const std::optional<QString>& title, std::function<bool()> isStillRecording,
                            std::function<bool()> isUserBusy, std::function<void()> endMeeting);
    /// Keeps `model.isJoined` on whether the confirmed call matches `platform`.
    void trackJoinedCall(const MeetingLinkPlatform& platform, MeetingToastModel& model);
    /// Closes at once, without the exit animation.
    void tearDown();
    /// The confirmed calls from now on (meeting detection is built after the toasts).
    void setConfirmedCallSource(ConfirmedCallSource* confirmedCalls) { m_confirmedCalls = confirmedCalls; }

    MeetingToastModel* model() const;
    MeetingToastWindow* window() const;
    /// How often the window was raised again after showing (tests).
    int raiseCount() const { return m_raiseCount; }

    // MeetingToastController
    void show(const MeetingToastState& state, double autoDismissAfterSeconds, bool persistent,
              std::function<void()> onJoinAndRecord, std::function<void()> onPrimary) override;
    void showStarted(const QString& source, std::optional<double> autoDismissAfterSeconds,
                     std::function<void()> action) override;
    void showStartFailed(const QString& message, std::optional<double> autoDismissAfterSeconds,
                         std::function<void()> action) override;
    void showEnded(const std::optional<QString>& title, std::function<bool()> isUserBusy,
                   std::function<bool()> isStillRecording, std::function<void()> endMeeting) override;
    void closeNow() override { tearDown(); }
    void dismiss() override;
    bool hasToastModel() const override;
    bool isPresenting() const override;
    void trackJoinedCall(const QUrl& meetingLink) override;
    void setUserDismissAction(std::function<void()> action) override { m_userDismissAction = std::move(action); }
    void startEndReminder(const QString& title, std::function<bool()> shouldContinue, std::function<bool()> isUserBusy,
                          std::function<void()> onStop) override;

private:
    using Task = std::shared_ptr<DelayScheduler::Handle>;

    static void cancel(Task& task);
    bool isCurrent(const MeetingToastModel* model) const;
    void reveal(MeetingToastModel* model);
    void raisePass(int pass);
    void scheduleAutoDismiss(double seconds);
    void engagementInput();
    void countdownStep(std::function<bool()> isUserBusy, std::function<bool()> isStillRecording,
                       std::function<void()> endMeeting);
    void waitForEndedToast(std::optional<QString> title, std::function<bool()> isStillRecording,
                           std::function<bool()> isUserBusy, std::function<void()> endMeeting);

    MeetingToastEnvironment m_environment;
    QPointer<ConfirmedCallSource> m_confirmedCalls;
    CompositorStatus* m_compositing;
    QPointer<MeetingToastWindow> m_window;
    QPointer<MeetingToastModel> m_model;
    Task m_autoDismissTask;
    Task m_closeTask;
    Task m_frontOrderingTask;
    std::optional<MeetingToastEngagement> m_engagement;
    QList<QMetaObject::Connection> m_subscriptions;
    std::function<void()> m_userDismissAction;
    int m_raiseCount = 0;
};

} // namespace velm
