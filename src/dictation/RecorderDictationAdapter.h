/*
 * Declares a thin forwarder to a recorder it does not own, with a file queue of its own for
 * finishing the Opus stream.
 */
#pragma once

#include "dictation/DictationPorts.h"

#include <memory>

namespace velm {

class Recorder;
class SerialExecutor;

/// The application's recorder seen through the engine's narrow port.
class RecorderDictationAdapter final : public DictationRecorder {
public:
    explicit RecorderDictationAdapter(Recorder& recorder);
    // Defined in the .cpp, where SerialExecutor is a complete type: the unique_ptr below cannot
    // delete a type that is only declared, as it is here.
    ~RecorderDictationAdapter() override;
    QCoro::Task<void> startRecording() override;
    QCoro::Task<void> stopRecording() override;
    QCoro::Task<void> abortRecording() override;
    QCoro::Task<bool> hasSlowInputStart() override;
    bool isInputLive() const override;
    void setLiveSampleSink(SampleSink sink) override;
    void setLiveLongFormSink(SampleSink sink) override;
    void setLiveVocabSink(SampleSink sink) override;
    void setMicrophoneBufferCallback(SampleSink callback) override;
    void setSystemBufferCallback(SampleSink callback) override;
    void setMixedBufferCallback(SampleSink callback) override;
    void dropOpusStreamEncoder() override;
    void attachOpusStreamEncoder() override;
    QCoro::Task<std::optional<QByteArray>> takeRecordedOpusAudio(bool samplesTrimmed) override;

private:
    // Not owned: the recorder has to outlive this adapter and the tasks it has started.
    Recorder& m_recorder;
    /// Finishing syncs the file to disk: never on the main thread.
    std::unique_ptr<SerialExecutor> m_fileQueue;
};

} // namespace velm
