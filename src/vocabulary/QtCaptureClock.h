#pragma once

#include "vocabulary/CapturePlatform.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace velm {

/// The capture's clock on the main event loop: a monotonic time and Qt timers.
class QtCaptureClock final : public QObject, public CaptureClock {
public:
    explicit QtCaptureClock(QObject* parent = nullptr);

    qint64 nowMilliseconds() const override { return m_elapsed.elapsed(); }
    void startRepeating(int intervalMilliseconds, std::function<void()> tick) override;
    void stopRepeating() override;
    void callAfter(int delayMilliseconds, std::function<void()> action) override;

private:
    QElapsedTimer m_elapsed;
    QTimer m_repeating;
    std::function<void()> m_tick;
};

} // namespace velm
