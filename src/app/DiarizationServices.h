#pragma once

#include "meeting/CatalogDiarizationModelSource.h"

#include <QList>

#include <memory>

namespace velm {

class AppFolders;
class BatchDiarizer;
class MeetingDiarizerPreloader;
class MeetingManager;
class MeetingScheduler;
class ModelManager;
class StreamingMeetingSpeakerLabelling;
struct Mode;

/// Speaker separation, built once: the shared batch pass (meetings' final
/// transcript, speaker-labelled dictations), the meeting diarizer preloader
/// and the meetings' live speaker labelling. Main thread.
struct DiarizationServices {
    DiarizationServices(ModelManager& models, const AppFolders& folders);
    ~DiarizationServices();
    DiarizationServices(const DiarizationServices&) = delete;
    DiarizationServices& operator=(const DiarizationServices&) = delete;

    /// The preloader loads only while no meeting runs or is being authorised.
    void attachMeetingManager(MeetingManager* manager) { m_manager = manager; }
    /// The launch's request for the speaker model when meeting detection
    /// prompts or a non-meeting mode asks for speaker labels. Answered by the
    /// source: where the model cannot run it is logged, never downloaded.
    /// True when the request was made.
    bool requestModelAtLaunch(bool meetingDetectionPrompts, const QList<Mode>& modes);

    std::unique_ptr<MeetingScheduler> scheduler;
    std::unique_ptr<CatalogDiarizationModelSource> source;
    std::unique_ptr<BatchDiarizer> batch;
    std::unique_ptr<MeetingDiarizerPreloader> preloader;
    std::unique_ptr<StreamingMeetingSpeakerLabelling> labelling;

private:
    ModelManager& m_modelManager;
    MeetingManager* m_manager = nullptr;
};

} // namespace velm
