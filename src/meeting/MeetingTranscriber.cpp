/*
 * Paces the transcription of a growing recording. poll() runs tick() at an interval and nudge()
 * runs it on demand; a pass either advances the streaming window or reads new audio and plans
 * chunks from m_transcribedCursor. submitChunk() parks a chunk's audio in m_pendingChunks under a
 * ticket and passes just the ticket on, to a queued job or a task of its own, and runChunk()
 * redeems it. m_inFlightChunks rises at submission and falls as runChunk() ends, which bounds the
 * planning. Passes and chunks suspend, so m_finishing, m_draining and m_cancelled are read again
 * after waits.
 */
#include "meeting/MeetingTranscriber.h"

#include "audio/OggOpusReader.h"
#include "audio/SileroVAD.h"
#include "processing/ProcessingQueue.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/NameTagger.h"
#include "util/OneShotEvent.h"
#include "util/SerialExecutor.h"

#include <algorithm>
#include <cmath>

namespace velm {

// Shared ownership is required, not a convenience: nudge(), tick() and the job and task starters
// use shared_from_this() or weak_from_this(), which need an owning shared_ptr.
std::shared_ptr<MeetingTranscriber> MeetingTranscriber::create(Config config, Dependencies dependencies)
{
    return std::shared_ptr<MeetingTranscriber>(new MeetingTranscriber(std::move(config), dependencies));
}

MeetingTranscriber::MeetingTranscriber(Config config, Dependencies dependencies)
    : m_session(dependencies.session), m_voiceModel(dependencies.voiceModel), m_queue(dependencies.queue),
      m_clock(dependencies.clock), m_names(dependencies.names), m_aligner(dependencies.aligner),
      m_batchDiarizer(dependencies.batchDiarizer), m_languageIdentifier(dependencies.languageIdentifier),
      m_crashReporter(dependencies.crashReporter), m_nameTagger(dependencies.nameTagger),
      m_mode(std::move(config.mode)), m_model(std::move(config.model)), m_config(config.chunks),
      m_userVocabulary(std::move(config.userVocabulary)), m_vadModelPath(std::move(config.vadModelPath)),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("MeetingTranscr"))), m_streaming(config.streaming),
      m_streamingConfig(config.streamingWindow), m_agreement(LocalAgreementTuning{2, 0.1f, 12, 1.0f}),
      m_languageSwitch(LanguageSwitchThresholds{0.8f, 0.6f})
{
    decideProfile();
    adjustConfig();
    const QString language = providerLanguageCode(m_mode.language);
    // Decided once, here: updateMode() leaves the flag and the tracker as they are, even when the
    // new mode has another language or voice model.
    m_tracksLanguage = language == u"auto" && m_mode.voiceModelID == u"cohere-transcribe-q4";
    if (m_tracksLanguage)
        m_languageTracker.emplace();
}

MeetingTranscriber::~MeetingTranscriber()
{
    // poll() may be asleep when the object goes. It shares this flag rather than the object, so
    // setting it lets the loop end at its next wake-up.
    if (m_pollStopped)
        *m_pollStopped = true;
    for (auto& [ticket, task] : m_chunkTasks)
        task.stop.request_stop();
}

CrashReporter& MeetingTranscriber::reporter() const
{
    return m_crashReporter ? *m_crashReporter : crashReporter();
}

const NameTagger& MeetingTranscriber::tagger() const
{
    return m_nameTagger ? *m_nameTagger : defaultNameTagger();
}

void MeetingTranscriber::decideProfile()
{
    m_backendProfile =
        m_mode.voiceModelID == u"kv-4" ? MeetingChunkBackendProfile::k4Cloud : MeetingChunkBackendProfile::standard;
}

