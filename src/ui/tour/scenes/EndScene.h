#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/meetingtoasts/MeetingToastServices.h"
#include "ui/tour/scenes/ToastDesktop.h"

#include <functional>
#include <memory>

namespace velm {

class MeetingToastModel;

/// The end step's scene: the drawn desktop with the toast of a meeting that
/// has ended. While the scene is shown a countdown runs to the toast's
/// deadline and then calls `onEnd` (once per showing); "Keep recording" on
/// the toast sets a new deadline 15 seconds on, which the countdown reads
/// again after every wait. Hiding the scene stops the countdown without
/// calling `onEnd`. Main thread only.
class EndScene : public ToastDesktop {
    Q_OBJECT
public:
    static constexpr double kEntranceDelay = 0.5;
    static constexpr double kCountdownSeconds = 15;

    static QString label();
    /// The sample meeting's title.
    static QString sampleTitle();
    /// A toast in the ended state for the sample meeting, its deadline 15
    /// seconds after `now`, with `onPrimary` and no join action.
    static std::unique_ptr<MeetingToastModel> makeEndedToast(std::function<void()> onPrimary, const QDateTime& now);

    EndScene(std::unique_ptr<MeetingToastModel> toast, bool animateEntrance, std::function<void()> onEnd,
             MeetingToastEnvironment environment, QWidget* parent = nullptr);
    ~EndScene() override;

    bool isCountingDown() const { return m_wait != nullptr; }
    /// The keep-recording action the scene gives the toast.
    void restartEndedCountdown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void countDown();
    void stopCountdown();

    std::function<void()> m_onEnd;
    MeetingToastEnvironment m_environment;
    std::shared_ptr<DelayScheduler::Handle> m_wait;
    bool m_ended = false;
};

} // namespace velm
