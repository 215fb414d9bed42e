#include "history/HistoryManager.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingFilters.h"
#include "database/RecordingRepository.h"
#include "history/MetaJsonFolderReader.h"
#include "history/RecordingMetadataWriter.h"
#include "util/FreedMemory.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace velm {

HistoryManager::HistoryManager(const RecordingRepository& repository, NotificationCenter& notifications,
                               const RecordingMetadataWriter& writer, QString recordingsFolder, QObject* parent)
    : HistoryManager(
          repository, notifications, writer, [recordingsFolder] { return recordingsFolder; }, parent)
{
}

HistoryManager::HistoryManager(const RecordingRepository& repository, NotificationCenter& notifications,
                               const RecordingMetadataWriter& writer, std::function<QString()> recordingsFolder,
                               QObject* parent)
    : QObject(parent), m_repository(repository), m_notifications(notifications), m_writer(writer),
      m_recordingsFolder(std::move(recordingsFolder)),
      m_removeFolder([&writer](const QString& folder) { return writer.removeRecording(folder); }),
      m_metadataExecutor(std::make_unique<SerialExecutor>(QStringLiteral("velm.meeting-metadata"))),
      m_rowExecutor(std::make_unique<SerialExecutor>(QStringLiteral("velm.meeting-rows"))),
      m_readExecutor(std::make_unique<SerialExecutor>(QStringLiteral("velm.meeting-reads")))
{
    m_notifications.addObserver(notifications::recordingSaved, this, [this](const Notification& note) {
        emit metadataSaved(note.object.toString());
        handleRecordingSaved(note.object);
    });
    m_notifications.addObserver(notifications::DBRecordingUpdate, this,
                                [this](const Notification&) { followDatabase(); });
}

void HistoryManager::followDatabase()
{
    if (m_reloadQueued || !m_listAskedFor)
        return;
    m_reloadQueued = true;
    ++m_saveReactions; // the manager outlives the queued reload
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        QCoro::connect(reloadLoadedRows(), this, [this] { --m_saveReactions; });
    });
}

QCoro::Task<void> HistoryManager::reloadLoadedRows()
{
    // As many rows as are shown, so an open list keeps its scroll depth.
    const qint64 shown = std::max<qint64>(kInitialPageLimit, qint64(m_recordings.size()));
    auto loading = loadPage(m_currentSearchText, true, true, shown);
    co_await loading;
}

HistoryManager::~HistoryManager() = default;

void HistoryManager::followRecordingsFolder()
{
    const QString folder = m_recordingsFolder();
    const auto follow = [&folder](Recording& recording) {
        const QString path = QDir(folder).filePath(QFileInfo(recording.folderPath).fileName());
        if (path == recording.folderPath)
            return false;
        recording.folderPath = path;
        recording.metaPath = QDir(path).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
        return true;
    };
    const auto followList = [&follow](QList<Recording>& recordings) {
        bool changed = false;
        for (Recording& recording : recordings)
            changed = follow(recording) || changed;
        return changed;
    };
    const auto followGroups = [&followList](QList<RecordingDateGroup>& groups) {
        bool changed = false;
        for (RecordingDateGroup& group : groups)
            changed = followList(group.recordings) || changed;
        return changed;
    };
    // Every list is followed; none may be skipped because an earlier one changed.
    bool recordings = followList(m_recordings);
    recordings = followGroups(m_groupedRecordings) || recordings;
    const bool recent = followList(m_recentRecordings);
    bool meetings = followList(m_meetingRecordings);
    meetings = followGroups(m_meetingGroupedRecordings) || meetings;
    bool selection = m_selectedRecording && follow(*m_selectedRecording);
    selection = (m_fullScreenRecording && follow(*m_fullScreenRecording)) || selection;
    if (recordings)
        emit recordingsChanged();
    if (recent)
        emit recentRecordingsChanged();
    if (meetings)
        emit meetingRecordingsChanged();
    if (selection)
        emit selectionChanged();
}

