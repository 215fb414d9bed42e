// Selection, select-all mode and the copy of the selection in the history list.
#include "history/HistoryManager.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingFilters.h"
#include "database/RecordingRepository.h"
#include "history/ConversationExport.h"
#include "history/RecordingMetadataWriter.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"

#include <QFileInfo>
#include <QPointer>

#include <variant>

#include <qcoro/qcorotask.h>

namespace velm {

// Keeps the order of the groups and of the rows within them. handleRowClick relies on this,
// because its ranges are index ranges in the flat list.
QList<Recording> HistoryManager::allGroupedRecordings() const
{
    QList<Recording> flat;
    for (const auto& group : m_groupedRecordings)
        flat.append(group.recordings);
    return flat;
}

void HistoryManager::setFullScreenRecording(std::optional<Recording> recording)
{
    m_fullScreenRecording = std::move(recording);
    emit selectionChanged();
}

// A recording without metadata publishes an empty list, so the segments of the previous recording
// do not stay on show.
void HistoryManager::publishSelectedRecordingSegments(const Recording& recording)
{
    m_selectedRecordingSegments =
        recording.metadata ? makeHistorySegments(recording.metadata->segments) : std::vector<HistorySegment>{};
    emit selectedRecordingSegmentsChanged();
}

// Returns a copy of the recording with the metadata read from its file, and with
// DisplaySegments::published also replaces the selected recording's segments. A file that cannot
// be read does not throw: the row's data comes back with the reason for the damage.
QCoro::Task<Recording> HistoryManager::loadFullMetadata(Recording recording, DisplaySegments displaySegments)
{
    const bool publishes = displaySegments == DisplaySegments::published;
    // Nothing is read again here; the segments are rebuilt from the metadata already held.
    if (recording.fullMetadataLoaded) {
        if (publishes)
            publishSelectedRecordingSegments(recording);
        co_return recording;
    }
    const QString folderPath = recording.folderPath;
    struct Damage {
        QString error;
        QString reason;
    };
    struct Read {
        RecordingMetadata metadata;
        // Built here too: a meeting file from elsewhere may hold a block per row.
        std::vector<HistorySegment> segments;
    };
    // After the file work queued for this folder; else beside other folders' writes.
    SerialExecutor& reader = hasFileWork(folderPath) ? *m_metadataExecutor : *m_readExecutor;
    // Reading, block building and the damage check all run on the executor, so a long transcript
    // does not hold up the calling thread. The lambda takes copies and does not use the manager.
    auto reading = reader.run([folderPath, publishes]() -> std::variant<Read, Damage> {
        try {
            Read read{RecordingMetadataWriter::read(folderPath), {}};
            if (publishes)
                read.segments = makeHistorySegments(read.metadata.segments);
            return read;
        } catch (const std::exception& error) {
            const QString why = localizedDescriptionOf(error);
            return Damage{why, RecordingMetadataWriter::damageOf(folderPath, why)};
        }
    });
    const QPointer<HistoryManager> self(this);
    auto result = co_await reading;
    // With the manager gone there is nothing to publish or mark, and the caller gets the row as it
    // came in.
    if (!self)
        co_return recording;
    // Taken before the metadata is replaced below, because the old mark is gone afterwards.
    const bool markedDamaged = recording.metadata && recording.metadata->damagedReason;
    if (auto* damage = std::get_if<Damage>(&result)) {
        logErrorMessage(QStringLiteral("Error loading full metadata from meta.json: ") + damage->error);
        // The row's data is shown, saying why the rest is missing.
        auto shown =
            std::make_shared<RecordingMetadata>(recording.metadata ? *recording.metadata : RecordingMetadata());
        // Set on a copy, since other holders may share the row's metadata object.
        // fullMetadataLoaded stays unset, so a later call tries the file again.
        shown->damagedReason = damage->reason;
        recording.metadata = std::move(shown);
        auto marking = markDamaged(folderPath, damage->reason);
        co_await marking;
        // Checked again, because the manager may have gone while the mark was being written.
        if (self && publishes)
            publishSelectedRecordingSegments(recording);
        co_return recording;
    }
    // A new metadata object: the list's copies keep their partial one.
    Read& read = std::get<Read>(result);
    recording.metadata = std::make_shared<RecordingMetadata>(std::move(read.metadata));
    std::vector<HistorySegment> segments = std::move(read.segments);
    recording.fullMetadataLoaded = true;
    // Mended by hand since it was marked: the mark goes.
    if (markedDamaged && !recording.metadata->damagedReason) {
        // An empty reason removes the mark.
        auto clearing = markDamaged(folderPath, QString());
        co_await clearing;
        if (!self)
            co_return recording;
    }
    // Uses the blocks the executor built; publishSelectedRecordingSegments would build them a
    // second time on this thread.
    if (publishes) {
        m_selectedRecordingSegments = std::move(segments);
        emit selectedRecordingSegmentsChanged();
    }
    co_return recording;
}

// Stores the reason in the database and then brings the loaded lists in line. An empty reason
// clears the mark. A failed database write is logged, and the lists are still updated.
QCoro::Task<void> HistoryManager::markDamaged(QString folderPath, QString reason)
{
    const QString folderName = QFileInfo(folderPath).fileName();
    const QPointer<HistoryManager> self(this);
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            auto writing = queue->writeAsync([folderName, reason](SqlConnection& db) {
                return RecordingRepository::setDamagedReason(folderName, reason, db);
            });
            co_await writing;
        } catch (const std::exception& error) {
            logErrorMessage("Marking a recording as damaged failed:", localizedDescriptionOf(error));
        }
    }
    if (!self)
        co_return;
    const auto mark = [&](QList<Recording>& recordings) {
        bool changed = false;
        // The suffix test alone is not enough: for a folder named 12, a path ending in 112 passes
        // it, and the file name comparison then rejects it. A missing reason compares as an empty
        // one, so clearing an unmarked entry changes nothing and causes no signal.
        for (Recording& entry : recordings) {
            // The suffix test first: a path object per loaded row took most of an opening's frame.
            if (!entry.folderPath.endsWith(folderName) || QFileInfo(entry.folderPath).fileName() != folderName ||
                !entry.metadata ||
                entry.metadata->damagedReason.value_or(QString()) == reason)
                continue;
            // A new object: copies handed out keep what they showed.
            auto marked = std::make_shared<RecordingMetadata>(*entry.metadata);
            marked->damagedReason = reason.isEmpty() ? std::nullopt : std::optional(reason);
            entry.metadata = std::move(marked);
            changed = true;
        }
        return changed;
    };
    const auto markGroups = [&mark](QList<RecordingDateGroup>& groups) {
        bool changed = false;
        // mark stands before the or, so a group is still marked when an earlier one has already
        // changed.
        for (RecordingDateGroup& group : groups)
            changed = mark(group.recordings) || changed;
        return changed;
    };
    // The flat and the grouped lists hold entries of their own, so both are marked, and one signal
    // then covers the pair.
    bool recordings = mark(m_recordings);
    recordings = markGroups(m_groupedRecordings) || recordings;
    const bool recent = mark(m_recentRecordings);
    bool meetings = mark(m_meetingRecordings);
    meetings = markGroups(m_meetingGroupedRecordings) || meetings;
    if (recordings)
        emit recordingsChanged();
    if (recent)
        emit recentRecordingsChanged();
    if (meetings)
        emit meetingRecordingsChanged();
}

