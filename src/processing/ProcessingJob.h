/*
 * Holds one job whose id, label, priority and operation are fixed at construction, while its phase
 * and accepted mark change under a lock. ProcessingQueue, as a friend, accepts the job, calls the
 * operation and moves the phase on; other code can only read it.
 */
#pragma once

#include "catalog/RunnerLeases.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>

namespace velm {

/// One labelled piece of background work for the processing queue. Any thread.
class ProcessingJob {
public:
    using Priority = ProcessingPriority;
    enum class Phase { queued, running, completed, failed, cancelled };
    using Operation = std::function<QCoro::Task<>()>;

    ProcessingJob(QString label, Priority priority, Operation operation);
    ProcessingJob(const ProcessingJob&) = delete;
    ProcessingJob& operator=(const ProcessingJob&) = delete;

    const QUuid& id() const { return m_id; }
    const QString& label() const { return m_label; }
    Priority priority() const { return m_priority; }
    Phase phase() const;

    static QString rawValue(Phase phase);
    static std::optional<Phase> phaseFromRawValue(const QString& raw);
    static std::optional<Priority> priorityFromRawValue(int raw);

private:
    friend class ProcessingQueue;
    /// False when the job was already accepted once.
    bool markEnqueued();
    void setPhase(Phase phase);

    const QUuid m_id = QUuid::createUuid();
    const QString m_label;
    const Priority m_priority;
    const Operation m_operation;
    // Guards m_phase and m_enqueued, and is mutable so that the const phase() can take it. The
    // const members above need no lock.
    mutable std::mutex m_lock;
    Phase m_phase = Phase::queued;
    bool m_enqueued = false;
};

} // namespace velm
