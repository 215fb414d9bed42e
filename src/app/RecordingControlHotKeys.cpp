#include "app/RecordingControlHotKeys.h"

#include "app/RecordingControl.h"
#include "app/RecordingEngine.h"

#include <QCoroSignal>

namespace velm {

QCoro::Task<void> RecordingControlHotKeys::toggleRecording()
{
    co_await m_control.toggleRecording();
}

void RecordingControlHotKeys::cancelRecording()
{
    m_control.cancelRecording();
}

int RecordingControlHotKeys::recordingStartGeneration() const
{
    return m_control.recordingStartGeneration();
}

bool RecordingControlHotKeys::hasEngineStart() const
{
    // Every start creates its engine start in the same turn as it counts
    // itself, and the last one stays until the next start.
    return m_control.recordingStartGeneration() > 0;
}

QCoro::Task<void> RecordingControlHotKeys::engineStartFinished()
{
    if (m_control.isEngineStartRunning())
        co_await qCoro(&m_control, &RecordingControl::engineStartFinished);
}

RecordingState RecordingControlHotKeys::engineState() const
{
    return m_engine ? m_engine->currentState() : RecordingState::initializing;
}

bool RecordingControlHotKeys::isEngineStarting() const
{
    return m_engine && m_engine->isStartingRecording();
}

QCoro::Task<void> RecordingControlHotKeys::cancelEngineRecording()
{
    if (m_engine)
        co_await m_engine->cancelRecording();
}

} // namespace velm