QCoro::Task<void> HistoryManager::search(QString text, bool force)
{
    m_listAskedFor = true;
    const bool changed = text != m_currentSearchText;
    if (changed || force) {
        m_currentSearchText = text;
        m_currentOffset = 0;
        m_hasMore = true;
    }
    m_isLoadingMore = true;
    const QPointer<HistoryManager> self(this);
    auto loading = loadPage(text, true, changed || force);
    co_await loading;
    // The manager may be gone when the page is answered (its owner quit).
    if (self)
        m_isLoadingMore = false;
}

QCoro::Task<void> HistoryManager::loadNextPage()
{
    m_listAskedFor = true;
    const QPointer<HistoryManager> self(this);
    auto loading = loadPage(m_currentSearchText, false, false);
    co_await loading;
    if (self)
        m_isLoadingMore = false;
}

QCoro::Task<void> HistoryManager::loadPage(QString text, bool initial, bool reset, qint64 minimumLimit)
{
    const qint64 limit = std::max(minimumLimit, initial ? kInitialPageLimit : kBackgroundPageLimit);
    // A reload of the rows shown reads them from the start.
    const qint64 offset = minimumLimit > 0 ? 0 : m_currentOffset;
    const quint64 generation = m_listGeneration;
    const QPointer<HistoryManager> self(this);
    std::vector<RecordingTable> rows;
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            // Named awaiter: GCC 12 destroys some temporaries of a co_await twice.
            auto reading = queue->readAsync([text, limit, offset](SqlConnection& db) {
                if (!text.isEmpty())
                    return RecordingRepository::searchPage(makeFTSMatchQuery(text), RecordingKindText::dictation, true,
                                                           limit + 1, offset, db);
                return RecordingRepository::fetchPage(RecordingKindText::dictation, true, limit + 1, offset, db);
            });
            rows = co_await reading;
        } catch (const std::exception& error) {
            logErrorMessage("History page failed:", localizedDescriptionOf(error));
        }
    }
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return;
    // A page of a search the user has left is dropped.
    if (text != m_currentSearchText)
        co_return;
    // The list was read anew meanwhile: the next page starts elsewhere now.
    if (!reset && generation != m_listGeneration) {
        auto again = loadPage(text, initial, reset, minimumLimit);
        co_await again;
        co_return;
    }
    if (reset)
        ++m_listGeneration;
    if (rows.empty()) {
        m_hasMore = false;
        if (!reset || m_recordings.isEmpty())
            co_return;
        // A search with no match, or a database emptied meanwhile: the list
        // says so instead of keeping what it showed before.
        m_recordings.clear();
        m_currentOffset = 0;
        rebuildRecordingIndexCache();
        m_groupedRecordings.clear();
        emit recordingsChanged();
        co_return;
    }
    const qint64 received = qint64(rows.size());
    if (received > limit)
        rows.resize(std::size_t(limit));
    QList<Recording> converted;
    const QString folder = m_recordingsFolder();
    for (const auto& row : rows)
        converted.append(Recording::fromRow(row, folder));
    QList<Recording> added;
    for (const auto& recording : converted)
        if (!m_recordingIndexCache.contains(recording.id))
            added.append(recording);
    if (reset) {
        m_recordings = converted;
        m_currentOffset = converted.size();
    } else {
        m_recordings.append(added);
        m_currentOffset += added.size();
    }
    rebuildRecordingIndexCache();
    m_hasMore = received > limit;
    // The groups are rebuilt whole; the pages are small enough for that.
    m_groupedRecordings = makeRecordingDateGroups(m_recordings);
    emit recordingsChanged();
}

