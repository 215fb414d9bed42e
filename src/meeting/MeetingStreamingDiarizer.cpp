/*
 * Puts a time limit on each blocking wait for the diarizer. A call submits its job, then waits on
 * the future for the chunk or the finish limit. The first time-out sets a flag that both calls
 * check before submitting, so nothing more is queued behind the late job.
 */
#include "meeting/MeetingStreamingDiarizer.h"

#include "diarization/Diarizer.h"

#include <future>

namespace velm {

DomainError MeetingDiarizationErrors::catchUpFailed()
{
    return DomainError(QString::fromLatin1(kDomain), 1,
                       QStringLiteral("Speaker labeling could not process the buffered audio."));
}

// Shares domain and code with catchUpFailed, so only the message tells the two apart.
DomainError MeetingDiarizationErrors::modelTimedOut()
{
    return DomainError(QString::fromLatin1(kDomain), 1,
                       QStringLiteral("Speaker labeling stopped because the diarization model did not answer in "
                                      "time. The transcript and audio are kept."));
}

DomainError MeetingDiarizationErrors::stopTimedOut()
{
    return DomainError(
        QString::fromLatin1(kDomain), 2,
        QStringLiteral("Speaker labeling timed out while finishing. The transcript and audio were saved."));
}

namespace streaming_wait {
DiarizationResult waitBounded(std::future<DiarizationResult> future, std::chrono::milliseconds limit, bool& timedOut)
{
    // With a limit of 10000 ms, an answer after 9 s is returned; one still pending at 10 s sets
    // the caller's flag for good.
    if (future.wait_for(limit) != std::future_status::ready) {
        // The job keeps the diarizer alive until it ends; its answer is dropped.
        timedOut = true;
        throw MeetingDiarizationErrors::modelTimedOut();
    }
    // Rethrows an exception the job ended with; the flag stays unset then, so the next call is
    // still submitted.
    return future.get();
}
} // namespace streaming_wait

MeetingStreamingDiarizer::MeetingStreamingDiarizer(std::shared_ptr<Diarizer> diarizer, Limits limits)
    : m_diarizer(std::move(diarizer)), m_limits(limits)
{
}

DiarizationResult MeetingStreamingDiarizer::process(std::vector<float> samples)
{
    if (m_timedOut)
        throw MeetingDiarizationErrors::modelTimedOut();
    return streaming_wait::waitBounded(m_diarizer->submitProcess(std::move(samples)), m_limits.chunk, m_timedOut);
}

DiarizationResult MeetingStreamingDiarizer::finish()
{
    if (m_timedOut)
        throw MeetingDiarizationErrors::modelTimedOut();
    return streaming_wait::waitBounded(m_diarizer->submitFinish(), m_limits.finish, m_timedOut);
}

} // namespace velm