void MeetingTranscriber::adjustConfig()
{
    // At 16000 samples a second the overlap is at least one second: a configured 8000 becomes
    // 16000, while 24000 stays. Running this again changes nothing, so updateMode() can repeat it.
    m_config.overlapSamples = std::max<qint64>(m_config.overlapSamples, 16000);
    // A cut inside speech waits until the whole overlap after it is there:
    // the next chunk drops what it hears mostly before the cut, which is only
    // sound when this chunk heard as far past the cut as that chunk hears
    // before it. With less, the end of a sentence across the cut is lost.
    m_config.hardCutLookaheadSamples = m_config.overlapSamples;
}

bool MeetingTranscriber::usesCloudBackend() const
{
    return m_backendProfile == MeetingChunkBackendProfile::k4Cloud || (m_model && m_model->engine == EngineType::cloud);
}

int MeetingTranscriber::inFlightLimit() const
{
    // Other cloud models also get a limit of 1; being a cloud backend changes how a chunk is run,
    // not how many run at once.
    return m_backendProfile == MeetingChunkBackendProfile::k4Cloud ? 3 : 1;
}

MeetingChunkConfig MeetingTranscriber::planningConfig() const
{
    // Until recordChunkService() has measured a chunk there is no adaptive cap, and 5.0 seconds
    // applies.
    return m_config.withCap(m_currentCapSeconds.value_or(5.0));
}

std::optional<qint64> MeetingTranscriber::firstUntranscribedSample() const
{
    // Retries can finish out of order, so the earliest start has to be searched for among queued,
    // failed and running chunks. With one queued at 160000 and one failed at 80000, the result is
    // 80000.
    std::optional<qint64> first;
    const auto consider = [&first](qint64 start) { first = first ? std::min(*first, start) : start; };
    for (const auto& [ticket, work] : m_pendingChunks)
        consider(work.plan.nominalRange.lower);
    for (const ChunkWork& work : m_failedChunks)
        consider(work.plan.nominalRange.lower);
    // runChunk() takes a chunk out of m_pendingChunks before transcribing it; without this list
    // its start would drop out of the answer while it runs.
    for (qint64 start : m_runningChunkStarts)
        consider(start);
    return first;
}

void MeetingTranscriber::settleChunkAt(qint64 nominalStart)
{
    // Removes at most one entry and does nothing when the start is absent, so settling a chunk a
    // second time does no harm.
    const auto found = std::find(m_runningChunkStarts.begin(), m_runningChunkStarts.end(), nominalStart);
    if (found != m_runningChunkStarts.end())
        m_runningChunkStarts.erase(found);
}

std::vector<std::pair<MeetingChunkPlan, int>> MeetingTranscriber::failedChunkPlans() const
{
    std::vector<std::pair<MeetingChunkPlan, int>> plans;
    for (const ChunkWork& work : m_failedChunks)
        plans.push_back({work.plan, work.attempts});
    return plans;
}

void MeetingTranscriber::markExternallyTranscribed(SampleRange range)
{
    if (range.isEmpty())
        return;
    m_externallyTranscribed.push_back(range);
    sortByStartSample(m_externallyTranscribed, [](const SampleRange& r) { return r.lower; });
    std::vector<SampleRange> merged;
    for (const SampleRange& r : m_externallyTranscribed) {
        // Needs the list sorted by start, so that comparing with the last merged range is enough.
        // Touching ranges join: 0-100 and 100-200 become 0-200. The max keeps a longer earlier
        // range whole: 0-300 followed by 100-200 stays 0-300.
        if (!merged.empty() && r.lower <= merged.back().upper)
            merged.back().upper = std::max(merged.back().upper, r.upper);
        else
            merged.push_back(r);
    }
    m_externallyTranscribed = std::move(merged);
}

