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

void MeetingTranscriberLiveAdapter::markExternallyTranscribed(SampleRange range)
{
    m_transcriber->markExternallyTranscribed(range);
}

void MeetingTranscriberLiveAdapter::start()
{
    m_transcriber->start();
}

} // namespace velm
