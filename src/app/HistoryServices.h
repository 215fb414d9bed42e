#pragma once

#include "database/DatabaseManager.h"
#include "database/RecordingFolderSync.h"
#include "database/RecordingMaintenance.h"
#include "database/RecordingRepository.h"
#include "database/RecordingRetention.h"
#include "history/HistoryManager.h"
#include "history/MetaJsonFolderReader.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"

#include <memory>
#include <vector>

namespace velm {

class AppFolders;
class ModeManager;
class ModelManager;
class NotificationCenter;
class Vault;
struct CoreServices;
struct ModeServices;

/// The recordings: the database, the sessions of the recordings under way,
/// the history and the folder maintenance. Main thread only.
struct HistoryServices {
    /// `vault`: the organisation's policy (its retention binds the clean-up).
    HistoryServices(CoreServices& core, ModeServices& modes, const Vault& vault);
    ~HistoryServices();
    HistoryServices(const HistoryServices&) = delete;
    HistoryServices& operator=(const HistoryServices&) = delete;

    /// A new recording session whose metadata is filled from the active mode.
    std::shared_ptr<RecordingSession> makeSession(RecordingSession::Kind kind, RecordingSession::Source source);
    /// Starts the folder sync and retention when the database is open.
    void startMaintenance();

    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<RecordingRepository> repository;
    RecordingMetadataWriter metadataWriter;
    MetaJsonFolderReader folderReader;
    std::unique_ptr<RecordingSessionRegistry> sessions;
    std::unique_ptr<HistoryManager> history;
    std::unique_ptr<RecordingFolderSync> folderSync;
    std::unique_ptr<RecordingPolicySource> policy;
    std::unique_ptr<RecordingRetention> retention;
    std::unique_ptr<RecordingMaintenance> maintenance;

private:
    const AppFolders& m_folders;
    NotificationCenter& m_bus;
    ModeManager& m_modeManager;
    ModelManager& m_models;
    /// Every session made, while it lives: their writers save rows through
    /// the repository, which goes with these services.
    std::vector<std::weak_ptr<RecordingSession>> m_made;
};

} // namespace velm
