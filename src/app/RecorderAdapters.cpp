/*
 * Adapters let the recorder reach the history registry, the active mode and the application state
 * through its own port interfaces. The registry, mode and state adapters hold plain references and
 * keep no copies, so the objects behind them must outlive them. Audio samples go from the port
 * that dictation() hands out straight to the recording session, and the completion callbacks are
 * passed on with them.
 */
#include "app/RecorderAdapters.h"

#include "dictation/ApplicationState.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "modes/ModeManager.h"

namespace velm {
namespace {

/// One dictation session's files behind the recorder's port.
class SessionAudioPort final : public RecorderSession {
public:
    explicit SessionAudioPort(std::shared_ptr<RecordingSession> session) : m_session(std::move(session)) {}
    RecordingAudioFormat audioFormat() const override { return m_session->audioFormat(); }
    void appendOggSamples(std::vector<float> samples, std::function<void()> completion) override
    {
        m_session->writeOpusSamples(std::move(samples), false, std::move(completion));
    }
    void appendWavSamples(std::vector<float> samples, std::function<void()> completion) override
    {
        m_session->writeWaveSamples(std::move(samples), std::nullopt, std::move(completion));
    }
    void finishOpusStream(std::function<void()> completion) override
    {
        m_session->finishOpusStream(std::move(completion));
    }

private:
    // Shared ownership: the session stays alive for as long as the recorder holds this port.
    std::shared_ptr<RecordingSession> m_session;
};

} // namespace

std::shared_ptr<RecorderSession> HistoryRecorderSessions::dictation() const
{
    auto session = m_registry.dictation();
    // Without a current dictation the result is null rather than an empty port, so callers must
    // check it.
    if (!session)
        return nullptr;
    return std::make_shared<SessionAudioPort>(std::move(session));
}

void HistoryRecorderSessions::setDictationMicActive(bool active)
{
    m_registry.setDictationMicActive(active);
}

bool ModeRecorderSource::useSystemAudio() const
{
    // Asked anew on every call, so a mode switch counts from the next call on.
    return m_modes.activeMode().useSystemAudio;
}

std::optional<PlaybackSuppression> ModeRecorderSource::playbackBehavior() const
{
    return m_modes.activeMode().playbackBehavior;
}

QString ModeRecorderSource::defaultPlaybackBehavior() const
{
    return m_modes.defaultPlaybackBehaviorRaw();
}

RecordingState StateRecorderAdapter::recordingState() const
{
    return m_state.recordingState();
}

void StateRecorderAdapter::setPendingSilentMicWarning(std::optional<SilentMicWarning> warning)
{
    m_state.setPendingSilentMicWarning(std::move(warning));
}

} // namespace velm