QCoro::Task<void> HistoryManager::loadRecentRecordings(qint64 limit)
{
    const QPointer<HistoryManager> self(this);
    std::vector<RecordingTable> rows;
    QString failure;
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            auto reading = queue->readAsync([limit](SqlConnection& db) {
                return RecordingRepository::fetchPage(RecordingKindText::dictation, true, limit, 0, db);
            });
            rows = co_await reading;
        } catch (const std::exception& error) {
            failure = localizedDescriptionOf(error).trimmed();
            // Shown to the user: a failure always says something.
            if (failure.isEmpty())
                failure = QStringLiteral("The history database gave no reason.");
            logErrorMessage("Recent recordings failed:", failure);
        }
    } else {
        failure = QStringLiteral("The history database is not open.");
        logErrorMessage("Recent recordings failed:", failure);
    }
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        m_recentRecordings.clear();
        const QString folder = m_recordingsFolder();
        for (const auto& row : rows)
            m_recentRecordings.append(Recording::fromRow(row, folder));
    }
    m_recentRecordingsReadError = failure;
    emit recentRecordingsChanged();
}

std::optional<Recording> HistoryManager::loadRecording(const QString& folderPath) const
{
    if (!QFileInfo::exists(QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName))))
        return std::nullopt;
    return Recording::fromFolder(folderPath);
}

QCoro::Task<void> HistoryManager::handleRecordingSaved(QVariant object)
{
    const QPointer<HistoryManager> self(this);
    ++m_saveReactions;
    const auto done = qScopeGuard([self] {
        // The rows read again copy a long note's texts once more; freed, they
        // stayed resident.
        FreedMemory::returnToSystem();
        if (self)
            --self->m_saveReactions;
    });
    // Every save (a dictation too) reloads the meetings list from its start.
    reloadMeetings();
    // A dictation list nobody asked for yet is read whole when it is.
    if (!m_listAskedFor)
        co_return;
    const QString folderPath = object.toString();
    if (folderPath.isEmpty()) {
        co_await search(m_currentSearchText, true);
        co_return;
    }
    const QString folderName = QFileInfo(folderPath).fileName();
    std::optional<RecordingTable> row;
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            auto reading = queue->readAsync([folderName](SqlConnection& db) -> std::optional<RecordingTable> {
                // A meeting's row is not listed here: its texts need not be read.
                std::optional<RecordingTable> head = RecordingRepository::fetchRecording(folderName, db, false);
                if (!head || head->kind == RecordingKindText::meeting)
                    return head;
                return RecordingRepository::fetchRecording(folderName, db);
            });
            row = co_await reading;
        } catch (...) {
        }
    }
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return;
    if (!row) {
        co_await search(m_currentSearchText, true);
        co_return;
    }
    if (row->kind == RecordingKindText::meeting)
        co_return;
    if (!m_currentSearchText.isEmpty()) {
        const QString query = m_currentSearchText.toLower();
        if (!row->result.toLower().contains(query) && !row->llmResult.toLower().contains(query))
            co_return;
    }
    const Recording recording = Recording::fromFullRow(*row, m_recordingsFolder());
    // A recording saved again (its language-model result) is already
    // counted in the offset; only a new one moves the next page on.
    const bool alreadyListed = m_recordingIndexCache.contains(recording.id);
    removeRecording(recording.id);
    m_recordings.prepend(recording);
    rebuildRecordingIndexCache();
    if (!alreadyListed)
        ++m_currentOffset;
    insertIntoDateGroups(recording);
    emit recordingsChanged();
}

QCoro::Task<bool> HistoryManager::deleteRecording(Recording recording)
{
    // The caller knows the recording: a meeting just finished in its window
    // is in no list yet, and its window still needs the id to close.
    return deleteRecordingFolder(recording.folderPath,
                                 recording.id.isNull() ? std::nullopt : std::optional<QUuid>(recording.id));
}

QCoro::Task<bool> HistoryManager::deleteRecording(QString folderPath)
{
    return deleteRecordingFolder(folderPath, std::nullopt);
}

