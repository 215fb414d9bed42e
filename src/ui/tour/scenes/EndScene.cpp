/*
 * Shows an ended-meeting toast and reports once its deadline has passed. Showing the scene starts
 * a wait for the time left; when it fires, the toast's state is read again, and the scene either
 * waits for the remainder or calls the end callback. The toast's state holds the deadline, so
 * extending it needs no change to the running wait.
 */
#include "ui/tour/scenes/EndScene.h"

#include "ui/meetingtoasts/MeetingToastModel.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QShowEvent>

namespace velm {

QString EndScene::label()
{
    //: Context: onboarding.meetings.tour; Accessibility label of the drawn desktop with the meeting-ended toast.
    return QCoreApplication::translate("EndScene", "Meeting ended preview");
}

QString EndScene::sampleTitle()
{
    //: Context: onboarding.meetings.tour; Sample meeting title, also shown in the meeting-ended notification.
    return QCoreApplication::translate("EndScene", "Friday lunch");
}

std::unique_ptr<MeetingToastModel> EndScene::makeEndedToast(std::function<void()> onPrimary, const QDateTime& now)
{
    MeetingToastState state;
    state.kind = MeetingToastState::Kind::ended;
    state.title = sampleTitle();
    state.deadline = now.addMSecs(qint64(kCountdownSeconds * 1000));
    return std::make_unique<MeetingToastModel>(state, std::move(onPrimary));
}

// The base is built first and gets its own copy of the environment; only then is the parameter
// moved into the member.
EndScene::EndScene(std::unique_ptr<MeetingToastModel> toast, bool animateEntrance, std::function<void()> onEnd,
                   MeetingToastEnvironment environment, QWidget* parent)
    : ToastDesktop(*toast, animateEntrance, kEntranceDelay, label(), environment, parent), m_onEnd(std::move(onEnd)),
      m_environment(std::move(environment))
{
    // Ownership passes to the Qt parent; the object stays put, so the reference given to the base
    // remains valid.
    toast.release()->setParent(this);
    this->toast().setOnKeepRecording([this] { restartEndedCountdown(); });
}

EndScene::~EndScene()
{
    stopCountdown();
    // The callback captures this scene, while the toast, as a child, is destroyed later.
    toast().setOnKeepRecording({});
}

void EndScene::restartEndedCountdown()
{
    MeetingToastState state;
    state.kind = MeetingToastState::Kind::ended;
    state.title = sampleTitle();
    state.deadline = m_environment.now().addMSecs(qint64(kCountdownSeconds * 1000));
    toast().setState(state);
    toast().endedCountdown() = MeetingEndedCountdown{state.deadline, true};
}

void EndScene::stopCountdown()
{
    if (m_wait) {
        m_wait->cancel();
        m_wait.reset();
    }
}

// If the deadline moves from 15 to 25 seconds, the wait still fires at 15, finds 10 left and waits
// again.
void EndScene::countDown()
{
    m_wait.reset();
    const MeetingToastState& state = toast().state();
    if (state.kind != MeetingToastState::Kind::ended || m_ended)
        return;
    const double seconds = double(m_environment.now().msecsTo(state.deadline)) / 1000.0;
    if (seconds <= 0) {
        m_ended = true;
        if (m_onEnd)
            m_onEnd();
        return;
    }
    // The state is read again after the wait: keep-recording may have moved it.
    m_wait = m_environment.delays().schedule(seconds, [this] { countDown(); });
}

void EndScene::showEvent(QShowEvent* event)
{
    ToastDesktop::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not restart the countdown.
    if (event->spontaneous())
        return;
    stopCountdown();
    m_ended = false;
    countDown();
}

void EndScene::hideEvent(QHideEvent* event)
{
    ToastDesktop::hideEvent(event);
    if (!event->spontaneous())
        stopCountdown();
}

} // namespace velm
