#pragma once

#include "catalog/Model.h"
#include "meeting/DiarizationModelSource.h"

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

/// The speaker model as the catalogue has it. Where its engine cannot run,
/// every request fails at once with the catalogue's unavailable answer and
/// nothing is downloaded. Main thread.
class CatalogDiarizationModelSource final : public DiarizationModelSource {
public:
    static constexpr auto kModelID = "nemotron3-fast32-fp16-v1";

    CatalogDiarizationModelSource(ModelManager& models, const AppFolders& folders);
    ~CatalogDiarizationModelSource() override;
    QCoro::Task<QUrl> ensureModelFolder() override;
    StreamingDiarizationModelFactory& models() override { return *m_factory; }
    std::optional<DiarizationUnavailableError> unavailable() const override;
    std::optional<QUrl> microphoneVADModelURL() const override;

private:
    std::optional<Model> model() const;
    ModelManager& m_models;
    const AppFolders& m_folders;
    std::unique_ptr<StreamingDiarizationModelFactory> m_factory;
};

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
