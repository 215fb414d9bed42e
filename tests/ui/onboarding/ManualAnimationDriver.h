#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace velm::test {

/// Qt's animation clock, stepped by the test: every QVariantAnimation and
/// display ticker moves only when advance() is called. Installed for the
/// lifetime of the object.
class ManualAnimationDriver final : public QAnimationDriver {
public:
    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }

    /// Milliseconds since Qt last started the driver (it adds its own start time).
    qint64 elapsed() const override { return m_ms; }
    void start() override
    {
        m_ms = 0;
        QAnimationDriver::start();
    }

    /// Moves the clock by `ms` in frames of at most 16 ms.
    void advanceBy(int ms)
    {
        while (ms > 0) {
            // Qt registers a started animation with its timers through
            // queued calls (two in a row).
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            const int step = std::min(ms, 16);
            m_ms += step;
            ms -= step;
            advance();
        }
    }

private:
    qint64 m_ms = 0;
};

} // namespace velm::test
