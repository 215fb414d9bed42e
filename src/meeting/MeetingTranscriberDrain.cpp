// Failed chunks, backoff, and the drain that transcribes everything decoded
// when the meeting pauses or stops, within a deadline at stop.
#include "meeting/MeetingTranscriber.h"

#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <cmath>

namespace velm {

namespace {
// Doubles the wait with each failure in a row, up to two minutes: 1 gives 15 s, 2 gives 30 s, 3
// gives 60 s, and 4 or more give 120 s. Expects failures to be at least 1.
double meetingBackoffSeconds(int failures)
{
    return std::min(120.0, 15.0 * std::pow(2.0, double(failures - 1)));
}

// Positions are sample counts at 16 kHz, so 24000 is 1.5 s.
double meetingSeconds(qint64 position)
{
    return double(position) / 16000.0;
}
} // namespace

// Keeps the chunk for a later try and sets the time before which the backend should rest. The wait
// grows with failures in a row across all chunks, not with the attempts of this one, so the two
// counters are kept apart.
void MeetingTranscriber::chunkFailed(const ChunkWork& work, const std::exception& error)
{
    addFailedChunk(work.plan, work.samples, work.attempts + 1);
    ++m_consecutiveFailures;
    const double backoff = meetingBackoffSeconds(m_consecutiveFailures);
    m_backoffUntil = m_clock.now() + backoff;
    logErrorMessage(QString::asprintf("Meeting chunk %.1f-%.1fs failed (attempt %d, backoff %.0fs): %s",
                                      meetingSeconds(work.plan.nominalRange.lower),
                                      meetingSeconds(work.plan.nominalRange.upper), work.attempts + 1, backoff,
                                      qUtf8Printable(localizedDescriptionOf(error))));
    if (m_onChunkFailure)
        m_onChunkFailure(localizedDescriptionOf(error));
}

// Adds the chunk, then sheds the earliest audio of the meeting until the list fits the cap. The
// order of arrival does not matter, since the list is searched by start position.
void MeetingTranscriber::addFailedChunk(MeetingChunkPlan plan, std::vector<float> samples, int attempts)
{
    m_failedChunks.push_back({plan, std::move(samples), attempts});
    qint64 total = 0;
    for (const ChunkWork& work : m_failedChunks)
        total += qint64(work.samples.size());
    // The last chunk left is kept even when it alone exceeds the cap, so a newly failed chunk is
    // not dropped from an otherwise empty list.
    while (total > kFailedAudioCapSamples && m_failedChunks.size() >= 2) {
        auto earliest =
            std::min_element(m_failedChunks.begin(), m_failedChunks.end(), [](const ChunkWork& a, const ChunkWork& b) {
                return a.plan.nominalRange.lower < b.plan.nominalRange.lower;
            });
        markLost(earliest->plan.nominalRange.lower, earliest->plan.nominalRange.upper,
                 QStringLiteral("dropped, failed chunk audio over the cap"));
        total -= qint64(earliest->samples.size());
        m_failedChunks.erase(earliest);
    }
}

// Chunks that were queued but not started get the same treatment as failed ones, with their
// attempt count unchanged because nothing was tried. They are sorted first so that they join the
// list in meeting order.
void MeetingTranscriber::moveQueuedChunksToFailed()
{
    std::vector<ChunkWork> queued;
    for (auto& [ticket, work] : m_pendingChunks)
        queued.push_back(std::move(work));
    m_pendingChunks.clear();
    sortByStartSample(queued, [](const ChunkWork& w) { return w.plan.nominalRange.lower; });
    for (ChunkWork& work : queued)
        addFailedChunk(work.plan, std::move(work.samples), work.attempts);
}

// Only logs the range. The cursor and the total of lost samples are left to the caller.
void MeetingTranscriber::markLost(qint64 from, qint64 to, const QString& reason)
{
    logErrorMessage(QString::asprintf("[MeetingTranscriber] range %.1f-%.1fs LOST %s", meetingSeconds(from),
                                      meetingSeconds(to), qUtf8Printable(reason)));
}

void MeetingTranscriber::reportLostAtStop(qint64 samples)
{
    reporter().captureError(
        DomainError(QStringLiteral("MeetingTranscriber"), 3,
                    QString::asprintf("%.0fs of meeting audio was not transcribed at stop", meetingSeconds(samples))));
}

// Without a stop deadline this is false, so a drain at a pause has no time limit.
bool MeetingTranscriber::deadlinePassed() const
{
    return m_stopDeadline && m_clock.now() >= *m_stopDeadline;
}

QCoro::Task<> MeetingTranscriber::waitForQuiet(bool waitForQueued)
{
    // At stop the wait is bounded too: a chunk whose transcription never
    // returns must not hold the stop past its deadline.
    while ((m_draining || m_ticking || m_runningChunks > 0 || (waitForQueued && m_inFlightChunks > 0)) &&
           !(m_stopDeadline && m_clock.now() >= *m_stopDeadline + kStopGraceSeconds)) {
        auto sleeping = m_clock.sleep(0.05);
        co_await sleeping;
    }
}

// Transcribes from the cursor up to the head, and when the meeting is finishing also gives queued
// and failed chunks their last try. A pause leaves what it could not do for later; a stop has no
// later, so there the remainder is logged as lost and reported once as a total.
QCoro::Task<> MeetingTranscriber::drain(bool waitForQueued)
{
    auto self = shared_from_this();
    if (m_finishing && !m_stopDeadline)
        m_stopDeadline = m_clock.now() + kStopDeadlineSeconds;
    auto quiet = waitForQuiet(waitForQueued);
    co_await quiet;
    if (m_draining)
        co_return; // only when the stop deadline passed while another pass ran
    // Nothing suspends between the check above and this line, so two drains cannot both pass it.
    m_draining = true;
    auto reading = readNewAudio();
    co_await reading;

    // Failures in a row that the drain tolerates. From 0, a chunk may fail twice and the third
    // failure in a row gives up. If the backend was failing already it starts at 2, and the first
    // failure is enough. A success sets it back to 0.
    int stopFailures = m_consecutiveFailures >= 1 ? 2 : 0;
    qint64 lostSamples = 0;
    // Below any position, so the first pass counts as a first attempt.
    qint64 previousCursor = -1;
    bool repeatChunk = false;
    const QString giveUpReason = QStringLiteral("skipped, backend kept failing or stop ran out of time");
    // Moving the cursor to the head also ends the loop condition, so the same audio is not counted
    // as lost twice.
    const auto loseRest = [&] {
        if (m_head > m_transcribedCursor) {
            markLost(m_transcribedCursor, m_head, giveUpReason);
            lostSamples += m_head - m_transcribedCursor;
        }
        m_transcribedCursor = std::max(m_transcribedCursor, m_head);
    };
    while (m_transcribedCursor < m_head) {
        if (m_cancelled)
            break;
        // A pass that is not finishing leaves the cursor where it is, and the audio stays pending.
        if (deadlinePassed()) {
            if (m_finishing)
                loseRest();
            break;
        }
        skipExternallyTranscribed();
        const qint64 end = planningEnd();
        if (m_transcribedCursor >= end)
            break;
        auto scanning = speechRanges(end);
        const std::vector<SampleRange> speech = co_await scanning;
        const MeetingChunkDecision decision = planNextChunk(m_transcribedCursor, end, speech, true, planningConfig());
        // The same cursor twice is fine only when a failed chunk is being repeated. Otherwise the
        // plan would come out the same for ever.
        if (m_transcribedCursor == previousCursor && !repeatChunk) {
            logErrorMessage(
                QStringLiteral("Meeting chunker made no progress at %1 — stopping").arg(m_transcribedCursor));
            break;
        }
        const bool firstAttempt = m_transcribedCursor != previousCursor;
        previousCursor = m_transcribedCursor;
        if (decision.kind == MeetingChunkDecision::Kind::skip) {
            if (decision.skipTarget - m_transcribedCursor >= 16000)
                logMessage(QString::asprintf("[MeetingTranscriber] skip %.1f-%.1fs (%s, no speech in window)",
                                             meetingSeconds(m_transcribedCursor), meetingSeconds(decision.skipTarget),
                                             "drain"));
            m_transcribedCursor = std::max(m_transcribedCursor, decision.skipTarget);
            trimBuffer();
            continue;
        }
        if (decision.kind != MeetingChunkDecision::Kind::chunk)
            break;
        try {
            // The cursor is not moved here after a success; the next pass relies on
            // transcribeChunk having done so, and the progress check above stops the loop if it
            // has not.
            auto transcribing = transcribeChunk(decision.plan, std::nullopt);
            co_await transcribing;
            stopFailures = 0;
            repeatChunk = false;
        } catch (const std::exception& error) {
            // The first failure leaves the cursor alone, so the next pass plans from the same
            // place. The second one sets the chunk aside and goes on behind it, so that one bad
            // chunk does not block the rest.
            if (firstAttempt && !repeatChunk) {
                logErrorMessage("Meeting drain chunk failed (attempt 1): " + localizedDescriptionOf(error));
                repeatChunk = true;
            } else {
                logErrorMessage("Meeting drain chunk failed (attempt 2): " + localizedDescriptionOf(error));
                reporter().captureError(error);
                // The audio is copied out before the cursor passes it, because a later trim of the
                // buffer would remove it.
                addFailedChunk(decision.plan, samples(decision.plan.audioRange.lower, decision.plan.audioRange.upper),
                               2);
                m_transcribedCursor = std::max(m_transcribedCursor, decision.plan.nominalRange.upper);
                repeatChunk = false;
            }
            if (stopFailures > 1) {
                if (!m_finishing)
                    break;
                loseRest();
                break;
            }
            ++stopFailures;
        }
    }

    if (m_finishing) {
        // Must come before the failed list is taken, so that queued chunks get their final try in
        // the same loop.
        moveQueuedChunksToFailed();
        std::vector<ChunkWork> failed = std::move(m_failedChunks);
        m_failedChunks.clear();
        sortByStartSample(failed, [](const ChunkWork& w) { return w.plan.nominalRange.lower; });
        // Out of the failed list, still without text: what is stored meanwhile
        // ends before them, as it did while they waited there.
        for (const ChunkWork& work : failed)
            m_runningChunkStarts.push_back(work.plan.nominalRange.lower);
        for (ChunkWork& work : failed) {
            // On cancel nothing is tried or reported, but each start position is still settled.
            // One left behind would keep holding back what is stored.
            if (m_cancelled) {
                settleChunkAt(work.plan.nominalRange.lower);
                continue;
            }
            // stopFailures carries over from the loop above: if that gave up on the backend, these
            // chunks are marked lost without another call.
            if (stopFailures > 1 || deadlinePassed()) {
                markLost(work.plan.nominalRange.lower, work.plan.nominalRange.upper, giveUpReason);
                lostSamples += work.plan.nominalRange.length();
                settleChunkAt(work.plan.nominalRange.lower);
                continue;
            }
            try {
                auto transcribing = transcribeChunk(work.plan, std::move(work.samples));
                co_await transcribing;
                logMessage(QString::asprintf("[MeetingTranscriber] recovered failed range %.1f-%.1fs on final retry",
                                             meetingSeconds(work.plan.nominalRange.lower),
                                             meetingSeconds(work.plan.nominalRange.upper)));
                stopFailures = 0;
            } catch (const std::exception& error) {
                markLost(work.plan.nominalRange.lower, work.plan.nominalRange.upper,
                         "after final retry: " + localizedDescriptionOf(error));
                lostSamples += work.plan.nominalRange.length();
                ++stopFailures;
            }
            // Settled when its text came; here when it brought none or failed.
            settleChunkAt(work.plan.nominalRange.lower);
        }
        trimBuffer();
    }
    if (lostSamples > 0)
        reportLostAtStop(lostSamples);
    m_draining = false;
}

} // namespace velm
