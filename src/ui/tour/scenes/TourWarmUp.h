#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// Builds the calendar scene once, out of sight, before the tour reaches
/// it, so its first real showing does not stutter: 1.5 seconds after the
/// warm-up is shown it makes the scene, runs it at a quarter of its
/// durations and at 1 % opacity, and 1.5 seconds later drops it for good.
/// Never seen by assistive technologies; hiding the warm-up stops it where
/// it is. Main thread only.
class TourWarmUp : public WidgetBase {
    Q_OBJECT
public:
    static constexpr double kWaitSeconds = 1.5;
    static constexpr double kDurationScale = 0.25;
    static constexpr qreal kOpacity = 0.01;

    enum class State { idle, running, done };

    using SceneFactory = std::function<QWidget*()>;

    TourWarmUp(SceneFactory makeScene, DelayScheduler& delays, QWidget* parent = nullptr);
    ~TourWarmUp() override;

    State state() const { return m_state; }
    bool isPlaying() const { return m_state != State::idle; }
    bool isDone() const { return m_state == State::done; }
    /// The hidden scene while the warm-up runs, else null.
    QWidget* scene() const { return m_scene; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void cancelWait();
    void play();
    void finish();
    void placeScene();

    SceneFactory m_makeScene;
    DelayScheduler& m_delays;
    State m_state = State::idle;
    QPointer<QWidget> m_scene;
    std::shared_ptr<DelayScheduler::Handle> m_wait;
};

} // namespace velm
