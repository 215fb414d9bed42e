/*
 * Implements delayed work with one single-shot timer per call. The timer deletes itself after
 * firing, and the handle merely observes it.
 */
#include "ui/kit/DelayScheduler.h"

#include <QPointer>
#include <QTimer>

namespace velm {

namespace {

class TimerHandle final : public DelayScheduler::Handle {
public:
    explicit TimerHandle(QTimer* timer) : m_timer(timer) {}
    void cancel() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    // Becomes null once the timer is deleted, so a cancel after the work has run does nothing.
    QPointer<QTimer> m_timer;
};

class QtTimerScheduler final : public DelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            timer->deleteLater();
            work();
        });
        // Rounds to the nearest millisecond: 0.0126 s gives 13.1, cut to 13.
        timer->start(int(seconds * 1000 + 0.5));
        return std::make_shared<TimerHandle>(timer);
    }
};

} // namespace

DelayScheduler& DelayScheduler::qtTimers()
{
    static QtTimerScheduler scheduler;
    return scheduler;
}

} // namespace velm
