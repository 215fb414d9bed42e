/*
 * Guards a job's phase and its one-time acceptance with a lock, and translates phases and
 * priorities from and to raw values.
 */
#include "processing/ProcessingJob.h"

namespace velm {
namespace {
// Indexed by the numeric value of Phase, so order and length must match the enum and the 5 in
// phaseFromRawValue.
constexpr const char* kPhaseNames[] = {"queued", "running", "completed", "failed", "cancelled"};
}

ProcessingJob::ProcessingJob(QString label, Priority priority, Operation operation)
    : m_label(std::move(label)), m_priority(priority), m_operation(std::move(operation))
{
}

ProcessingJob::Phase ProcessingJob::phase() const
{
    std::lock_guard lock(m_lock);
    return m_phase;
}

void ProcessingJob::setPhase(Phase phase)
{
    std::lock_guard lock(m_lock);
    m_phase = phase;
}

// Test and set happen under one lock, so of two threads offering the same job just one gets true.
bool ProcessingJob::markEnqueued()
{
    std::lock_guard lock(m_lock);
    if (m_enqueued)
        return false;
    m_enqueued = true;
    return true;
}

QString ProcessingJob::rawValue(Phase phase)
{
    return QString::fromLatin1(kPhaseNames[int(phase)]);
}

// The match is exact: "failed" gives Phase(3), "Failed" gives nothing.
std::optional<ProcessingJob::Phase> ProcessingJob::phaseFromRawValue(const QString& raw)
{
    for (int i = 0; i < 5; ++i) {
        if (raw == QLatin1String(kPhaseNames[i]))
            return Phase(i);
    }
    return std::nullopt;
}

std::optional<ProcessingJob::Priority> ProcessingJob::priorityFromRawValue(int raw)
{
    if (raw == 0)
        return Priority::deferrable;
    if (raw == 1)
        return Priority::interactive;
    return std::nullopt;
}

} // namespace velm