void MeetingTranscriber::start()
{
    // m_pollStopped doubles as the mark of having been started, so a second call does not launch a
    // second loop.
    if (m_pollStopped || m_finishing)
        return;
    logMessage(QStringLiteral("[MeetingTranscriber] backend=%1 profile=%2 streaming=%3 cap=5.0-6.0s overlap=%4 "
                              "hardCutLookahead=%5 samples")
                   .arg(m_mode.voiceModelID, rawValue(m_backendProfile),
                        m_streaming ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(m_config.overlapSamples)
                   .arg(m_config.hardCutLookaheadSamples));
    m_pollStopped = std::make_shared<bool>(false);
    // Dropping the returned task does not end the loop: a QCoro task starts at once and runs on
    // without its handle.
    poll(weak_from_this(), m_pollStopped);
}

QCoro::Task<> MeetingTranscriber::poll(std::weak_ptr<MeetingTranscriber> weak, std::shared_ptr<bool> stopped)
{
    for (;;) {
        if (*stopped)
            co_return;
        double interval = 5;
        {
            // The strong reference lasts for the tick alone. Held across the sleep below, it would
            // keep an abandoned transcriber alive until the next wake-up.
            auto self = weak.lock();
            if (!self)
                co_return;
            interval = self->m_config.watchdogIntervalSeconds;
            auto ticking = self->tick();
            co_await ticking;
        }
        if (*stopped)
            co_return;
        MeetingClock* clock = nullptr;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            clock = &self->m_clock;
        }
        // The clock outlives every transcriber (it belongs to the composition root).
        auto sleeping = clock->sleep(interval);
        co_await sleeping;
    }
}

QCoro::Task<> MeetingTranscriber::nudge()
{
    if (m_finishing || m_cancelled)
        co_return;
    // Keeps the transcriber alive while the pass is suspended, even if the caller lets go of it
    // meanwhile.
    auto self = shared_from_this();
    auto ticking = tick();
    co_await ticking;
}

QCoro::Task<> MeetingTranscriber::drainForPause()
{
    if (m_finishing)
        co_return;
    auto self = shared_from_this();
    if (m_streaming) {
        auto flushing = flushStreamingWindow(true);
        co_await flushing;
    } else {
        auto draining = drain(true);
        co_await draining;
    }
}

void MeetingTranscriber::updateMode(Mode mode, std::optional<Model> model)
{
    m_mode = std::move(mode);
    m_model = std::move(model);
    // The profile follows the new voice model, and with it the in-flight limit and the route of
    // later chunks. Chunks already submitted stay on the route they were given, and m_streaming
    // keeps its value from construction.
    decideProfile();
    adjustConfig();
}

void MeetingTranscriber::cancel()
{
    // The two flags differ in effect: m_finishing stops new passes and makes runChunk() keep
    // unstarted chunks in the failed list, while m_cancelled makes it discard them.
    m_finishing = true;
    m_cancelled = true;
    if (m_pollStopped)
        *m_pollStopped = true;
    for (auto& [ticket, task] : m_chunkTasks)
        task.stop.request_stop();
    // Running tasks still see the stop request, because their tokens share the stop state and
    // outlive the map entry. The erase at the end of such a task then finds nothing, which is
    // harmless.
    m_chunkTasks.clear();
}

QCoro::Task<> MeetingTranscriber::tick()
{
    if (m_finishing || m_draining)
        co_return;
    auto self = shared_from_this();
    // One pass at a time: the reads and scans below suspend, and two passes
    // planning from the same cursor would cut the same chunk twice. A request
    // that comes meanwhile runs once the pass ends (one waits, more join it).
    if (m_ticking) {
        if (m_tickWaiting)
            co_return;
        m_tickWaiting = true;
        while (m_ticking) {
            // The local copy keeps the event alive while waiting, since the ending pass moves it
            // out of the member. The loop checks again because another pass may have begun before
            // this one resumes.
            std::shared_ptr<OneShotEvent> ended = m_tickEnded;
            auto waiting = ended->wait();
            co_await waiting;
        }
        m_tickWaiting = false;
        if (m_finishing || m_draining)
            co_return;
    }
    m_ticking = true;
    m_tickEnded = std::make_shared<OneShotEvent>();
    if (m_streaming) {
        auto advancing = advanceStreamingWindow();
        co_await advancing;
    } else {
        auto reading = readNewAudio();
        co_await reading;
        // During a backoff new audio is still read, but nothing is planned or retried. The flags
        // are tested again because the read suspended.
        if (!m_finishing && !m_draining && !(m_backoffUntil && *m_backoffUntil > m_clock.now())) {
            auto planning = planLiveChunks();
            co_await planning;
        }
    }
    // The gate opens before the event fires, so a waiter resumed from within set() can start its
    // pass. The event is moved to a local first, as that new pass puts its own into m_tickEnded.
    m_ticking = false;
    std::shared_ptr<OneShotEvent> ended = std::move(m_tickEnded);
    ended->set();
}