QCoro::Task<bool> HistoryManager::deleteRecordingFolder(QString folderPath, std::optional<QUuid> knownId)
{
    const QString folderName = QFileInfo(folderPath).fileName();
    m_notifications.post(notifications::recordingWillDelete, folderName);
    // Found before the wait: the lists may change meanwhile.
    std::optional<QUuid> id;
    for (const QList<Recording>* list : {&m_recordings, &m_recentRecordings, &m_meetingRecordings}) {
        const auto found = std::find_if(list->begin(), list->end(), [&folderName](const Recording& entry) {
            return QFileInfo(entry.folderPath).fileName() == folderName;
        });
        if (found != list->end()) {
            id = found->id;
            break;
        }
    }
    if (!id)
        id = knownId;
    // Files first: a folder that cannot be removed whole keeps its row, so
    // the history still shows (and can retry) it.
    const FolderRemover removeFolder = m_removeFolder;
    std::optional<FileWork> work(std::in_place, *this, folderPath);
    auto removing = m_metadataExecutor->run([removeFolder, folderPath] {
        return !QFileInfo::exists(folderPath) || (removeFolder(folderPath) && !QFileInfo::exists(folderPath));
    });
    const QPointer<HistoryManager> self(this);
    const bool removed = co_await removing;
    work.reset();
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return false;
    if (!removed) {
        const QString message =
            QStringLiteral("Could not delete every file of the recording folder %1").arg(folderPath);
        logErrorMessage(message);
        emit deletionFailed(message);
        co_return false;
    }
    // A row save still queued would bring the row back after its delete.
    auto saved = rowsSaved();
    co_await saved;
    if (!self)
        co_return true;
    try {
        if (DatabaseQueue* queue = m_repository.database().queue()) {
            auto deleting = queue->writeAsync([folderName](SqlConnection& db) {
                return db.execute(QStringLiteral("DELETE FROM recording WHERE folderName = ?"), {folderName});
            });
            co_await deleting;
        }
    } catch (const std::exception& error) {
        // The folder is gone; the next folder sync drops the row.
        logErrorMessage("Failed to delete recording row:", localizedDescriptionOf(error));
    }
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return true;
    const auto named = [&folderName](const Recording& entry) {
        return QFileInfo(entry.folderPath).fileName() == folderName;
    };
    // Only a row of the history list moves its paging back.
    const qsizetype listedBefore = m_recordings.size();
    if (id)
        removeRecording(*id);
    m_recordings.removeIf(named);
    rebuildRecordingIndexCache();
    if (m_recordings.size() < listedBefore && m_currentOffset > 0)
        --m_currentOffset;
    m_recentRecordings.removeIf([&](const Recording& entry) { return (id && entry.id == *id) || named(entry); });
    m_meetingRecordings.removeIf([&](const Recording& entry) { return (id && entry.id == *id) || named(entry); });
    m_meetingGroupedRecordings = makeRecordingDateGroups(m_meetingRecordings);
    clearSelection();
    emit recordingsChanged();
    emit recentRecordingsChanged();
    emit meetingRecordingsChanged();
    m_notifications.post(notifications::DBRecordingUpdate);
    m_notifications.post(notifications::recordingDeleted, id ? QVariant::fromValue(*id) : QVariant());
    co_return true;
}

