/*
 * Passes the calls of recording control on to the dictation engine and keeps no state of its own.
 * The asynchronous calls finish when the engine's own task finishes. Two calls change their
 * argument on the way: a false stop request is dropped, and an empty field text becomes no text.
 */
#include "app/EngineRecordingAdapter.h"

#include "dictation/DictationEngine.h"

namespace velm {

RecordingState EngineRecordingAdapter::currentState() const
{
    return m_engine.currentState();
}

void EngineRecordingAdapter::setState(RecordingState state)
{
    m_engine.setState(state);
}

bool EngineRecordingAdapter::isStartingRecording() const
{
    return m_engine.isStartingRecording();
}

bool EngineRecordingAdapter::isStopRequestedDuringStart() const
{
    return m_engine.isStopRequestedDuringStart();
}

void EngineRecordingAdapter::setStopRequestedDuringStart(bool requested)
{
    // The engine clears the request itself when the next start begins.
    if (requested)
        m_engine.setStopRequestedDuringStart();
}

bool EngineRecordingAdapter::isLongRecording() const
{
    return m_engine.isLongRunningDictation();
}

int EngineRecordingAdapter::progress() const
{
    return m_engine.activeTranscribeProgress();
}

QCoro::Task<void> EngineRecordingAdapter::startRecording()
{
    // The task is held in a local, which lives in the coroutine frame until the await is over.
    auto starting = m_engine.startRecording();
    co_await std::move(starting);
}

QCoro::Task<void> EngineRecordingAdapter::stopRecording(const QString& text)
{
    // "abc" is passed on as a value and an empty string as nullopt. The parameter is a reference,
    // so it is copied here, before the first suspension.
    std::optional<QString> fieldText;
    if (!text.isEmpty())
        fieldText = text;
    auto stopping = m_engine.stopRecording(std::move(fieldText));
    co_await std::move(stopping);
}

QCoro::Task<void> EngineRecordingAdapter::cancelRecording()
{
    auto cancelling = m_engine.cancelRecording();
    co_await std::move(cancelling);
}

QCoro::Task<void> EngineRecordingAdapter::restartRealtimeStreaming()
{
    auto restarting = m_engine.restartRealtimeStreaming();
    co_await std::move(restarting);
}

std::optional<QString> EngineRecordingAdapter::loadedModel() const
{
    return m_engine.loadedModel();
}

QCoro::Task<void> EngineRecordingAdapter::loadModel()
{
    auto loading = m_engine.loadModel();
    co_await std::move(loading);
}

} // namespace velm
