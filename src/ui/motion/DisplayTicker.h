#pragma once

#include <QAbstractAnimation>

#include <functional>

namespace velm {

/// Calls `onTick` once per frame of Qt's animation timer (the display's
/// refresh pace) while it runs; never during start(). An animation that
/// never ends, so that Qt's animation framework, and a test's own animation
/// driver, paces it. Main thread only.
class DisplayTicker : public QAbstractAnimation {
    Q_OBJECT
public:
    explicit DisplayTicker(std::function<void()> onTick, QObject* parent = nullptr);

    int duration() const override { return -1; }
    void begin();

protected:
    void updateCurrentTime(int currentTime) override;

private:
    std::function<void()> m_onTick;
    bool m_starting = false;
};

} // namespace velm
