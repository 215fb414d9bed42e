/*
 * Passes recording control, file reading and the live sinks on to the recorder, and does work of
 * its own mainly for the Opus stream. attachOpusStreamEncoder() gives the recorder a new encoder;
 * afterwards dropOpusStreamEncoder() discards it, or takeRecordedOpusAudio() takes it out, flushes
 * it, finishes its file on the file queue and returns the bytes. Either way the recorder is left
 * without an encoder, so another has to be attached before the next recording that should yield
 * Opus audio.
 */
#include "dictation/RecorderDictationAdapter.h"

#include "audio/OpusOggStreamEncoder.h"
#include "audio/PcmBuffer.h"
#include "audio/Recorder.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QFile>

namespace velm {

RecorderDictationAdapter::RecorderDictationAdapter(Recorder& recorder)
    : m_recorder(recorder), m_fileQueue(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.opusTake")))
{
}

RecorderDictationAdapter::~RecorderDictationAdapter() = default;

QCoro::Task<void> RecorderDictationAdapter::startRecording()
{
    co_await m_recorder.startRecording();
}

QCoro::Task<void> RecorderDictationAdapter::stopRecording()
{
    QCoro::Task<void> stopping = m_recorder.stopRecording();
    co_await std::move(stopping);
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
    // Wrapped in the lambda below, an empty callback would reach the recorder as one that is set,
    // and the next buffer would call it.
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
    // The returned encoder is dropped at once, so its stream is neither finished nor read.
    m_recorder.takeOpusStreamEncoder();
}

void RecorderDictationAdapter::attachOpusStreamEncoder()
{
    m_recorder.setOpusStreamEncoder(std::make_shared<OpusOggStreamEncoder>(16000));
}

// Answers no value when no encoder was attached, when finishing failed, when the samples were
// trimmed or when the finished file cannot be opened, so a caller must be able to go on without
// the Opus audio.
QCoro::Task<std::optional<QByteArray>> RecorderDictationAdapter::takeRecordedOpusAudio(bool samplesTrimmed)
{
    // Taken under the recorder's microphone lock: the audio callback never
    // sees a half-removed encoder, and every block it already handed over is
    // queued on the encoder before the flush below.
    std::shared_ptr<OpusOggStreamEncoder> encoder = m_recorder.takeOpusStreamEncoder();
    if (!encoder)
        co_return std::nullopt;
    co_await encoder->flush();
    // The lambda shares ownership of the encoder, which keeps it alive while this runs on the file
    // queue. Finishing is needed even for trimmed samples, since it gives the path of the file to
    // delete.
    auto finishAndRead = [encoder, samplesTrimmed]() -> std::optional<QByteArray> {
        QString path;
        try {
            path = encoder->finish();
        } catch (const std::exception& error) {
            // The file stays with the encoder, which deletes it when it goes.
            logError(QStringLiteral("OpusStreamEncoder.finish failed: ") + QString::fromUtf8(error.what()));
            crashReporter().captureError(error);
            return std::nullopt;
        }
        std::optional<QByteArray> audio;
        // Silence removal cut the samples: the stream no longer matches them.
        if (!samplesTrimmed) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                audio = file.readAll();
        }
        // Reached only after finish() succeeded, and also when nothing was read: the file is
        // removed here in each of these cases.
        encoder->setConsumed(true);
        QFile::remove(path);
        return audio;
    };
    auto finishing = m_fileQueue->run(std::move(finishAndRead));
    co_return co_await finishing;
}

} // namespace velm
