#pragma once

#include "app/HotKeyEnvironment.h"

namespace velm {

class RecordingEngine;
class RecordingControl;

/// The hot-key handlers' view of the recording control and the dictation
/// engine. `engine` may be null (no engine built): nothing then runs.
/// Main thread only.
class RecordingControlHotKeys final : public HotKeyRecording {
public:
    RecordingControlHotKeys(RecordingControl& control, RecordingEngine* engine) : m_control(control), m_engine(engine)
    {
    }

    QCoro::Task<void> toggleRecording() override;
    void cancelRecording() override;
    int recordingStartGeneration() const override;
    bool hasEngineStart() const override;
    QCoro::Task<void> engineStartFinished() override;
    RecordingState engineState() const override;
    bool isEngineStarting() const override;
    QCoro::Task<void> cancelEngineRecording() override;

private:
    RecordingControl& m_control;
    RecordingEngine* m_engine;
};

} // namespace velm