// Selects the recording as given, without reading its file. The id list keeps the order of
// selection and the set answers membership tests, so both have to change together.
void HistoryManager::selectRecording(const Recording& recording)
{
    m_selectedRecordingIDs = {recording.id};
    m_selectedRecordingIDSet = {recording.id};
    m_selectedRecording = recording;
    emit selectionChanged();
    m_notifications.postOnMain(notifications::recordingSelected);
}

// A plain click selects one row and loads its metadata. With extend, a click on a selected row
// removes it, and a click on another row adds it or the range up to it.
QCoro::Task<void> HistoryManager::handleRowClick(Recording recording, bool extend)
{
    const QUuid id = recording.id;
    if (!extend) {
        // The ids change before the load, but selectionChanged waits until the loaded recording is
        // in place, so listeners find both together.
        m_selectedRecordingIDs = {id};
        m_selectedRecordingIDSet = {id};
        const QPointer<HistoryManager> self(this);
        auto loading = loadFullMetadata(std::move(recording));
        Recording loaded = co_await loading;
        if (!self)
            co_return;
        m_selectedRecording = std::move(loaded);
        emit selectionChanged();
        m_notifications.postOnMain(notifications::recordingSelected);
        co_return;
    }
    if (m_selectedRecordingIDSet.contains(id)) {
        m_selectedRecordingIDs.removeAll(id);
        m_selectedRecordingIDSet.remove(id);
    } else if (m_selectedRecordingIDs.isEmpty()) {
        m_selectedRecordingIDs.append(id);
        m_selectedRecordingIDSet.insert(id);
    } else {
        // The range runs between the clicked row and the lowest selected row on screen, not the
        // one clicked last. With rows 2 and 5 selected, a click on 8 adds 6 to 8, and a click on 3
        // adds 3 and 4.
        const QList<Recording> flat = allGroupedRecordings();
        qsizetype clicked = -1;
        qsizetype lastSelected = -1;
        for (qsizetype i = 0; i < flat.size(); ++i) {
            if (clicked < 0 && flat[i].id == id)
                clicked = i;
            if (m_selectedRecordingIDSet.contains(flat[i].id))
                lastSelected = i;
        }
        // The clicked row is not in the loaded groups, so no range can be formed and it is added
        // alone.
        if (clicked < 0) {
            m_selectedRecordingIDs.append(id);
            m_selectedRecordingIDSet.insert(id);
        } else {
            // Without a selected row on screen the range starts at the top.
            const qsizetype from = lastSelected < 0 ? 0 : std::min(clicked, lastSelected);
            const qsizetype to = lastSelected < 0 ? clicked : std::max(clicked, lastSelected);
            for (qsizetype i = from; i <= to; ++i) {
                // Rows inside the range may be selected already; adding them again would put their
                // ids in the list twice.
                if (!m_selectedRecordingIDSet.contains(flat[i].id)) {
                    m_selectedRecordingIDs.append(flat[i].id);
                    m_selectedRecordingIDSet.insert(flat[i].id);
                }
            }
        }
    }
    emit selectionChanged();
}

