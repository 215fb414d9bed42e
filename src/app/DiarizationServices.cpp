/*
 * Builds the speaker diarization objects around one shared model source and requests the model at
 * launch when something will use it. Construction order matters: the batch diarizer and preloader
 * take references to the source, and the labelling takes the preloader.
 */
#include "app/DiarizationServices.h"

#include "catalog/ModelManager.h"
#include "meeting/BatchDiarizer.h"
#include "meeting/MeetingDiarizerPreloader.h"
#include "meeting/MeetingManager.h"
#include "meeting/MeetingScheduler.h"
#include "meeting/StreamingMeetingSpeakerLabelling.h"
#include "modes/Mode.h"
#include "util/Logger.h"

namespace velm {

DiarizationServices::DiarizationServices(ModelManager& models, const AppFolders& folders) : m_modelManager(models)
{
    scheduler = std::make_unique<SystemMeetingScheduler>();
    source = std::make_unique<CatalogDiarizationModelSource>(models, folders);
    batch = std::make_unique<BatchDiarizer>(*source);
    MeetingDiarizerPreloader::Dependencies preload{*source, *scheduler};
    // Until a manager is set, meetings count as idle and no start as being authorized. The
    // captured `this` ties both callbacks to this object's address.
    preload.meetingIsIdle = [this] { return !m_manager || m_manager->state() == MeetingManager::State::idle; };
    preload.isAuthorizingStart = [this] { return m_manager && m_manager->isAuthorizingStart(); };
    preloader = std::make_unique<MeetingDiarizerPreloader>(preload);
    labelling = std::make_unique<StreamingMeetingSpeakerLabelling>(
        StreamingMeetingSpeakerLabelling::Dependencies{*preloader, *scheduler});
}

DiarizationServices::~DiarizationServices() = default;

// Returns whether the model is wanted, not whether a download began: an unavailable or
// uncatalogued model still gives true. Without detection prompts, a diarizing mode of type meeting
// alone gives false.
bool DiarizationServices::requestModelAtLaunch(bool meetingDetectionPrompts, const QList<Mode>& modes)
{
    bool wanted = meetingDetectionPrompts;
    for (const Mode& mode : modes) {
        if (wanted)
            break;
        wanted = mode.diarize && mode.type != ModeType::meeting;
    }
    if (!wanted)
        return false;
    if (const std::optional<DiarizationUnavailableError> error = source->unavailable()) {
        logMessage(QStringLiteral("[DIAR] speaker model not requested: ") + error->localizedDescription());
        return true;
    }
    if (const std::optional<Model> entry =
            m_modelManager.model(QString::fromLatin1(CatalogDiarizationModelSource::kModelID)))
        m_modelManager.startDownload(*entry);
    return true;
}

} // namespace velm
