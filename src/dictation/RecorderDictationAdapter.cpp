#include "dictation/RecorderDictationAdapter.h"

#include "audio/OpusOggStreamEncoder.h"
#include "audio/PcmBuffer.h"
#include "audio/Recorder.h"

namespace velm {

QCoro::Task<void> RecorderDictationAdapter::startRecording()
{
    co_await m_recorder.startRecording();
}

QCoro::Task<void> RecorderDictationAdapter::stopRecording()
{
    co_await m_recorder.stopRecording();
}

QCoro::Task<void> RecorderDictationAdapter::abortRecording()
{
    co_await m_recorder.cancelRecording();
}

QCoro::Task<bool> RecorderDictationAdapter::hasSlowInputStart()
{
    co_return co_await m_recorder.hasSlowMicrophoneStart();
}

bool RecorderDictationAdapter::isInputLive() const
{
    return m_recorder.isInputLive();
}

QCoro::Task<std::vector<float>> RecorderDictationAdapter::readSamplesFromFile(QString path)
{
    auto reading = m_recorder.readSamplesFromFile(std::move(path));
    co_return co_await std::move(reading);
}

void RecorderDictationAdapter::setLiveSampleSink(SampleSink sink)
{
    m_recorder.setLiveSampleSink(std::move(sink));
}

void RecorderDictationAdapter::setLiveLongFormSink(SampleSink sink)
{
    m_recorder.setLiveLongFormSink(std::move(sink));
}

void RecorderDictationAdapter::setLiveVocabSink(SampleSink sink)
{
    m_recorder.setLiveVocabSink(std::move(sink));
}

void RecorderDictationAdapter::setMicrophoneBufferCallback(SampleSink callback)
{
    if (!callback) {
        m_recorder.setMicrophoneBufferCallback({});
        return;
    }
    m_recorder.setMicrophoneBufferCallback(
        [callback = std::move(callback)](const std::vector<float>& samples, const std::optional<PcmBuffer>&) {
            callback(samples);
        });
}

void RecorderDictationAdapter::setSystemBufferCallback(SampleSink callback)
{
    m_recorder.setSystemBufferCallback(std::move(callback));
}

void RecorderDictationAdapter::setMixedBufferCallback(SampleSink callback)
{
    m_recorder.setMixedBufferCallback(std::move(callback));
}

void RecorderDictationAdapter::dropOpusStreamEncoder()
{
    m_recorder.takeOpusStreamEncoder();
}

void RecorderDictationAdapter::attachOpusStreamEncoder()
{
    m_recorder.setOpusStreamEncoder(std::make_shared<OpusOggStreamEncoder>(16000));
}

} // namespace velm