void HistoryManager::toggleSelection(const Recording& recording)
{
    if (m_selectedRecordingIDSet.contains(recording.id))
        m_selectedRecordingIDs.removeAll(recording.id);
    else
        m_selectedRecordingIDs.append(recording.id);
    // Rebuilt from the list, so the two cannot drift apart.
    m_selectedRecordingIDSet = QSet<QUuid>(m_selectedRecordingIDs.begin(), m_selectedRecordingIDs.end());
    m_selectedRecording.reset();
    emit selectionChanged();
}

// The search text of select-all mode is not tested, because enterSelectAllMode sets it together
// with the mode flag. State added to clearSelection needs a test here too, or clearing may return
// early and leave it behind.
bool HistoryManager::hasSelectionState() const
{
    return !m_selectedRecordingIDSet.isEmpty() || m_selectedRecording || m_fullScreenRecording || m_isSelectAllMode ||
           m_selectAllCount != 0 || !m_excludedRecordingFolderNames.isEmpty();
}

void HistoryManager::clearSelection()
{
    // No signal goes out when there is nothing to clear.
    if (!hasSelectionState())
        return;
    m_selectedRecordingIDs.clear();
    m_selectedRecordingIDSet.clear();
    m_selectedRecording.reset();
    m_fullScreenRecording.reset();
    m_isSelectAllMode = false;
    m_selectAllCount = 0;
    m_selectAllSearchText.clear();
    m_excludedRecordingFolderNames.clear();
    emit selectionChanged();
}

