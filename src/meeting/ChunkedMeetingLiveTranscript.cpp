/*
 * Runs one chunked transcriber per recording and passes its updates and final text on. start()
 * builds and wires it, append() nudges it through m_context, and stopAndDrain() or cancel() ends
 * it. Those members are empty between recordings, which the other calls take as nothing to do.
 */
#include "meeting/ChunkedMeetingLiveTranscript.h"

#include "history/RecordingSession.h"
#include "util/Logger.h"
#include "util/MainThread.h"

namespace velm {

ChunkedMeetingLiveTranscript::ChunkedMeetingLiveTranscript(Dependencies dependencies) : m_deps(std::move(dependencies))
{
}

ChunkedMeetingLiveTranscript::~ChunkedMeetingLiveTranscript()
{
    cancel();
}

bool ChunkedMeetingLiveTranscript::start(std::shared_ptr<RecordingSession> session, Mode mode,
                                         std::optional<Model> model, std::function<void(Update)> onUpdate)
{
    // Comes before the engine check, so a start that is refused still ends the previous transcript
    // and leaves no session held.
    cancel();
    if (m_deps.engineAvailable && !m_deps.engineAvailable()) {
        logMessage("[Meeting] no speech engine for the live transcript; recording without one");
        return false;
    }
    MeetingTranscriber::Config config;
    config.mode = std::move(mode);
    config.model = std::move(model);
    config.chunks = MeetingChunkConfig{};
    // Runs after the mode, model and chunk defaults are set, so the hook sees them and can
    // override each one.
    if (m_deps.configure)
        m_deps.configure(config);
    // Stored before the next line dereferences the member to hand the session to the transcriber.
    m_session = std::move(session);
    MeetingTranscriber::Dependencies dependencies{*m_session, m_deps.voiceModel, m_deps.queue, m_deps.clock};
    dependencies.names = m_deps.names;
    dependencies.aligner = m_deps.aligner;
    dependencies.languageIdentifier = m_deps.languageIdentifier;
    m_transcriber = MeetingTranscriber::create(std::move(config), dependencies);
    // Set before start() so that the first update already finds its receiver; an empty onUpdate is
    // tolerated.
    m_transcriber->setOnTranscriptUpdate([onUpdate](QString text, std::vector<RecordingSegment> segments) {
        if (onUpdate)
            onUpdate({std::move(text), std::move(segments)});
    });
    m_context = std::make_shared<QObject>();
    m_transcriber->start();
    return true;
}

void ChunkedMeetingLiveTranscript::append(const std::vector<float>&, qint64, qint64)
{
    // The transcriber reads output.ogg itself; a write only wakes it early.
    const std::weak_ptr<MeetingTranscriber> weak = m_transcriber;
    QObject* context = m_context.get();
    if (!context)
        return;
    // The weak pointer keeps a nudge still queued from prolonging the transcriber's life; once
    // that is gone, the nudge does nothing.
    postTo(context, [weak] {
        if (const auto transcriber = weak.lock()) {
            auto nudging = transcriber->nudge();
            Q_UNUSED(nudging);
        }
    });
}

void ChunkedMeetingLiveTranscript::pause()
{
    if (!m_transcriber)
        return;
    // The task is not awaited: pause() returns without waiting for the drain to finish.
    auto draining = m_transcriber->drainForPause();
    Q_UNUSED(draining);
}

void ChunkedMeetingLiveTranscript::switchVoiceModel(Mode mode, std::optional<Model> model)
{
    if (m_transcriber)
        m_transcriber->updateMode(std::move(mode), std::move(model));
}

QCoro::Task<MeetingLiveTranscriptPort::Final> ChunkedMeetingLiveTranscript::stopAndDrain()
{
    // Taken out of the member before the first suspension, so a cancel() during the drain finds no
    // transcriber to cancel, and a second stop gets an empty result at once.
    const std::shared_ptr<MeetingTranscriber> transcriber = std::exchange(m_transcriber, nullptr);
    m_context.reset();
    if (!transcriber)
        co_return Final{};
    auto finishing = transcriber->finish(std::nullopt, true, std::nullopt);
    MeetingTranscriber::FinalTranscript transcript = co_await std::move(finishing);
    m_session.reset();
    co_return Final{std::move(transcript.text), std::move(transcript.segments)};
}

void ChunkedMeetingLiveTranscript::cancel()
{
    if (m_transcriber)
        std::exchange(m_transcriber, nullptr)->cancel();
    m_context.reset();
    m_session.reset();
}

} // namespace velm
