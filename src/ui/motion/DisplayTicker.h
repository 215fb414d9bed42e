#pragma once

#include <QAbstractAnimation>
#include <QPointer>

#include <functional>

class QWidget;

namespace velm {

class WindowPresence;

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
    ~DisplayTicker() override;

    int duration() const override { return -1; }
    void begin();
    /// At most `perSecond` ticks a second; 0 or less: every tick.
    void setRateLimit(double perSecond);
    /// Lets the next tick through whatever the rate limit, for a change
    /// that should show at once.
    void hurry() { m_lastTick = -1; }
    double rateLimit() const { return m_rateLimit; }

    /// Paces the ticks by `widget`'s window: never faster than the refresh
    /// rate of the screen it is on (nor than the rate limit), and none while
    /// that window is hidden or minimised. A run asked for meanwhile starts
    /// when the window is back. Null: no window rule.
    void followWindowOf(QWidget* widget);
    /// Ends a run, also one that waits for the window.
    void cancel();
    /// Whether a run waits for the followed window to come back.
    bool isWaitingForWindow() const { return m_wanted && state() != Running; }

protected:
    void updateCurrentTime(int currentTime) override;
    void updateState(State newState, State oldState) override;

private:
    void windowPresenceChanged(bool present);
    double effectiveRateLimit() const;

    std::function<void()> m_onTick;
    bool m_starting = false;
    bool m_pausing = false;
    bool m_wanted = false;
    double m_rateLimit = 0;
    int m_lastTick = -1;
    QPointer<QWidget> m_followed;
    WindowPresence* m_presence = nullptr;
};

} // namespace velm
