#pragma once

#include <QAbstractAnimation>

#include <functional>

namespace velm {

/// Calls `onTick` once per frame of Qt's animation timer (the display's
/// refresh pace) while it runs; never during start(). An animation that
/// never ends, so that Qt's animation framework, and a test's own animation
/// driver, paces it. With a rate limit, ticks that come sooner than the
/// limit allows are left out (Qt's timer runs at 60 a second whatever the
/// screen). Main thread only.
class DisplayTicker : public QAbstractAnimation {
    Q_OBJECT
public:
    explicit DisplayTicker(std::function<void()> onTick, QObject* parent = nullptr);

    int duration() const override { return -1; }
    void begin();
    /// At most `perSecond` ticks a second; 0 or less: every tick.
    void setRateLimit(double perSecond);
    double rateLimit() const { return m_rateLimit; }

protected:
    void updateCurrentTime(int currentTime) override;

private:
    std::function<void()> m_onTick;
    bool m_starting = false;
    double m_rateLimit = 0;
    int m_lastTick = -1;
};

} // namespace velm
