/*
 * Changes the voice model of a running meeting in place, or leaves it and says why in a notice. A
 * switch goes through its refusals first and replaces the model only once they have passed; the
 * session, the mode and the live transcript then follow, and the new model is preloaded in the
 * background. The setters emit only on a change.
 */
#include "meeting/MeetingManager.h"

#include "history/RecordingSession.h"
#include "meeting/MeetingTranscriptionRoute.h"
#include "util/Logger.h"

namespace velm {

void MeetingManager::switchLiveVoiceModel(const Mode& mode)
{
    if (m_state != State::recording || !m_session || !m_liveTranscriptRunning)
        return;
    const std::optional<Model> requested = m_deps.modes.voiceModel(mode.voiceModelID);
    // Until a live model is set, the meeting's mode names the current one.
    const QString currentID = m_liveVoiceModel ? m_liveVoiceModel->id : m_mode.voiceModelID;
    if (mode.voiceModelID == currentID)
        return;
    if (m_usesRealtimeTranscription) {
        setVoiceModelSwitchNotice(
            tr("Can't switch voice models while streaming realtime — applies to your next meeting"));
        return;
    }
    if (routeForVoiceModel(mode.voiceModelID) != MeetingTranscriptionRoute::chunked) {
        setVoiceModelSwitchNotice(tr("Can't switch to that model mid-meeting — applies to your next meeting"));
        return;
    }
    if (!requested) {
        setVoiceModelSwitchNotice(tr("That model isn't available"));
        return;
    }
    // A cloud model is taken as ready; only others are asked for their download.
    const bool ready = requested->isCloud() || m_deps.modes.isModelReady(*requested);
    if (!ready) {
        setVoiceModelSwitchNotice(requested->name + tr(" isn't downloaded yet — keeping the current model"));
        return;
    }
    setLiveVoiceModel(requested);
    setVoiceModelSwitchNotice(std::nullopt);
    m_session->updateVoiceModel(requested->id, requested->qualifiedName());
    m_mode = mode;
    m_deps.liveTranscript.switchVoiceModel(mode, requested);
    // Not awaited: a QCoro task starts at once and runs on after its handle is dropped, so the
    // switch doesn't wait for the load.
    auto preloading = preloadVoiceModel(*requested, true);
    Q_UNUSED(preloading);
    logMessage(QStringLiteral("[Meeting] switched voice model to %1 mid-meeting").arg(requested->id));
}

QCoro::Task<void> MeetingManager::preloadVoiceModel(Model model, bool switched)
{
    // Caught here because the switch drops the task and would never see the exception; a failed
    // preload doesn't undo the switch.
    try {
        auto preloading = m_deps.modes.preloadVoiceModel(std::move(model));
        co_await std::move(preloading);
    } catch (const std::exception& error) {
        logError(switched ? "[Meeting] Voice model switch preload failed" : "[Meeting] Voice model preload failed",
                 error);
    }
}

void MeetingManager::setLiveVoiceModel(std::optional<Model> model)
{
    // Only ids are compared, so a model with the same id but other details is stored without a
    // signal.
    const bool same = (!model && !m_liveVoiceModel) || (model && m_liveVoiceModel && model->id == m_liveVoiceModel->id);
    m_liveVoiceModel = std::move(model);
    if (!same)
        emit liveVoiceModelChanged();
}

void MeetingManager::setVoiceModelSwitchNotice(std::optional<QString> notice)
{
    if (m_voiceModelSwitchNotice == notice)
        return;
    const QString text = notice ? *notice : QString(); // before the move, as in setStatusMessage
    m_voiceModelSwitchNotice = std::move(notice);
    emit voiceModelSwitchNoticeChanged(text);
}

} // namespace velm