QCoro::Task<> MeetingTranscriber::planLiveChunks()
{
    while (m_inFlightChunks < inFlightLimit() && !m_failedChunks.empty()) {
        ChunkWork work = std::move(m_failedChunks.front());
        m_failedChunks.erase(m_failedChunks.begin());
        // A chunk with 3 or more attempts moves to the back and ends the retries of this pass; one
        // with 2 is still submitted. The break matters: with nothing but such chunks left, the
        // loop would rotate them forever.
        if (work.attempts > 2) {
            m_failedChunks.push_back(std::move(work));
            break;
        }
        submitChunk(work.plan, std::move(work.samples), work.attempts);
    }
    while (m_inFlightChunks < inFlightLimit() && !m_finishing && !m_draining) {
        skipExternallyTranscribed();
        const qint64 end = planningEnd();
        if (m_transcribedCursor >= end)
            break;
        // When planning ends short of the audio already read, waiting would not lengthen this
        // stretch, so the planner is told it is final and the shortcut below does not apply.
        const bool isFinal = end < m_head;
        // After a wait, no decision can change before the audio reaches the
        // point worked out then: scanning again sooner would only read the
        // same speech once more.
        if (!isFinal && m_waitingCursor == m_transcribedCursor && end < m_waitUntilHead)
            break;
        auto scanning = speechRanges(end);
        const std::vector<SampleRange> speech = co_await scanning;
        // A stop or a drain may have begun during the scan; cutting now would add a chunk behind
        // its back.
        if (m_finishing || m_draining)
            break;
        const MeetingChunkConfig config = planningConfig();
        const MeetingChunkDecision decision = planNextChunk(m_transcribedCursor, end, speech, isFinal, config);
        if (decision.kind == MeetingChunkDecision::Kind::wait) {
            // The wait is tied to the cursor it was worked out for, so it lapses as soon as the
            // cursor moves.
            m_waitingCursor = m_transcribedCursor;
            m_waitUntilHead = nextDecisionHead(m_transcribedCursor, end, speech, config);
        }
        if (decision.kind == MeetingChunkDecision::Kind::chunk) {
            // Copied before the cursor advances, because trimBuffer() may then release this audio.
            // The cursor moves to the end of the nominal range, not of the audio range, and the
            // max keeps it from going back.
            std::vector<float> audio = samples(decision.plan.audioRange.lower, decision.plan.audioRange.upper);
            m_transcribedCursor = std::max(m_transcribedCursor, decision.plan.nominalRange.upper);
            trimBuffer();
            submitChunk(decision.plan, std::move(audio), 0);
        } else if (decision.kind == MeetingChunkDecision::Kind::skip) {
            if (decision.skipTarget - m_transcribedCursor >= 16000)
                logMessage(QString::asprintf("[MeetingTranscriber] skip %.1f-%.1fs (%s, no speech in window)",
                                             double(m_transcribedCursor) / 16000.0,
                                             double(decision.skipTarget) / 16000.0, "live"));
            m_transcribedCursor = std::max(m_transcribedCursor, decision.skipTarget);
            trimBuffer();
        } else {
            break;
        }
    }
}

