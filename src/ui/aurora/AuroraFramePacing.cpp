/*
 * Measures how evenly an aurora's frames arrive and how long the main thread keeps queued work
 * waiting. Each tick compares its timestamp with the previous one under the mutex, then queues a
 * probe whose waiting time is the lag. takeReport() turns the figures into one line and starts a
 * new period.
 */
#include "ui/aurora/AuroraFramePacing.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace velm {

double AuroraFramePacing::now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void AuroraFramePacing::tick(double timestamp, double interval)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_last) {
            // At an interval of 16 ms the limit is 24 ms: a gap of 20 ms raises only worstGap, one
            // of 30 ms also counts as late.
            const double gap = timestamp - *m_last;
            if (isLate(gap, interval))
                ++m_figures.late;
            m_figures.worstGap = std::max(m_figures.worstGap, gap);
        }
        m_last = timestamp;
        ++m_figures.frames;
    }
    // Called after the lock is released, because the probe takes the same non-recursive mutex.
    probeMainThread();
}

void AuroraFramePacing::forgetLast()
{
    std::lock_guard lock(m_mutex);
    m_last.reset();
}

AuroraFramePacing::Figures AuroraFramePacing::figures() const
{
    std::lock_guard lock(m_mutex);
    return m_figures;
}

void AuroraFramePacing::probeMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_probeInFlight)
            return;
        m_probeInFlight = true;
    }
    const double queued = now();
    // The queued call must not keep this object alive; if it is gone by then, the probe does
    // nothing.
    std::weak_ptr<AuroraFramePacing> weak = weak_from_this();
    QMetaObject::invokeMethod(
        app,
        [weak, queued] {
            const auto self = weak.lock();
            if (!self)
                return;
            std::lock_guard lock(self->m_mutex);
            self->m_figures.worstMainLag = std::max(self->m_figures.worstMainLag, now() - queued);
            self->m_probeInFlight = false;
        },
        Qt::QueuedConnection);
}

std::optional<QString> AuroraFramePacing::takeReport()
{
    std::lock_guard lock(m_mutex);
    if (m_figures.frames <= 0)
        return std::nullopt;
    const QString line =
        QString::asprintf("[Aurora] frames=%d late=%d worstGap=%.1fms worstMainLag=%.1fms", m_figures.frames,
                          m_figures.late, m_figures.worstGap * 1000.0, m_figures.worstMainLag * 1000.0);
    m_last.reset();
    // m_probeInFlight stays as it is, so a probe still queued counts towards the next period.
    m_figures = Figures{};
    return line;
}

} // namespace velm
