/*
 * Labels the speakers of a running meeting on a serial queue, so that slow model calls do not
 * block the main thread. A reset creates an audio backlog that collects the captured audio until
 * the diarizers have been prepared and have caught up; after that, flushes are fed to them
 * directly. Their segments are reconciled into speaker identities and published on the main
 * thread. A failure that ends labelling drops diarizers and backlog together. Posted work carries
 * its session pointer, so results of an earlier recording are discarded. At stop, the caller waits
 * for the backlog first and then runs the final pass.
 */
#include "meeting/StreamingMeetingSpeakerLabelling.h"

#include "diarization/UnavailableStreamingDiarizationModel.h"
#include "meeting/MeetingScheduler.h"
#include "meeting/MeetingStreamingDiarizer.h"
#include "meeting/SpeakerTurnTimeline.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/SerialExecutor.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace velm {

namespace speaker_labelling {
// The pointer must not be null, as rethrowing a null one is undefined. Exceptions not derived from
// std::exception end up at the general text.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return localizedDescriptionOf(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

void logWithError(const QString& message, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logError(message, e);
        return;
    } catch (...) {
    }
    logError(message);
}

// Drops what the summary log line does not need; order is kept.
std::vector<LiveSpeakerSegment> liveSegments(const std::vector<LabeledSegment>& segments)
{
    std::vector<LiveSpeakerSegment> live;
    live.reserve(segments.size());
    for (const LabeledSegment& segment : segments)
        live.push_back({segment.start, segment.end, segment.speaker});
    return live;
}
} // namespace speaker_labelling

