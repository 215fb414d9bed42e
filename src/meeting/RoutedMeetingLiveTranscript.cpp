/*
 * Runs the live transcript of one meeting at a time on top of `MeetingLiveRoutes`, which asks back
 * for a transcriber when it wants one. `start` stores the session, mode and model and opens the
 * routes; `append` then feeds audio, and the routes' signals lead through `publish` to the update
 * callback. `stopAndDrain` ends the stream, drains the transcriber and returns the merged result,
 * while `cancel` drops the meeting without one. `m_running` and the meeting number keep late work
 * from one meeting out of the next.
 */
#include "meeting/RoutedMeetingLiveTranscript.h"

#include "history/RecordingSession.h"
#include "util/Logger.h"
#include "util/MainThread.h"

namespace velm {

RoutedMeetingLiveTranscript::RoutedMeetingLiveTranscript(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_context(std::make_unique<QObject>())
{
    MeetingLiveRoutes::Dependencies routes;
    routes.fetchKey = m_deps.fetchKey;
    routes.makeDeepgram = m_deps.makeDeepgram;
    routes.makeElevenLabs = m_deps.makeElevenLabs;
    routes.makeTranscriber = [this](bool streaming) { return makeTranscriber(streaming); };
    m_routes = std::make_unique<MeetingLiveRoutes>(std::move(routes));
    // `m_context` is the receiver of these connections, so destroying it ends them all.
    QObject::connect(m_routes.get(), &MeetingLiveRoutes::liveTranscriptPublished, m_context.get(),
                     [this] { publish(); });
    QObject::connect(m_routes.get(), &MeetingLiveRoutes::transcriptLanguageSpansChanged, m_context.get(),
                     [this] { publish(); });
    QObject::connect(m_routes.get(), &MeetingLiveRoutes::chunkTranscriptionFailed, m_context.get(),
                     [this](const QString& detail) {
                         if (m_onChunkFailure)
                             m_onChunkFailure(detail);
                     });
}

void RoutedMeetingLiveTranscript::setChunkFailureHandler(std::function<void(QString detail)> onFailure)
{
    m_onChunkFailure = std::move(onFailure);
}

// `cancel` needs the routes and the transcriber, so it runs while all members still exist;
// dropping the context then cuts the signal connections before the rest is destroyed.
RoutedMeetingLiveTranscript::~RoutedMeetingLiveTranscript()
{
    cancel();
    m_context.reset();
}

// Uses the session, mode and model current at the time of the call, so a transcriber requested
// mid-meeting gets the latest voice model. Null means the meeting goes on without a transcriber,
// and callers check for that.
std::shared_ptr<MeetingLiveTranscriber> RoutedMeetingLiveTranscript::makeTranscriber(bool streaming)
{
    if (!m_session)
        return nullptr;
    if (m_deps.engineAvailable && !m_deps.engineAvailable()) {
        logMessage("[Meeting] no speech engine for the live transcript; recording without one");
        return nullptr;
    }
    if (m_deps.makeTranscriber)
        return m_deps.makeTranscriber(m_session, m_mode, m_model, streaming);
    if (!m_deps.voiceModel || !m_deps.queue || !m_deps.clock)
        return nullptr;
    MeetingTranscriber::Config config;
    config.mode = m_mode;
    config.model = m_model;
    config.chunks = MeetingChunkConfig{};
    config.streaming = streaming;
    // Runs after the defaults are filled in, so it can override any of them.
    if (m_deps.configure)
        m_deps.configure(config);
    MeetingTranscriber::Dependencies dependencies{*m_session, *m_deps.voiceModel, *m_deps.queue, *m_deps.clock};
    dependencies.names = m_deps.names;
    dependencies.aligner = m_deps.aligner;
    dependencies.languageIdentifier = m_deps.languageIdentifier;
    dependencies.batchDiarizer = m_deps.batchDiarizer;
    return std::make_shared<MeetingTranscriberLiveAdapter>(MeetingTranscriber::create(std::move(config), dependencies));
}

bool RoutedMeetingLiveTranscript::start(std::shared_ptr<RecordingSession> session, Mode mode,
                                        std::optional<Model> model, std::function<void(Update)> onUpdate)
{
    // Must come before the new session is stored, because `cancel` resets `m_session`.
    cancel();
    m_session = std::move(session);
    m_mode = std::move(mode);
    m_model = std::move(model);
    m_onUpdate = std::move(onUpdate);
    // Set before the routes start, since `publish` drops any update that arrives while this is
    // false.
    m_running = true;
    m_routes->startLiveTranscription(++m_meeting, m_mode);
    return true;
}

void RoutedMeetingLiveTranscript::publish()
{
    if (!m_running || !m_onUpdate)
        return;
    // Stays empty without a transcriber or when it reports no sample. Otherwise the sample index
    // becomes seconds: an index equal to `kMeetingSampleRate` gives 1.0.
    std::optional<double> untranscribedFrom;
    if (const auto& transcriber = m_routes->transcriber())
        if (const std::optional<qint64> sample = transcriber->firstUntranscribedSample())
            untranscribedFrom = double(*sample) / double(kMeetingSampleRate);
    m_onUpdate({m_routes->liveTranscript(), m_routes->transcriptSegments(), m_routes->transcriptLanguageSpans(),
                m_routes->hypothesisSegment(), untranscribedFrom});
}

void RoutedMeetingLiveTranscript::append(const std::vector<float>& mix, qint64 from, qint64 to)
{
    // Capture executor: the stream takes the span without waiting; the
    // transcriber reads output.ogg itself, so a write only wakes it early.
    const quint64 meeting = m_meeting;
    m_routes->feedRealtimeStream(meeting, mix, from, to);
    // The meeting may have ended or been replaced by the time this runs, so the number captured at
    // the call is compared again.
    postTo(m_context.get(), [this, meeting] {
        if (m_running && meeting == m_meeting && m_routes->transcriber())
            m_routes->transcriber()->nudge();
    });
}

void RoutedMeetingLiveTranscript::pause()
{
    if (m_running && m_routes->transcriber())
        m_routes->transcriber()->drainForPause();
}

void RoutedMeetingLiveTranscript::switchVoiceModel(Mode mode, std::optional<Model> model)
{
    // Stored even when no transcriber exists, so one made later starts with the new choice.
    m_mode = mode;
    m_model = model;
    if (m_running && m_routes->transcriber())
        m_routes->transcriber()->updateMode(std::move(mode), std::move(model));
}

QCoro::Task<void> RoutedMeetingLiveTranscript::finishRealtime()
{
    // Leaves `m_running` set, because `stopAndDrain` still has to collect the result.
    if (!m_running)
        co_return;
    auto ending = m_routes->finishRealtimeAtStop(m_meeting, false);
    co_await std::move(ending);
}

QCoro::Task<MeetingLiveTranscriptPort::Final> RoutedMeetingLiveTranscript::stopAndDrain()
{
    if (!m_running)
        co_return Final{};
    const quint64 meeting = m_meeting;
    // The stream has ended by now (once more does nothing); one that lost
    // audio handed the rest of the recording to a transcriber, drained below.
    auto ending = m_routes->finishRealtimeAtStop(meeting, false);
    co_await std::move(ending);
    // During a wait the meeting can be cancelled or another one started. The same check follows
    // each wait and returns an empty result without touching the newer meeting's state.
    if (!m_running || meeting != m_meeting)
        co_return Final{};
    std::vector<LanguageSpan> languageSpans = m_routes->transcriptLanguageSpans();
    std::optional<qint64> processingTime;
    // The local shared pointer keeps the transcriber alive while the coroutine is suspended, even
    // if the routes let go of theirs.
    if (const std::shared_ptr<MeetingLiveTranscriber> transcriber = m_routes->transcriber()) {
        auto finishing = transcriber->finish();
        MeetingLiveTranscriber::Final drained = co_await std::move(finishing);
        if (!m_running || meeting != m_meeting)
            co_return Final{};
        languageSpans = std::move(drained.languageSpans);
        processingTime = drained.processingTime;
        // Has to happen before the transcript and segments are read for the result below, or the
        // drained text would be missing from it.
        m_routes->applyFinalChunkedTranscript(meeting, std::move(drained.text), std::move(drained.segments));
    } else {
        // A cloud route without a fallback: the realtime segments alone.
        m_routes->applyFinalChunkedTranscript(meeting, QString(), {});
    }
    Final final{m_routes->liveTranscript(), m_routes->transcriptSegments(), std::move(languageSpans), processingTime};
    // Cleared only now, so updates during the drain still reach the callback. From here a later
    // `cancel` does nothing for this meeting.
    m_running = false;
    m_session.reset();
    co_return final;
}

void RoutedMeetingLiveTranscript::cancel()
{
    if (!m_running)
        return;
    // Cleared first, so signals raised while closing no longer publish.
    m_running = false;
    if (const std::shared_ptr<MeetingLiveTranscriber> transcriber = m_routes->transcriber())
        transcriber->cancel();
    // A discarded meeting's stream closes at once, without a fallback.
    auto closing = m_routes->finishRealtimeAtStop(m_meeting, true);
    Q_UNUSED(closing);
    m_session.reset();
}

} // namespace velm
