/*
 * Lets recording control work against the RecordingEngine interface while the work is done by a
 * DictationEngine.
 */
#pragma once

#include "app/RecordingEngine.h"

namespace velm {

// A forward declaration is enough because the class holds just a reference, so includers do not
// pull in the engine's header.
class DictationEngine;

/// The dictation engine as recording control drives it. Main thread.
class EngineRecordingAdapter final : public RecordingEngine {
public:
    explicit EngineRecordingAdapter(DictationEngine& engine) : m_engine(engine) {}

    RecordingState currentState() const override;
    void setState(RecordingState state) override;
    bool isStartingRecording() const override;
    bool isStopRequestedDuringStart() const override;
    void setStopRequestedDuringStart(bool requested) override;
    bool isLongRecording() const override;
    int progress() const override;
    QCoro::Task<void> startRecording() override;
    QCoro::Task<void> stopRecording(const QString& text) override;
    QCoro::Task<void> cancelRecording() override;
    QCoro::Task<void> restartRealtimeStreaming() override;
    std::optional<QString> loadedModel() const override;
    QCoro::Task<void> loadModel() override;

private:
    // Not owned: the engine must outlive this adapter and tasks started through it.
    DictationEngine& m_engine;
};

} // namespace velm