StreamingMeetingSpeakerLabelling::StreamingMeetingSpeakerLabelling(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_queue(std::make_unique<SerialExecutor>(QStringLiteral("meeting-diarization")))
{
}

StreamingMeetingSpeakerLabelling::~StreamingMeetingSpeakerLabelling()
{
    if (m_preparation)
        m_preparation->request_stop();
    // Queue tasks use `this` without checking m_alive, so the queue has to go while the fields
    // they touch still exist.
    m_queue.reset();
}

void StreamingMeetingSpeakerLabelling::setUnavailableReason(std::optional<QString> reason)
{
    if (m_unavailableReason == reason)
        return;
    m_unavailableReason = std::move(reason);
    emit streamingDiarizerUnavailableReasonChanged();
}

// Copies queue-owned state into fields the main thread can read without queueing. Runs on the
// queue, and has to follow each change to the backlog or the system diarizer, or the stop wait
// acts on old values.
void StreamingMeetingSpeakerLabelling::mirrorState()
{
    m_backlogPresent = m_backlog != nullptr;
    m_systemReady = m_system != nullptr;
    m_backlogRead = m_backlog ? m_backlog->readSamples() : 0;
}

// ---- Reset and preparation -------------------------------------------------

void StreamingMeetingSpeakerLabelling::resetStreamingDiarization(std::shared_ptr<RecordingSession> session)
{
    // A preparation still waiting for its diarizers belongs to the previous session; its own copy
    // of the stop source tells it to give up.
    if (m_preparation)
        m_preparation->request_stop();
    m_preparation.reset();
    m_mainSession = session;
    setUnavailableReason(std::nullopt);
    // Flushes posted from now on carry the new session, while m_queueSession changes only when the
    // task below runs. Flushes already in the queue thus still finish under the old one.
    m_currentSession = session.get();
    Session identity = session.get();
    m_queue->post([this, identity] { resetOnQueue(identity); });
}

void StreamingMeetingSpeakerLabelling::resetOnQueue(Session session)
{
    // Set before the backlog is created, because labellingFailed ignores errors of other sessions.
    m_queueSession = session;
    m_systemSegments.clear();
    m_microphoneSegments.clear();
    m_cost.clear();
    m_audio.clear();
    m_reportedFailures.clear();
    clearDiarizers();
    // A roster size set earlier goes with the old tracker, so it has to be posted after the reset.
    m_identity = SpeakerIdentityTracker();
    m_pendingRankIdentities.clear();
    m_pendingSystemSamples = m_pendingMicrophoneSamples = 0;
    m_backlog.reset();
    m_catchupScheduled = false;
    try {
        m_backlog = std::make_unique<MeetingDiarizationAudioBacklog>(m_deps.backlogQuotaBytes, m_deps.spillFolder,
                                                                     m_deps.spillIO);
    } catch (...) {
        mirrorState();
        labellingFailed(std::current_exception(), session);
        return;
    }
    mirrorState();
}

QCoro::Task<void>
StreamingMeetingSpeakerLabelling::prepareDiarizationWhileRecording(std::shared_ptr<RecordingSession> session)
{
    // `this` may be destroyed while the coroutine is suspended; this copy lives in the coroutine
    // frame and can still be asked.
    const std::weak_ptr<bool> alive = m_alive;
    auto stop = std::make_shared<std::stop_source>();
    // A reset or a later preparation may replace m_preparation, so the checks below use the local
    // `stop`.
    m_preparation = stop;
    MeetingDiarizerPreloader::Pair pair;
    std::exception_ptr failure;
    bool unavailable = false;
    try {
        auto taking = m_deps.preloader.takeDiarizers();
        pair = co_await std::move(taking);
    } catch (const DiarizationUnavailableError&) {
        failure = std::current_exception();
        unavailable = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired() || stop->stop_requested())
        co_return; // cancelled: the pair, if any, is dropped
    // The main session may have changed during the wait; diarizers for an ended one must not be
    // installed.
    if (m_mainSession != session)
        co_return;
    Session identity = session.get();
    if (failure) {
        // Where the model cannot run at all the meeting says so plainly.
        std::optional<QString> reason;
        // Other failures leave the reason empty, and labellingFailed then shows the error's own
        // description.
        if (unavailable)
            reason = QString::fromLatin1(kUnavailableReason);
        m_queue->post([this, failure, identity, reason] { labellingFailed(failure, identity, reason); });
        co_return;
    }
    auto installing = m_queue->run([this, identity, pair = std::move(pair)]() mutable { install(identity, pair); });
    co_await std::move(installing);
}

// The microphone diarizer may be null; feed then mixes both channels into the system one. The
// catch-up is needed even with nothing recorded yet, since it is what removes the backlog and
// opens the direct path.
void StreamingMeetingSpeakerLabelling::install(Session session, MeetingDiarizerPreloader::Pair pair)
{
    // No backlog: labelling already failed or was given up; nothing is installed.
    if (session != m_queueSession || !m_backlog)
        return;
    m_system = std::move(pair.first);
    m_microphone = std::move(pair.second);
    mirrorState();
    scheduleCatchup(session);
}

// ---- Flushes and catch-up ---------------------------------------------------

void StreamingMeetingSpeakerLabelling::feedCapture(const std::vector<float>& microphone,
                                                   const std::vector<float>& system, qint64, qint64)
{
    // The session is read at posting time, so a flush queued before a reset keeps its old identity
    // and is dropped afterwards. The samples are copied because the task outlives this call.
    Session session = m_currentSession.load();
    m_queue->post([this, session, system, microphone]() mutable {
        handleFlush(session, std::move(system), std::move(microphone));
    });
}

// As long as a backlog exists the flush goes behind it, even with diarizers ready, because they
// must hear the audio in order. After labelling has failed there is neither backlog nor diarizer,
// and feed returns without using the samples.
void StreamingMeetingSpeakerLabelling::handleFlush(Session session, std::vector<float> system,
                                                   std::vector<float> microphone)
{
    if (session != m_queueSession)
        return;
    if (m_backlog) {
        try {
            m_backlog->append(system, microphone);
        } catch (...) {
            labellingFailed(std::current_exception(), session);
            return;
        }
        scheduleCatchup(session);
        return;
    }
    feed(system, microphone, true);
}

// Both a flush and the installation may start the catch-up. The flag allows one chain of steps at
// a time; it stays set through the pauses between steps and is cleared by finishCatchup or a
// reset.
void StreamingMeetingSpeakerLabelling::scheduleCatchup(Session session)
{
    if (!m_backlog || !m_system || m_catchupScheduled)
        return;
    m_catchupScheduled = true;
    m_queue->post([this, session] { catchUp(session); });
}

// One step reads a piece, feeds it, and then either ends the catch-up or plans the next step. The
// session check also ends a chain whose pause ran into a reset.
void StreamingMeetingSpeakerLabelling::catchUp(Session session)
{
    if (session != m_queueSession || !m_backlog)
        return;
    std::optional<std::pair<std::vector<float>, std::vector<float>>> frames;
    try {
        frames = m_backlog->readNext(kCatchUpSamples);
    } catch (...) {
        labellingFailed(std::current_exception(), session);
        return;
    }
    if (frames) {
        // Reconciling is left out for each piece; one publication follows when the backlog is
        // empty.
        const bool fed = feed(frames->first, frames->second, false);
        // A timeout inside feed has already removed the backlog, which must not be touched again.
        if (!m_backlog)
            return; // the feed ended labelling itself
        // Unlike a failed live flush, which the next flush simply follows, a failed piece ends
        // labelling for the meeting.
        if (!fed) {
            labellingFailed(std::make_exception_ptr(MeetingDiarizationErrors::catchUpFailed()), session);
            return;
        }
    }
    // Shows progress to the stop wait, which gives up when this number stands still.
    m_backlogRead = m_backlog->readSamples();
    // No flush can append between this test and finishCatchup, since both run within one queue
    // task. The next flush is then fed directly and no audio is skipped.
    if (m_backlog->readSamples() == m_backlog->writtenSamples()) {
        publish(reconcile(QStringLiteral("live")));
        finishCatchup();
        return;
    }
    // A short pause lets the flushes, which share the queue, run between steps.
    const std::weak_ptr<bool> alive = m_alive;
    // The timer is started from the main thread, whose event loop it needs, and the step then goes
    // back to the queue. With `this` as its context the timer does not fire after destruction.
    postToMain([this, alive, session] {
        if (alive.expired())
            return;
        QTimer::singleShot(kCatchUpPauseMs, this,
                           [this, session] { m_queue->post([this, session] { catchUp(session); }); });
    });
}

// Dropping the backlog switches handleFlush to direct feeding, and mirroring that lets the stop
// wait end.
void StreamingMeetingSpeakerLabelling::finishCatchup()
{
    m_backlog.reset();
    m_catchupScheduled = false;
    mirrorState();
}

// Returns false without a system diarizer or when a channel failed. With two diarizers each
// channel is labelled on its own; with one, it hears the mix.
bool StreamingMeetingSpeakerLabelling::feed(const std::vector<float>& system, const std::vector<float>& microphone,
                                            bool reconcileAfter)
{
    if (!m_system)
        return false;
    // Keep both owners alive through the calls: a failure may clear the fields.
    const std::shared_ptr<MeetingStreamingDiarizer> systemDiarizer = m_system;
    const std::shared_ptr<MeetingStreamingDiarizer> microphoneDiarizer = m_microphone;
    bool ok = true;
    if (microphoneDiarizer) {
        ok = processChunk(*systemDiarizer, system, QStringLiteral("system"), m_pendingSystemSamples, m_systemSegments);
    } else {
        std::vector<float> mix(system.size());
        // A microphone buffer shorter than the system one counts as silence for the rest. The sum
        // is limited to the sample range: 0.8 and 0.5 give 1.0, not 1.3.
        for (std::size_t i = 0; i < mix.size(); ++i)
            mix[i] = std::clamp(system[i] + (i < microphone.size() ? microphone[i] : 0.0f), -1.0f, 1.0f);
        ok = processChunk(*systemDiarizer, mix, QStringLiteral("system"), m_pendingSystemSamples, m_systemSegments);
    }
    // A timeout on the system channel clears m_microphone, so the second test keeps the other
    // diarizer from running after labelling ended. The call stands before `ok` so that an ordinary
    // system failure does not skip the microphone.
    if (microphoneDiarizer && m_microphone)
        ok = processChunk(*microphoneDiarizer, microphone, QStringLiteral("mic"), m_pendingMicrophoneSamples,
                          m_microphoneSegments) &&
             ok;
    // Empty after a timeout; publishing then would send out results of labelling that has already
    // been given up.
    if (reconcileAfter && m_system)
        publish(reconcile(QStringLiteral("live")));
    return ok;
}

// The returned segments replace the channel's list, so each result is taken as the whole timeline
// so far. After a failure the previous list stays in place.
bool StreamingMeetingSpeakerLabelling::processChunk(MeetingStreamingDiarizer& diarizer,
                                                    const std::vector<float>& samples, const QString& channel,
                                                    std::int64_t& pendingSamples, std::vector<LabeledSegment>& segments)
{
    QElapsedTimer timer;
    timer.start();
    DiarizationResult result;
    try {
        result = diarizer.process(samples);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (diarizer.timedOut()) {
            // A model that does not answer ends labelling for this meeting;
            // flushes, audio and transcript go on without it.
            labellingFailed(error, m_queueSession);
            return false;
        }
        const QString description = speaker_labelling::describe(error);
        const Session session = m_queueSession;
        const std::weak_ptr<bool> alive = m_alive;
        postToMain([this, alive, session, description] {
            // A late failure of an earlier meeting must not reach the current one.
            if (alive.expired() || m_mainSession.get() != session)
                return;
            setUnavailableReason(QStringLiteral("nemotron3-streaming error: ") + description);
        });
        const QString prefix =
            QStringLiteral("[StreamingDiarizer][") + channel + QStringLiteral("] processChunk failed");
        // The first failure of a channel in a meeting is logged with its exception, later ones as
        // a short line; the reset clears the set.
        if (m_reportedFailures.insert(channel).second)
            speaker_labelling::logWithError(prefix, error);
        else
            logErrorMessage(prefix + QStringLiteral(" again: ") + description);
        return false;
    }
    // Copied before the segments are moved out below; reconcile reads the speaker confidence from
    // here.
    diarizer.latestResult = result;
    // At 16000 samples per second, 32000 samples are 2.0 s; taking 500 ms for them gives a factor
    // of 0.25. Empty input gives 0 instead of a division by zero.
    const double audioSeconds = double(samples.size()) / 16000.0;
    const double elapsedMs = double(timer.nsecsElapsed()) / 1e6;
    const double chunkFactor = audioSeconds > 0 ? elapsedMs / 1000.0 / audioSeconds : 0;
    pendingSamples += std::int64_t(samples.size());
    m_cost[channel] += elapsedMs;
    m_audio[channel] += audioSeconds;
    const double channelFactor = m_audio[channel] > 0 ? m_cost[channel] / 1000.0 / m_audio[channel] : 0;
    if (elapsedMs >= 1)
        logDebug(QString::asprintf("[StreamingDiarizer][%s] processChunk %.0fms, audio %.1fs (RTF %.3f), buffered "
                                   "%.1fs, %d segments returned -- session %.1fs processing wall time over %.0fs "
                                   "audio (RTF %.3f)",
                                   qUtf8Printable(channel), elapsedMs, audioSeconds, chunkFactor,
                                   double(pendingSamples) / 16000.0, int(result.segments.size()),
                                   m_cost[channel] / 1000.0, m_audio[channel], channelFactor));
    segments = std::move(result.segments);
    // Counts the audio fed since the last result that had segments.
    if (!segments.empty())
        pendingSamples = 0;
    return true;
}

// Both channels may use the same label for different people, so labels get a "sys:" or "mic:"
// prefix before they meet in one map. The rank identities are left in m_pendingRankIdentities for
// publish, which therefore has to follow this call.
std::vector<LabeledSegment> StreamingMeetingSpeakerLabelling::reconcile(const QString& reason)
{
    std::map<QString, NemotronSpeakerConfidence::Evidence> confidence;
    const auto collect = [&confidence](const std::shared_ptr<MeetingStreamingDiarizer>& diarizer,
                                       const QString& prefix) {
        if (!diarizer || !diarizer->latestResult)
            return;
        for (const auto& [speaker, evidence] : diarizer->latestResult->speakerConfidence)
            confidence[prefix + speaker] = evidence;
    };
    collect(m_system, QStringLiteral("sys:"));
    collect(m_microphone, QStringLiteral("mic:"));
    m_identity.nativeSpeakerConfidence = std::move(confidence);
    SpeakerIdentityTracker::Reconciled reconciled = m_identity.reconcile(
        m_systemSegments, m_microphoneSegments, reason == QStringLiteral("final"), m_system || m_microphone);
    m_pendingRankIdentities = std::move(reconciled.mintByRank);
    return std::move(reconciled.segments);
}

std::vector<MeetingSpeakerLabelling::TimelineVoice> StreamingMeetingSpeakerLabelling::voices() const
{
    std::vector<TimelineVoice> found;
    // With a single diarizer the system segments come from the mix, so they say nothing about the
    // channel.
    const bool tellsChannels = m_microphone != nullptr;
    const auto add = [&](const std::vector<LabeledSegment>& segments, const QString& channel) {
        for (const LabeledSegment& segment : segments) {
            // The key is built as in reconcile, for example "sys:" and the label. A label without
            // a number yet is left out.
            const auto mint = m_identity.mergedSpeakerNumbers.find(channel + QLatin1Char(':') + segment.speaker);
            if (mint == m_identity.mergedSpeakerNumbers.end())
                continue;
            found.push_back({mint->second, segment.start, segment.end,
                             tellsChannels ? std::optional<QString>(channel) : std::nullopt});
        }
    };
    add(m_systemSegments, QStringLiteral("sys"));
    add(m_microphoneSegments, QStringLiteral("mic"));
    return found;
}

void StreamingMeetingSpeakerLabelling::setSpeakerRosterSize(std::optional<qint64> size)
{
    // The tracker belongs to the queue. The new size shows in the next reconciliation, as nothing
    // is published here.
    m_queue->post([this, size] { m_identity.rosterSize = size; });
}

void StreamingMeetingSpeakerLabelling::setSpeakerNameOverrides(std::map<qint64, QString> names)
{
    m_queue->post([this, names = std::move(names)] { m_identity.setNameOverrides(names); });
}

void StreamingMeetingSpeakerLabelling::setAttributedMints(std::set<qint64> mints, const RecordingSession* session)
{
    m_queue->post([this, mints = std::move(mints), session] {
        // The numbers have meaning only within their own meeting. The pointer is compared, not
        // followed, so the session need not be alive by then.
        if (session == m_queueSession)
            m_identity.axAttributedMints = mints;
    });
}

// Lets changed names or numbers take effect without new audio. After the final pass or a failure
// both diarizers are gone and this does nothing.
void StreamingMeetingSpeakerLabelling::reconcileSpeakerIdentities(bool isFinal, const RecordingSession* session)
{
    m_queue->post([this, isFinal, session] {
        if (session != m_queueSession || (!m_system && !m_microphone))
            return;
        publish(reconcile(isFinal ? QStringLiteral("final") : QStringLiteral("live")));
    });
}

// Everything is gathered by value on the queue, so the main thread reads no queue-owned field. The
// session is checked again on delivery because a reset may come in between.
void StreamingMeetingSpeakerLabelling::publish(const std::vector<LabeledSegment>& segments)
{
    MeetingSpeakerLabelling::Publication publication{m_queueSession, segments, m_pendingRankIdentities, voices()};
    const std::weak_ptr<bool> alive = m_alive;
    postToMain([this, alive, publication = std::move(publication)]() mutable {
        if (alive.expired() || m_mainSession.get() != publication.session || !m_publish)
            return;
        m_publish(std::move(publication));
    });
}

// ---- Failure ----------------------------------------------------------------

void StreamingMeetingSpeakerLabelling::clearDiarizers()
{
    // Callers have to mirror the state afterwards. A chunk being processed keeps its diarizer
    // alive through its own pointer.
    m_system.reset();
    m_microphone.reset();
}

// Ends labelling for the session; recording goes on. Without a backlog, later flushes no longer
// pile up and diarizers that arrive late are not installed.
void StreamingMeetingSpeakerLabelling::labellingFailed(std::exception_ptr error, Session session,
                                                       std::optional<QString> reason)
{
    if (session != m_queueSession)
        return;
    speaker_labelling::logWithError(
        QStringLiteral("[Meeting] Deferred speaker labeling failed; audio/ASR are retained"), error);
    // Has to come before finishCatchup, which mirrors the state; the other way round m_systemReady
    // would stay true.
    clearDiarizers();
    finishCatchup();
    const QString text = reason.value_or(speaker_labelling::describe(error));
    const std::weak_ptr<bool> alive = m_alive;
    postToMain([this, alive, session, text] {
        if (alive.expired() || m_mainSession.get() != session)
            return;
        setUnavailableReason(text);
    });
}

// ---- Stop -------------------------------------------------------------------

QCoro::Task<void> StreamingMeetingSpeakerLabelling::waitForDiarizationAtStop(std::shared_ptr<RecordingSession> session)
{
    // Polls until the backlog is gone or patience runs out. Before the diarizers are ready the
    // limit counts from the start of the wait; afterwards it counts from the last progress, so a
    // long backlog may take its time as long as it keeps moving.
    const std::weak_ptr<bool> alive = m_alive;
    const Session identity = session.get();
    const double start = m_deps.scheduler.uptime();
    double lastProgressTime = start;
    // No read count is negative, so the first poll with a ready model counts as progress and a
    // model that became ready late gets the full limit.
    std::int64_t lastProgress = -1;
    for (;;) {
        // Read from the queue's mirror: a queue busy with a slow chunk must not hold the wait.
        const bool done = m_currentSession.load() != identity || !m_backlogPresent.load();
        if (done)
            co_return;
        const bool ready = m_systemReady.load();
        const std::int64_t progress = m_backlogRead.load();
        const double now = m_deps.scheduler.uptime();
        bool giveUp = false;
        if (ready) {
            if (progress != lastProgress)
                lastProgressTime = now;
            giveUp = now - lastProgressTime > kStopWaitSeconds;
            lastProgress = progress;
        } else {
            giveUp = now - start > kStopWaitSeconds;
        }
        if (giveUp)
            break;
        auto sleeping = m_deps.scheduler.sleep(kStopPollSeconds);
        co_await std::move(sleeping);
        if (alive.expired())
            co_return;
    }
    if (m_preparation)
        m_preparation->request_stop();
    // The queue drops the labelling when it gets to it; the reason is told now.
    m_backlogPresent = false;
    // Makes finishStreamingDiarization return at once instead of queueing behind the chunk that is
    // stuck.
    m_systemReady = false;
    m_queue->post([this, identity] {
        // The backlog may have been finished while this task waited; labelling is then not
        // dropped.
        if (identity == m_queueSession && m_backlog)
            labellingFailed(std::make_exception_ptr(MeetingDiarizationErrors::stopTimedOut()), identity);
    });
    if (m_mainSession.get() == identity)
        setUnavailableReason(MeetingDiarizationErrors::stopTimedOut().localizedDescription());
}

// When finishing fails, the segments collected so far stand in, so the final pass still has a
// timeline for the channel.
std::vector<LabeledSegment>
StreamingMeetingSpeakerLabelling::finalizeChannel(MeetingStreamingDiarizer& diarizer, const QString& channel,
                                                  const std::vector<LabeledSegment>& segments)
{
    try {
        DiarizationResult result = diarizer.finish();
        diarizer.latestResult = result;
        logDebug(diarizationSummaryLine(QStringLiteral("streaming-") + channel + QStringLiteral("-final"),
                                        speaker_labelling::liveSegments(result.segments)));
        return result.segments;
    } catch (...) {
        speaker_labelling::logWithError(QStringLiteral("[StreamingDiarizer][") + channel +
                                            QStringLiteral("] finalize failed"),
                                        std::current_exception());
        return segments;
    }
}

// Both channels are finished before they are reconciled, since identities are settled across them.
void StreamingMeetingSpeakerLabelling::finalPass(Session session)
{
    if (session != m_queueSession || !m_system)
        return;
    const std::shared_ptr<MeetingStreamingDiarizer> system = m_system;
    const std::shared_ptr<MeetingStreamingDiarizer> microphone = m_microphone;
    m_systemSegments = finalizeChannel(*system, QStringLiteral("system"), m_systemSegments);
    if (microphone)
        m_microphoneSegments = finalizeChannel(*microphone, QStringLiteral("mic"), m_microphoneSegments);
    const std::vector<LabeledSegment> final = reconcile(QStringLiteral("final"));
    logDebug(diarizationSummaryLine(QStringLiteral("streaming-final"), speaker_labelling::liveSegments(final)));
    // Has to precede clearDiarizers: voices looks at m_microphone to decide whether channels can
    // be told apart.
    publish(final);
    // With the system diarizer gone, a second final pass for the same session returns at once.
    clearDiarizers();
    mirrorState();
}

QCoro::Task<void>
StreamingMeetingSpeakerLabelling::finishStreamingDiarization(std::shared_ptr<RecordingSession> session)
{
    // Nothing to finish after a failure or a give-up; do not queue behind a slow chunk.
    if (m_currentSession.load() != session.get() || !m_systemReady.load())
        co_return;
    const Session identity = session.get();
    // Runs behind the flushes already queued, so their audio is included. When the wait ends the
    // final publication has been posted to the main thread, though it may not have been delivered
    // yet.
    auto finishing = m_queue->run([this, identity] { finalPass(identity); });
    co_await std::move(finishing);
}

// Read in one queue task, so the values fit together; the caller waits for the work queued ahead
// of it.
QCoro::Task<StreamingMeetingSpeakerLabelling::Snapshot> StreamingMeetingSpeakerLabelling::snapshot()
{
    auto reading = m_queue->run([this] {
        Snapshot snapshot;
        snapshot.hasBacklog = m_backlog != nullptr;
        snapshot.hasSystemDiarizer = m_system != nullptr;
        snapshot.hasMicrophoneDiarizer = m_microphone != nullptr;
        snapshot.backlogWritten = m_backlog ? m_backlog->writtenSamples() : 0;
        snapshot.backlogRead = m_backlog ? m_backlog->readSamples() : 0;
        snapshot.systemSegments = m_systemSegments;
        snapshot.microphoneSegments = m_microphoneSegments;
        snapshot.reportedFailures = m_reportedFailures;
        snapshot.pendingSystemSamples = m_pendingSystemSamples;
        return snapshot;
    });
    co_return co_await std::move(reading);
}

} // namespace velm
