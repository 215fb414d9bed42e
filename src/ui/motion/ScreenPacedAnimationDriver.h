#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QElapsedTimer>

#include <functional>

namespace velm {

/// Qt's animation clock paced by the display: every animation of the thread
/// (fades, hover changes, window motion, the display tickers) advances at
/// most once per frame of the primary screen, and never faster than 60 a
/// second (Qt's own pace, which outruns a slower screen). Frames fall on
/// whole multiples of the frame interval, so the rate holds on average
/// although the timer counts whole milliseconds. Install once on the main
/// thread, before the first animation starts. Main thread only.
class ScreenPacedAnimationDriver : public QAnimationDriver {
    Q_OBJECT
public:
    /// `rate` says the frames a second to pace by; empty: the primary
    /// screen's refresh rate.
    explicit ScreenPacedAnimationDriver(std::function<double()> rate = {}, QObject* parent = nullptr);

    static constexpr double kMostFramesPerSecond = 60;
    /// The frames a second it paces by now.
    double framesPerSecond() const;

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void scheduleNextFrame();

    std::function<double()> m_rate;
    QBasicTimer m_frame;
    QElapsedTimer m_clock;
    double m_nextFrameMs = 0;
};

} // namespace velm
