/*
 * Keeps one pending action and one single-shot timer; a new request replaces the action and
 * restarts the timer, so a burst ends in one run.
 */
#include "util/Debouncer.h"

#include <QThreadPool>
#include <QTimer>

namespace velm {

Debouncer::Debouncer(QObject* parent)
    : Debouncer([](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }, parent)
{
}

Debouncer::Debouncer(Executor executor, QObject* parent)
    : QObject(parent), m_executor(std::move(executor)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Taken out and cleared before the executor is called, so an action that runs at once can
        // call debounce() without losing the new request.
        auto action = std::move(m_pending);
        m_pending = nullptr;
        if (action)
            m_executor(std::move(action));
    });
}

Debouncer::~Debouncer() = default;

void Debouncer::debounce(double delaySeconds, std::function<void()> action)
{
    m_pending = std::move(action);
    m_timer->start(int(std::max(0.0, delaySeconds) * 1000.0));
}

void Debouncer::cancel()
{
    m_timer->stop();
    m_pending = nullptr;
}

} // namespace velm