qint64 MeetingTranscriber::nextDecisionHead(qint64 start, qint64 end, const std::vector<SampleRange>& speech,
                                            const MeetingChunkConfig& config)
{
    // Example with start 0, a cap of 80000 samples and a lookahead of 16000: once 80000 samples
    // are there and the planner still waits, the next decision can come at 96000.
    const qint64 full = start + config.capSamples;
    if (end >= full)
        return full + config.hardCutLookaheadSamples; // waiting for the lookahead beyond the cap
    if (speech.empty())
        return full;
    const qint64 lastSpeechEnd = speech.back().upper;
    // A short window is cut once its last speech lies far enough from its
    // start and is followed by enough silence; more speech only moves that on.
    const qint64 cuttable = std::max(lastSpeechEnd, start + config.minChunkSamples) + config.trailingSilenceSamples;
    return std::min(cuttable, full);
}

void MeetingTranscriber::submitChunk(MeetingChunkPlan plan, std::vector<float> samples, int attempts)
{
    // Counted here and not when the work starts; otherwise the planning loops would go on
    // submitting while queued jobs wait.
    ++m_inFlightChunks;
    const int ticket = m_nextChunkTicket++;
    m_pendingChunks[ticket] = {plan, std::move(samples), attempts};
    if (!usesCloudBackend()) {
        enqueueJob(QStringLiteral("meeting-chunk"),
                   [ticket](MeetingTranscriber& self) { return self.runChunk(ticket); });
        return;
    }
    // The token is ignored because runChunk() looks it up by ticket, which also serves queued
    // chunks that have no task.
    startChunkTask(ticket, [ticket](MeetingTranscriber& self, std::stop_token) { return self.runChunk(ticket); });
}

void MeetingTranscriber::enqueueJob(QString label, std::function<QCoro::Task<>(MeetingTranscriber&)> work)
{
    std::weak_ptr<MeetingTranscriber> weak = weak_from_this();
    auto job = std::make_shared<ProcessingJob>(
        std::move(label), ProcessingPriority::deferrable, [weak, work]() -> QCoro::Task<> {
            // The coroutine lambda captures nothing and takes its values as parameters, which are
            // copied into the coroutine's frame. Captures would live in the closure and could
            // dangle once the job is destroyed while the work is suspended.
            return [](std::weak_ptr<MeetingTranscriber> weak,
                      std::function<QCoro::Task<>(MeetingTranscriber&)> work) -> QCoro::Task<> {
                auto self = weak.lock();
                if (!self)
                    co_return;
                auto running = work(*self);
                co_await running;
            }(weak, work);
        });
    m_queue.enqueue(std::move(job));
}

void MeetingTranscriber::startChunkTask(int ticket,
                                        std::function<QCoro::Task<>(MeetingTranscriber&, std::stop_token)> work)
{
    // The entry must exist before the coroutine below is called: it starts running at once, and
    // runChunk() looks for its stop token here.
    m_chunkTasks[ticket] = ChunkTask{};
    const std::stop_token stop = m_chunkTasks[ticket].stop.get_token();
    [](std::weak_ptr<MeetingTranscriber> weak, int ticket, std::stop_token stop,
       std::function<QCoro::Task<>(MeetingTranscriber&, std::stop_token)> work) -> QCoro::Task<> {
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            auto running = work(*self, stop);
            co_await running;
        }
        // The reference held for the work is gone by now and may have been the last one, so the
        // transcriber is locked anew before its map is touched.
        if (auto self = weak.lock())
            self->m_chunkTasks.erase(ticket);
    }(weak_from_this(), ticket, stop, std::move(work));
}

