#include "app/HistoryServices.h"

#include "app/CoreServices.h"
#include "app/ModeServices.h"
#include "app/VaultRecordingPolicy.h"
#include "history/MeetingWriteSpill.h"
#include "history/SessionMetadata.h"

#include <QDateTime>

namespace velm {

HistoryServices::HistoryServices(CoreServices& core, ModeServices& modes, const Vault& vault)
    : m_folders(core.folders), m_bus(core.bus), m_modeManager(*modes.modes), m_models(*modes.models)
{
    database = std::make_unique<DatabaseManager>(DatabaseManager::defaultFilePath(core.folders));
    repository = std::make_unique<RecordingRepository>(*database, &core.bus);
    sessions = std::make_unique<RecordingSessionRegistry>(
        [this](RecordingSession::Kind kind) { return makeSession(kind, RecordingSession::Source::microphone); });
    const auto currentRecordingsFolder = [&folders = core.folders] { return recordingsFolder(folders); };
    history = std::make_unique<HistoryManager>(*repository, core.bus, metadataWriter, currentRecordingsFolder);
    core.folders.observeUserDataFolder(history.get(),
                                       [&history = *history](const QString&) { history.followRecordingsFolder(); });
    folderSync = std::make_unique<RecordingFolderSync>(*repository, folderReader, currentRecordingsFolder);
    // The hourly clean-up keeps to the organisation's retention, as the settings page shows it.
    policy = std::make_unique<VaultRecordingPolicy>(vault);
    retention = std::make_unique<RecordingRetention>(*repository, folderReader, currentRecordingsFolder, &core.defaults,
                                                     policy.get());
    maintenance = std::make_unique<RecordingMaintenance>(*folderSync, *retention, &core.defaults);
}

HistoryServices::~HistoryServices()
{
    // A session may outlive these services (a meeting's group holds it) with
    // a row save still queued on its writer: the database goes next, so what
    // is queued runs now, and nothing reaches the repository after.
    for (const std::weak_ptr<RecordingSession>& made : m_made)
        if (const std::shared_ptr<RecordingSession> session = made.lock())
            session->forgetRepository();
}

std::shared_ptr<RecordingSession> HistoryServices::makeSession(RecordingSession::Kind kind,
                                                               RecordingSession::Source source)
{
    const Mode mode = m_modeManager.activeMode();
    RecordingSession::Options options;
    options.kind = kind;
    options.source = source;
    options.baseDirectory = recordingsFolder(m_folders);
    options.initialMetadata = makeMetadata(mode, m_models);
    // The recording's start, in the stored format of meta.json (UTC).
    options.initialMetadata.datetime = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    options.llmEnabled = mode.usesLanguageModel();
    // What a full disk refuses of a meeting is copied where there is room.
    if (kind == RecordingSession::Kind::meeting) {
        options.heldWritesFolder = MeetingWriteSpill::rootFor(options.baseDirectory);
        options.heldWritesInMemory =
            !options.heldWritesFolder.isEmpty() && MeetingWriteSpill::isInMemory(options.heldWritesFolder);
    }
    auto session = std::make_shared<RecordingSession>(std::move(options), metadataWriter, repository.get(), &m_bus);
    std::erase_if(m_made, [](const std::weak_ptr<RecordingSession>& made) { return made.expired(); });
    m_made.push_back(session);
    return session;
}

void HistoryServices::startMaintenance()
{
    if (database->isOpen())
        maintenance->startMaintenance();
}

} // namespace velm