QCoro::Task<qint64> HistoryManager::deleteSelectAll(QString searchText, QSet<QString> excludedFolderNames)
{
    const QPointer<HistoryManager> self(this);
    QSet<QString> excluded = excludedFolderNames;
    if (m_activeFolders) {
        for (const auto& folder : m_activeFolders())
            excluded.insert(QFileInfo(folder).fileName());
    }
    QStringList names;
    QSet<QString> meetings;
    DatabaseQueue* queue = m_repository.database().queue();
    if (queue) {
        try {
            auto reading = queue->readAsync([searchText](SqlConnection& db) {
                QStringList found;
                if (!searchText.isEmpty()) {
                    for (const auto& row : RecordingRepository::searchAll(makeFTSMatchQuery(searchText),
                                                                          RecordingKindText::dictation, true, db))
                        found << row.folderName;
                } else {
                    found = RecordingRepository::folderNames(RecordingKindText::dictation, db);
                }
                const auto meetingNames = RecordingRepository::folderNames(RecordingKindText::meeting, db);
                return std::make_pair(found, QSet<QString>(meetingNames.begin(), meetingNames.end()));
            });
            auto [found, meetingSet] = co_await reading;
            meetings = meetingSet;
            for (const auto& name : found)
                if (!excluded.contains(name))
                    names << name;
        } catch (const std::exception& error) {
            logErrorMessage("Select-all deletion could not list the recordings:", localizedDescriptionOf(error));
        }
    }
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return 0;
    const QSet<QString> deleted(names.begin(), names.end());
    const RecordingRepository* repository = &m_repository;
    const FolderRemover removeFolder = m_removeFolder;
    const QString recordingsFolder = m_recordingsFolder();
    // A row save still queued would bring a row back after its delete.
    auto saved = rowsSaved();
    co_await saved;
    if (!self)
        co_return 0;
    // Rows first, then folders, off the main thread.
    const FileWork work(*this, QString());
    auto deleting = m_metadataExecutor->run([=]() {
        qint64 count = 0;
        try {
            count = repository->deleteRecordingRows(names);
        } catch (const std::exception& error) {
            logErrorMessage("Select-all deletion could not delete the rows:", localizedDescriptionOf(error));
        }
        for (const auto& name : names)
            removeFolder(QDir(recordingsFolder).filePath(name));
        if (searchText.isEmpty()) {
            // Folders the database does not know go only when their meta.json
            // says dictation: a folder without a readable one may be a meeting
            // whose file is damaged, or a recording whose first save is pending.
            MetaJsonFolderReader reader;
            const auto entries = QDir(recordingsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const auto& name : entries) {
                if (excluded.contains(name) || deleted.contains(name) || meetings.contains(name))
                    continue;
                const QString path = QDir(recordingsFolder).filePath(name);
                const auto kind = reader.readKind(path);
                if (kind && *kind == RecordingKindText::dictation)
                    removeFolder(path);
            }
        }
        return count;
    });
    const qint64 count = co_await deleting;
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return count;
    if (!deleted.isEmpty()) {
        m_recordings.removeIf([&deleted](const Recording& recording) {
            return deleted.contains(QFileInfo(recording.folderPath).fileName());
        });
        m_groupedRecordings = makeRecordingDateGroups(m_recordings);
        rebuildRecordingIndexCache();
        emit recordingsChanged();
    }
    co_return count;
}

bool HistoryManager::keepsRefusedChanges(const QString& folderPath) const
{
    return m_writer.isOwned(folderPath);
}

QCoro::Task<bool> HistoryManager::updateMetadata(QString folderPath, std::function<void(RecordingMetadata&)> change)
{
    const RecordingMetadataWriter* writer = &m_writer;
    // The file work runs on the manager's metadata executor, one change at a
    // time; the writer's lock orders it with the recording session's writes.
    auto storing =
        storeMetadata(folderPath, [writer, folderPath, change] { return writer->update(folderPath, change); });
    co_return co_await storing;
}

QCoro::Task<bool> HistoryManager::adoptWrittenMetadata(QString folderPath)
{
    // Read behind the writes queued before it: what it publishes is the file
    // as the put-back left it, with whatever was stored since.
    auto adopting = storeMetadata(folderPath, [folderPath] { return RecordingMetadataWriter::read(folderPath); });
    co_return co_await adopting;
}