QCoro::Task<> MeetingTranscriber::runChunk(int ticket)
{
    auto found = m_pendingChunks.find(ticket);
    // The ticket may have been taken out of the map since submission. The in-flight slot still has
    // to be given back, or planning would stay blocked.
    if (found == m_pendingChunks.end() || m_cancelled) {
        if (found != m_pendingChunks.end())
            m_pendingChunks.erase(found);
        --m_inFlightChunks;
        co_return;
    }
    ChunkWork work = std::move(found->second);
    m_pendingChunks.erase(found);
    // Work that had not started when finishing began is kept with its audio, and its attempt count
    // is unchanged as nothing was tried.
    if (m_finishing) {
        addFailedChunk(work.plan, std::move(work.samples), work.attempts);
        --m_inFlightChunks;
        co_return;
    }
    // A queued chunk has no task entry and keeps this empty token, which never reports a stop.
    std::stop_token stop;
    if (auto task = m_chunkTasks.find(ticket); task != m_chunkTasks.end())
        stop = task->second.stop.get_token();
    ++m_runningChunks;
    m_runningChunkStarts.push_back(work.plan.nominalRange.lower);
    bool failed = false;
    try {
        auto transcribing = transcribeChunk(work.plan, work.samples, stop);
        co_await transcribing;
    } catch (const std::exception& error) {
        failed = true;
        // After a cancel an error is most likely the stop itself taking effect, and no retry will
        // follow, so it is not recorded.
        if (!m_cancelled)
            chunkFailed(work, error);
    }
    // Settled already when its text came; a failed chunk waits in the failed list.
    settleChunkAt(work.plan.nominalRange.lower);
    if (!failed) {
        m_consecutiveFailures = 0;
        m_backoffUntil.reset();
    }
    if (!m_finishing) {
        auto ticking = tick();
        co_await ticking;
    }
    --m_runningChunks;
    --m_inFlightChunks;
}

void MeetingTranscriber::recordChunkService(double seconds, double audioSeconds)
{
    // Written as a negation so that NaN is turned away along with zero and negative lengths.
    if (!(audioSeconds > 0))
        return;
    ++m_chunkServiceSamples;
    const double rtf = seconds / audioSeconds;
    // The first measurement sets the mean; later ones move it by 30 percent of the difference.
    // With a mean of 0.4, a chunk taking 4.5 s for 5 s of audio (0.9) gives 0.55.
    m_meanChunkRTF = m_chunkServiceSamples == 1 ? rtf : m_meanChunkRTF + 0.3 * (rtf - m_meanChunkRTF);
    const double cap = m_currentCapSeconds.value_or(5.0);
    // Faster transcription allows longer chunks, in steps of at most 0.5 s within 5.0 to 6.0. A
    // mean of 0.15 gives a target of about 6.7, so the cap goes 5.0, 5.5, 6.0 and stays; a mean of
    // 0.4 gives 2.5, and the clamp holds 5.0. A mean of zero takes 6.0 instead of dividing by it.
    const double target = m_meanChunkRTF > 0 ? 1.0 / m_meanChunkRTF : 6.0;
    double next = cap;
    if (target > cap + 0.5)
        next = cap + 0.5;
    else if (target < cap - 0.5)
        next = cap - 0.5;
    next = std::clamp(next, 5.0, 6.0);
    m_currentCapSeconds = next;
    if (next != cap)
        logDebug(QString::asprintf("[MeetingTranscriber] chunk cap %.1fs -> %.1fs (mean RTF %.2f)", cap, next,
                                   m_meanChunkRTF));
    // Tests this chunk's own ratio, not the mean, so a single slow chunk is reported even when the
    // average is still below 1.
    if (rtf >= 1)
        logErrorMessage(QString::asprintf(
            "[MeetingTranscriber] chunk RTF %.2f >= 1 -- transcription is slower than realtime, live transcript will "
            "fall behind (mean %.2f over %d chunks, cap %.1fs)",
            rtf, m_meanChunkRTF, m_chunkServiceSamples, next));
}

std::vector<LanguageSpan> MeetingTranscriber::mergedLanguageSpans() const
{
    return m_languageTracker ? m_languageTracker->mergedLanguageSpans() : std::vector<LanguageSpan>{};
}

} // namespace velm
