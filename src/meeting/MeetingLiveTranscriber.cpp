/*
 * Passes the live routes' transcriber calls on to a MeetingTranscriber whose ownership it shares.
 * The transcriber must not be null, since each call uses it untested. Most calls are plain
 * forwards; nudge and drain start work without waiting for it, and finish turns the final
 * transcript into the interface's own result.
 */
#include "meeting/MeetingLiveTranscriber.h"

#include "meeting/MeetingTranscriber.h"

namespace velm {

MeetingTranscriberLiveAdapter::MeetingTranscriberLiveAdapter(std::shared_ptr<MeetingTranscriber> transcriber)
    : m_transcriber(std::move(transcriber))
{
}

void MeetingTranscriberLiveAdapter::setOnTranscriptUpdate(TranscriptUpdate callback)
{
    m_transcriber->setOnTranscriptUpdate(std::move(callback));
}

void MeetingTranscriberLiveAdapter::setOnHypothesisUpdate(HypothesisUpdate callback)
{
    m_transcriber->setOnHypothesisUpdate(std::move(callback));
}

void MeetingTranscriberLiveAdapter::setLanguageSpanHandler(LanguageSpanHandler handler)
{
    m_transcriber->setLanguageSpanHandler(std::move(handler));
}

void MeetingTranscriberLiveAdapter::setOnChunkFailure(std::function<void(QString detail)> callback)
{
    m_transcriber->setOnChunkFailure(std::move(callback));
}

void MeetingTranscriberLiveAdapter::markExternallyTranscribed(SampleRange range)
{
    m_transcriber->markExternallyTranscribed(range);
}

void MeetingTranscriberLiveAdapter::start()
{
    m_transcriber->start();
}

void MeetingTranscriberLiveAdapter::nudge()
{
    // The task is dropped, not awaited: a QCoro task runs on without its handle, and the caller
    // does not learn when it ends.
    auto nudging = m_transcriber->nudge();
    Q_UNUSED(nudging);
}

void MeetingTranscriberLiveAdapter::drainForPause()
{
    auto draining = m_transcriber->drainForPause();
    Q_UNUSED(draining);
}

void MeetingTranscriberLiveAdapter::updateMode(Mode mode, std::optional<Model> model)
{
    m_transcriber->updateMode(std::move(mode), std::move(model));
}

QCoro::Task<MeetingLiveTranscriber::Final> MeetingTranscriberLiveAdapter::finish()
{
    // The local copy keeps the transcriber alive across the wait, even if this adapter is
    // destroyed meanwhile.
    const std::shared_ptr<MeetingTranscriber> transcriber = m_transcriber;
    auto finishing = transcriber->finish(std::nullopt, true, std::nullopt);
    MeetingTranscriber::FinalTranscript transcript = co_await std::move(finishing);
    // Language spans and compute time are read after the finish, so they include its work.
    Final final{std::move(transcript.text), std::move(transcript.segments), transcriber->mergedLanguageSpans(),
                transcriber->computeMs()};
    co_return final;
}

void MeetingTranscriberLiveAdapter::cancel()
{
    m_transcriber->cancel();
}

std::optional<qint64> MeetingTranscriberLiveAdapter::firstUntranscribedSample() const
{
    return m_transcriber->firstUntranscribedSample();
}

} // namespace velm