QCoro::Task<bool> HistoryManager::storeMetadata(QString folderPath, std::function<RecordingMetadata()> fileWork)
{
    const RecordingRepository* repository = &m_repository;
    using Updated = std::variant<std::shared_ptr<const RecordingMetadata>, QString>;
    std::optional<FileWork> work(std::in_place, *this, folderPath);
    auto updating = m_metadataExecutor->run([fileWork = std::move(fileWork)]() -> Updated {
        try {
            return std::make_shared<const RecordingMetadata>(fileWork());
        } catch (const std::exception& error) {
            return localizedDescriptionOf(error);
        }
    });
    const QPointer<HistoryManager> self(this);
    Updated updated = co_await updating;
    work.reset();
    if (const auto* failure = std::get_if<QString>(&updated)) {
        FreedMemory::returnToSystem();
        if (!self)
            co_return false;
        logErrorMessage(QStringLiteral("Could not update the metadata of %1: %2").arg(folderPath, *failure));
        emit metadataUpdateFailed(folderPath, *failure);
        co_return false;
    }
    if (!self)
        co_return true;
    const std::shared_ptr<const RecordingMetadata> metadata =
        std::get<std::shared_ptr<const RecordingMetadata>>(std::move(updated));
    // The windows showing the meeting take what they did not change themselves.
    emit metadataStored(folderPath, metadata);
    // The row on a worker of its own: indexing a big meeting's texts takes
    // seconds, and the next meeting's file must not wait behind it.
    auto saving = m_rowExecutor->run([repository, folderPath, metadata]() {
        try {
            const QString folderName = QFileInfo(folderPath).fileName();
            std::optional<RecordingTable> existing;
            if (DatabaseQueue* queue = repository->database().queue())
                existing = queue->read([&folderName](SqlConnection& db) {
                    return RecordingRepository::fetchRecording(folderName, db, false);
                });
            const QUuid id = existing ? existing->id : QUuid::createUuid();
            const bool fromFile = existing && existing->fromFile;
            repository->saveRecording(metadata->makeTableRow(id, folderName, fromFile), {id, folderPath, fromFile});
        } catch (const std::exception& error) {
            // meta.json holds the change; the next folder sync rebuilds the row.
            logErrorMessage("Failed to save recording to database:", localizedDescriptionOf(error));
        }
    });
    co_await saving;
    // Reading, changing and writing a meeting's file and its row copies its
    // texts several times over on the workers: a long note's copies, freed,
    // stayed resident.
    FreedMemory::returnToSystem();
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return true;
    m_notifications.post(notifications::recordingSaved, folderPath);
    co_return true;
}

HistoryManager::FileWork::FileWork(HistoryManager& manager, QString folderPath)
    : m_manager(&manager), m_folderPath(folderPath.isEmpty() ? folderPath : QDir::cleanPath(folderPath))
{
    ++manager.m_fileWork[m_folderPath];
}

HistoryManager::FileWork::~FileWork()
{
    if (!m_manager)
        return;
    const auto found = m_manager->m_fileWork.find(m_folderPath);
    if (found != m_manager->m_fileWork.end() && --found.value() <= 0)
        m_manager->m_fileWork.erase(found);
}

bool HistoryManager::hasFileWork(const QString& folderPath) const
{
    return m_fileWork.contains(QDir::cleanPath(folderPath)) || m_fileWork.contains(QString());
}

QCoro::Task<void> HistoryManager::rowsSaved()
{
    auto drained = m_rowExecutor->run([] {});
    co_await drained;
}

void HistoryManager::removeRecording(const QUuid& id)
{
    m_recordings.removeIf([&id](const Recording& recording) { return recording.id == id; });
    removeFromDateGroups(id);
}

void HistoryManager::rebuildRecordingIndexCache()
{
    m_recordingIndexCache.clear();
    for (qsizetype i = 0; i < m_recordings.size(); ++i)
        m_recordingIndexCache.insert(m_recordings[i].id, i);
}

void HistoryManager::insertIntoDateGroups(const Recording& recording)
{
    const QDateTime date = parseRecordingDate(recording.metadata->datetime).value_or(QDateTime::currentDateTimeUtc());
    const QDate day = date.toLocalTime().date();
    for (qsizetype i = 0; i < m_groupedRecordings.size(); ++i) {
        if (m_groupedRecordings[i].date == day) {
            m_groupedRecordings[i].recordings.prepend(recording);
            return;
        }
        if (m_groupedRecordings[i].date < day) {
            m_groupedRecordings.insert(i, {day, {recording}});
            return;
        }
    }
    m_groupedRecordings.append({day, {recording}});
}

void HistoryManager::removeFromDateGroups(const QUuid& id)
{
    for (auto& group : m_groupedRecordings)
        group.recordings.removeIf([&id](const Recording& recording) { return recording.id == id; });
    m_groupedRecordings.removeIf([](const RecordingDateGroup& group) { return group.recordings.isEmpty(); });
}

} // namespace velm
