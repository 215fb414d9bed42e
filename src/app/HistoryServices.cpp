#include "app/HistoryServices.h"

#include "app/CoreServices.h"
#include "app/ModeServices.h"
#include "history/SessionMetadata.h"

#include <QDateTime>

namespace velm {

HistoryServices::HistoryServices(CoreServices& core, ModeServices& modes) : m_core(core), m_modes(modes)
{
    database = std::make_unique<DatabaseManager>(DatabaseManager::defaultFilePath(core.folders));
    repository = std::make_unique<RecordingRepository>(*database, &core.bus);
    sessions = std::make_unique<RecordingSessionRegistry>(
        [this](RecordingSession::Kind kind) { return makeSession(kind, RecordingSession::Source::microphone); });
    const auto recordingsFolder = [&core] { return core.recordingsFolder(); };
    history = std::make_unique<HistoryManager>(*repository, core.bus, metadataWriter, recordingsFolder());
    folderSync = std::make_unique<RecordingFolderSync>(*repository, folderReader, recordingsFolder);
    retention =
        std::make_unique<RecordingRetention>(*repository, folderReader, recordingsFolder, &core.defaults, nullptr);
    maintenance = std::make_unique<RecordingMaintenance>(*folderSync, *retention, &core.defaults);
}

HistoryServices::~HistoryServices() = default;

std::shared_ptr<RecordingSession> HistoryServices::makeSession(RecordingSession::Kind kind,
                                                               RecordingSession::Source source)
{
    const Mode mode = m_modes.modes->activeMode();
    RecordingSession::Options options;
    options.kind = kind;
    options.source = source;
    options.baseDirectory = m_core.recordingsFolder();
    options.initialMetadata = makeMetadata(mode, *m_modes.models);
    // The recording's start, in the stored format of meta.json (UTC).
    options.initialMetadata.datetime = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    options.llmEnabled = mode.usesLanguageModel();
    return std::make_shared<RecordingSession>(std::move(options), metadataWriter, repository.get(), &m_core.bus);
}

void HistoryServices::startMaintenance()
{
    if (database->isOpen())
        maintenance->startMaintenance();
}

} // namespace velm
