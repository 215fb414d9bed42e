/*
 * Queues two kinds of upkeep on one serial worker: a folder sync, full or incremental, and a
 * cleanup of recordings past the retention period. startMaintenance posts the sync before the
 * first cleanup, so the two run in that order. Each pass hands its result to postTo, which emits
 * the matching signal, while an atomic flag set by the caller and cleared by the worker keeps a
 * second sync from being queued.
 */
#include "database/RecordingMaintenance.h"

#include "database/RecordingFolderSync.h"
#include "database/RecordingRetention.h"
#include "util/MainThread.h"
#include "util/SerialExecutor.h"
#include "util/UserDefaults.h"

#include <QPointer>
#include <QTimer>

namespace velm {

RecordingMaintenance::RecordingMaintenance(const RecordingFolderSync& sync, const RecordingRetention& retention,
                                           UserDefaults* defaults, QObject* parent)
    : QObject(parent), m_sync(sync), m_retention(retention), m_defaults(defaults),
      m_worker(std::make_unique<SerialExecutor>(QStringLiteral("velm.recording-maintenance")))
{
}

RecordingMaintenance::~RecordingMaintenance()
{
    // Joins the worker after the passes already queued.
    m_worker.reset();
}

void RecordingMaintenance::startMaintenance()
{
    syncRecordingsIfNeeded();
    if (m_observingDefaults)
        return;
    // A changed setting only starts or stops the timer through the handler below; deleting waits
    // for the next tick.
    m_observingDefaults = true;
    if (m_defaults)
        connect(m_defaults, &UserDefaults::valueChanged, this, [this] { scheduleRetentionCleanup(false); });
    scheduleRetentionCleanup(true);
}

void RecordingMaintenance::syncRecordingsIfNeeded()
{
    bool expected = false;
    // Claims the flag in one step, so a call made while a sync is queued or running returns at
    // once.
    if (!m_syncRunning.compare_exchange_strong(expected, true))
        return;
    QPointer<RecordingMaintenance> self(this);
    m_worker->post([this, self] {
        const bool full = !m_sync.hasCompletedFullSync();
        bool succeeded = true;
        if (full)
            succeeded = m_sync.syncAllRecordings();
        else
            m_sync.incrementalSync();
        m_syncRunning = false;
        postTo(this, [this, full, succeeded] {
            if (full)
                emit fullSyncFinished(succeeded);
            else
                emit incrementalSyncFinished();
        });
    });
}

void RecordingMaintenance::scheduleRetentionCleanup(bool runNow)
{
    const auto retention = m_retention.effectiveRetentionDuration();
    if (!retention) {
        if (m_retentionTimer) {
            m_retentionTimer->stop();
            m_retentionTimer->deleteLater();
            m_retentionTimer = nullptr;
        }
        return;
    }
    if (runNow) {
        // Captured by value: a queued pass uses the period in force when it was scheduled.
        const double seconds = *retention;
        m_worker->post([this, seconds] {
            const qint64 removed = m_retention.deleteRecordingsOlderThan(seconds);
            postTo(this, [this, removed] { emit retentionCleanupFinished(removed); });
        });
    }
    // A running timer is kept as it is, so repeated setting changes cannot push the next cleanup
    // back.
    if (m_retentionTimer)
        return;
    m_retentionTimer = new QTimer(this);
    m_retentionTimer->setInterval(kRetentionIntervalMs);
    connect(m_retentionTimer, &QTimer::timeout, this, [this] { scheduleRetentionCleanup(true); });
    m_retentionTimer->start();
}

bool RecordingMaintenance::hasRetentionTimer() const
{
    return m_retentionTimer != nullptr;
}

} // namespace velm