// Runs inside a database read and uses no manager state. An empty search takes the plain count, so
// no match query is built from empty text.
qint64 HistoryManager::countDictations(const QString& searchText, SqlConnection& db)
{
    if (!searchText.isEmpty())
        return RecordingRepository::countMatching(makeFTSMatchQuery(searchText), RecordingKindText::dictation, db);
    return RecordingRepository::count(RecordingKindText::dictation, db);
}

// The mode is switched on and announced at once; the count follows with a second signal when the
// database answers. It is 0 if there is no database queue or the read fails, and rows excluded
// later are not subtracted from it here.
QCoro::Task<void> HistoryManager::enterSelectAllMode(QString searchText)
{
    m_isSelectAllMode = true;
    m_selectedRecording.reset();
    m_selectAllSearchText = searchText;
    m_excludedRecordingFolderNames.clear();
    emit selectionChanged();
    const QPointer<HistoryManager> self(this);
    qint64 count = 0;
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            auto counting =
                queue->readAsync([searchText](SqlConnection& db) { return countDictations(searchText, db); });
            count = co_await counting;
        } catch (const std::exception& error) {
            logErrorMessage("Counting the dictations failed:", localizedDescriptionOf(error));
        }
    }
    if (!self)
        co_return;
    m_selectAllCount = count;
    emit selectionChanged();
}

void HistoryManager::toggleSelectAllExclusion(const Recording& recording)
{
    const QString name = QFileInfo(recording.folderPath).fileName();
    // remove tells whether the name was there, so one call both tests and takes it out. Folder
    // names are used because selectionExportText compares them with database rows that may not be
    // loaded in the list.
    if (!m_excludedRecordingFolderNames.remove(name))
        m_excludedRecordingFolderNames.insert(name);
    emit selectionChanged();
}

// Outside select-all mode the text comes from the loaded rows, in screen order. In select-all mode
// it comes from the database, so matching dictations that were never scrolled into view are
// included.
QCoro::Task<QString> HistoryManager::selectionExportText()
{
    QList<ConversationExportItem> items;
    if (!m_isSelectAllMode) {
        for (const auto& recording : allGroupedRecordings()) {
            if (!m_selectedRecordingIDSet.contains(recording.id))
                continue;
            const QString text = exportText(recording);
            if (!text.isEmpty())
                items.append({parseRecordingDate(recording.metadata->datetime), text});
        }
        co_return conversationExportText(items);
    }
    // Copied before the await, so a change of the selection during the read does not alter this
    // export.
    const QString searchText = m_selectAllSearchText;
    const QSet<QString> excluded = m_excludedRecordingFolderNames;
    std::vector<RecordingTable> rows;
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            auto reading = queue->readAsync([searchText](SqlConnection& db) {
                if (!searchText.isEmpty())
                    return RecordingRepository::searchAll(makeFTSMatchQuery(searchText), RecordingKindText::dictation,
                                                          true, db);
                return RecordingRepository::fetchAll(RecordingKindText::dictation, true, db);
            });
            rows = co_await reading;
        } catch (const std::exception& error) {
            // The rows stay empty after a failure, so the export is made from no items.
            logErrorMessage("Copying the selection failed:", localizedDescriptionOf(error));
        }
    }
    for (const auto& row : rows) {
        if (excluded.contains(row.folderName))
            continue;
        // The first text that is not blank wins, in the order llmResult, result, rawResult. With a
        // llmResult of spaces and a result of Hello, Hello is copied. A row with three blank texts
        // is left out.
        QString text = row.llmResult.trimmed();
        if (text.isEmpty())
            text = row.result.trimmed();
        if (text.isEmpty())
            text = row.rawResult.trimmed();
        if (!text.isEmpty())
            items.append({row.datetime, text});
    }
    co_return conversationExportText(items);
}

QCoro::Task<qint64> HistoryManager::deleteSelectAll()
{
    const QPointer<HistoryManager> self(this);
    // The search text and exclusions are passed on before anything is cleared, because
    // clearSelection empties both. The count is returned even when the manager has gone meanwhile.
    auto deleting = deleteSelectAll(m_selectAllSearchText, m_excludedRecordingFolderNames);
    const qint64 count = co_await deleting;
    if (self)
        clearSelection();
    co_return count;
}

} // namespace velm
