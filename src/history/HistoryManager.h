#pragma once

#include "database/RecordingFilters.h"
#include "history/HistorySegment.h"
#include "history/MeetingSummaryOutput.h"
#include "history/Recording.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class NotificationCenter;
class RecordingMetadataWriter;
class RecordingRepository;
class SerialExecutor;
class SqlConnection;

/// The model of stored dictations that the history list and the home page
/// show: pages newest first, grouped by day, searchable, updated when a
/// recording is saved. Database reads run on the database's executor; the
/// state changes on the main thread. Main thread only.
class HistoryManager : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kInitialPageLimit = 100;
    static constexpr qint64 kBackgroundPageLimit = 300;
    /// A change of a saved recording's meta.json, applied to the file's record.
    using MetadataChange = std::function<void(RecordingMetadata&)>;
    /// Removes a recording folder; true when it is gone.
    using FolderRemover = std::function<bool(const QString& folderPath)>;

    /// A fixed recordings folder (tests, previews).
    HistoryManager(const RecordingRepository& repository, NotificationCenter& notifications,
                   const RecordingMetadataWriter& writer, QString recordingsFolder, QObject* parent = nullptr);
    /// `recordingsFolder` is asked at every read and deletion, so recordings
    /// loaded after a move of the user data folder point into the new one.
    HistoryManager(const RecordingRepository& repository, NotificationCenter& notifications,
                   const RecordingMetadataWriter& writer, std::function<QString()> recordingsFolder,
                   QObject* parent = nullptr);
    ~HistoryManager() override;

    const QList<Recording>& recordings() const { return m_recordings; }
    const QList<RecordingDateGroup>& groupedRecordings() const { return m_groupedRecordings; }
    const QList<Recording>& recentRecordings() const { return m_recentRecordings; }
    /// Why the last read of the recent recordings failed; empty after a
    /// successful one. A failed read keeps the list it had, so a database
    /// fault never looks like an empty history.
    const QString& recentRecordingsReadError() const { return m_recentRecordingsReadError; }
    bool hasMore() const { return m_hasMore; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    qint64 currentOffset() const { return m_currentOffset; }
    const QString& currentSearchText() const { return m_currentSearchText; }

    QCoro::Task<void> search(QString text, bool force);
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> loadRecentRecordings(qint64 limit);
    std::optional<Recording> loadRecording(const QString& folderPath) const;
    QCoro::Task<void> handleRecordingSaved(QVariant object);
    /// After a move of the user data folder: the recordings held (lists,
    /// selection, full screen) point into the folder `recordingsFolder` gives
    /// now, and the lists' change signals tell the views. Nothing is read.
    void followRecordingsFolder();
    /// True while a reaction to "recordingSaved" or a page load still runs;
    /// the manager must outlive them.
    bool isBusy() const { return m_saveReactions > 0 || m_isLoadingMore || m_meetingIsLoadingMore; }

    /// Deletes one recording folder: its files first, its row only once they
    /// are gone (a folder already gone counts as removed). False (and the
    /// recording kept in the lists) when the folder could not be removed
    /// completely. Posts "recordingWillDelete" with the folder name first and
    /// "recordingDeleted" with the recording's id after a success: the listed
    /// one's, else the given recording's own (none for a folder no list held).
    QCoro::Task<bool> deleteRecording(QString folderPath);
    QCoro::Task<bool> deleteRecording(Recording recording);
    void setFolderRemover(FolderRemover remover) { m_removeFolder = std::move(remover); }

    /// Deletes every dictation of a select-all (all of them when `searchText`
    /// is empty, which also clears folders the database does not know) but
    /// the excluded folders, folders being recorded now and any folder that
    /// is not known to be a dictation. Returns the rows deleted.
    QCoro::Task<qint64> deleteSelectAll(QString searchText, QSet<QString> excludedFolderNames);
    /// The folder names of the recordings in progress (from the session registry).
    void setActiveRecordingFolders(std::function<QStringList()> provider) { m_activeFolders = std::move(provider); }

    /// Changes a saved recording's meta.json through the recording's writer
    /// (one change at a time per recording), then its row, then announces
    /// "recordingSaved". A missing or unwritable meta.json is logged and
    /// reported through `metadataUpdateFailed`, never announced as saved.
    QCoro::Task<bool> updateMetadata(QString folderPath, std::function<void(RecordingMetadata&)> change);
    /// meta.json of a saved recording was written beside the history (a
    /// put-back of what a full disk refused): read behind the changes queued
    /// before it, its row and the views showing it follow, as after
    /// `updateMetadata`. False when the file cannot be read (told as there).
    QCoro::Task<bool> adoptWrittenMetadata(QString folderPath);
    /// A change refused for the folder now stays with the recording that
    /// owns it (a meeting's session) and is written with its next write.
    bool keepsRefusedChanges(const QString& folderPath) const;

    // Meeting notes, share links and speaker names of saved meetings. Each
    // goes through `updateMetadata`, one change at a time; callers that show
    // the recording keep their own copy up to date.
    QCoro::Task<bool> updateMeetingMetadata(const Recording& recording, MetadataChange change);
    /// Title (an empty one removes it), language-model notes and private
    /// notes; with the summary stage's output, the model, time and prompt that
    /// made the notes.
    QCoro::Task<bool> updateMeetingSummary(const Recording& recording, QString title,
                                           std::optional<QString> languageModelText,
                                           std::optional<QString> privateNotes,
                                           std::optional<QString> privateNotesTitle,
                                           std::optional<MeetingSummaryOutput> summaryOutput = std::nullopt);
    QCoro::Task<bool> saveTemplateSummary(const Recording& recording, QString title, MeetingTemplateSummary summary,
                                          std::optional<QString> privateNotes, std::optional<QString> privateNotesTitle,
                                          bool makeCurrent);
    /// The change that makes a template the meeting's current one.
    static MetadataChange setCurrentTemplate(std::optional<QString> key, std::optional<QString> name);
    /// Stores (none: removes) the share link of a template's notes (no key:
    /// the built-in notes). With `replacing`, only while the stored link is
    /// still that one: false otherwise, nothing written. Throws when the file
    /// cannot be read or written, or no summary has the key.
    QCoro::Task<bool> updateMeetingShare(Recording recording, std::optional<QString> templateKey,
                                         std::optional<MeetingShareLink> share, std::optional<QUuid> replacing);
    /// Renames speakers (number to name; the speakers not named keep theirs),
    /// merging names that differ only in case or blanks; the recording in
    /// memory changes at once, the stored record after. `storedEdit`, a
    /// change of one segment already made to the recording in memory, is
    /// made to the stored record first; when it does not apply there (false)
    /// nothing is written.
    QCoro::Task<bool> updateSpeakerNames(Recording recording, QMap<qint64, QString> renames,
                                         std::function<void(const Recording&)> updated = {},
                                         std::function<bool(RecordingMetadata&)> storedEdit = {});
    /// The renames as updateSpeakerNames makes them, on one record.
    static void applySpeakerRenames(const QMap<qint64, QString>& renames, RecordingMetadata& metadata);

    // Selection of the history list.
    const QList<QUuid>& selectedRecordingIDs() const { return m_selectedRecordingIDs; }
    const QSet<QUuid>& selectedRecordingIDSet() const { return m_selectedRecordingIDSet; }
    const std::optional<Recording>& selectedRecording() const { return m_selectedRecording; }
    /// The display segments of the recording whose full metadata was loaded last.
    const std::vector<HistorySegment>& selectedRecordingSegments() const { return m_selectedRecordingSegments; }
    const std::optional<Recording>& fullScreenRecording() const { return m_fullScreenRecording; }
    void setFullScreenRecording(std::optional<Recording> recording);
    bool isSelectAllMode() const { return m_isSelectAllMode; }
    const QString& selectAllSearchText() const { return m_selectAllSearchText; }
    const QSet<QString>& excludedRecordingFolderNames() const { return m_excludedRecordingFolderNames; }
    qint64 selectAllCount() const { return m_selectAllCount; }
    /// The rows of the history list in display order.
    QList<Recording> allGroupedRecordings() const;

    /// Whether a recording's load makes its transcript's display segments
    /// the history's: a meeting opened in its own window leaves those of the
    /// history's selection, and needs none of its own.
    enum class DisplaySegments { published, left };
    /// The recording with its whole meta.json; the given one when that cannot
    /// be read (logged), its metadata then saying why in `damagedReason`, and
    /// its row in the database and in every list marked so. Either way its
    /// transcript's display segments become `selectedRecordingSegments`,
    /// unless `segments` leaves them.
    QCoro::Task<Recording> loadFullMetadata(Recording recording, DisplaySegments segments = DisplaySegments::published);
    void selectRecording(const Recording& recording);
    /// A plain click selects and opens the row; an extend click adds the
    /// range up to the last selected row, or deselects a selected one.
    QCoro::Task<void> handleRowClick(Recording recording, bool extend);
    void toggleSelection(const Recording& recording);
    bool hasSelectionState() const;
    void clearSelection();
    /// Selects every dictation the search text finds, loaded or not.
    QCoro::Task<void> enterSelectAllMode(QString searchText);
    void toggleSelectAllExclusion(const Recording& recording);
    /// Dictations matching the text (all of them for an empty text).
    static qint64 countDictations(const QString& searchText, SqlConnection& db);
    /// The selected texts, numbered, for the clipboard.
    QCoro::Task<QString> selectionExportText();
    /// Deletes the select-all result of the current mode, then clears the selection.
    QCoro::Task<qint64> deleteSelectAll();

    // Meetings list.
    const RecordingFilters& currentMeetingFilters() const { return m_currentMeetingFilters; }
    const QString& currentMeetingSearchText() const { return m_currentMeetingSearchText; }
    const QList<Recording>& meetingRecordings() const { return m_meetingRecordings; }
    const QList<RecordingDateGroup>& meetingGroupedRecordings() const { return m_meetingGroupedRecordings; }
    bool meetingRecordingsLoaded() const { return m_meetingRecordingsLoaded; }
    bool meetingHasMore() const { return m_meetingHasMore; }
    bool meetingIsLoadingMore() const { return m_meetingIsLoadingMore; }
    qint64 meetingOffset() const { return m_meetingOffset; }

    /// A new search or new filter controls: the first page again.
    QCoro::Task<void> setMeetingFilters(RecordingFilters filters);
    /// One page of meetings. `initial` selects the first-page size, `reset`
    /// replaces the list. A reset that arrives while a page is loading is
    /// run again once that page is done (the late page is dropped).
    QCoro::Task<void> loadMeetingsPage(RecordingFilters filters, bool initial, bool reset);
    QCoro::Task<void> loadMoreMeetings();
    QCoro::Task<void> reloadMeetings();
    /// The folder of the meeting being recorded or processed right now, if
    /// any (from the meeting session controller); it is not listed.
    void setMeetingInProgressFolder(std::function<std::optional<QString>()> provider)
    {
        m_meetingInProgressFolder = std::move(provider);
    }
    /// The filters a meetings page is queried with: the search text parsed,
    /// kind meeting, the controls' attendees and speakers added, their date range.
    static RecordingFilters effectiveMeetingFilters(const RecordingFilters& filters, const QDateTime& now,
                                                    const QTimeZone& zone);

signals:
    void selectionChanged();
    void selectedRecordingSegmentsChanged();
    void meetingRecordingsChanged();
    void metadataUpdateFailed(const QString& folderPath, const QString& message);
    /// A recording's meta.json was written, by whichever writer.
    void metadataSaved(const QString& folderPath);
    /// The record of `folderPath` as stored by a change through the history
    /// (or a put-back it adopted), before its row is saved: a window showing
    /// the recording takes the members it did not change itself.
    void metadataStored(const QString& folderPath, std::shared_ptr<const velm::RecordingMetadata> metadata);
    void recordingsChanged();
    void recentRecordingsChanged();
    /// A deletion failed part-way; the text says which folder.
    void deletionFailed(const QString& message);

private:
    /// Counts file work queued for a folder (an empty path: every folder)
    /// while it lives. Main thread only.
    class FileWork {
    public:
        FileWork(HistoryManager& manager, QString folderPath);
        ~FileWork();
        FileWork(const FileWork&) = delete;
        FileWork& operator=(const FileWork&) = delete;

    private:
        QPointer<HistoryManager> m_manager;
        QString m_folderPath;
    };
    /// Runs `fileWork` on the metadata executor, then saves the row of the
    /// record it returns and announces it; a throw is told as a failed update.
    QCoro::Task<bool> storeMetadata(QString folderPath, std::function<RecordingMetadata()> fileWork);
    /// True while file work for the folder (or every folder) is queued.
    bool hasFileWork(const QString& folderPath) const;
    /// Until every row save queued so far has run.
    QCoro::Task<void> rowsSaved();
    QCoro::Task<bool> deleteRecordingFolder(QString folderPath, std::optional<QUuid> knownId);
    /// `limit` 0: the page size; otherwise at least this many rows.
    QCoro::Task<void> loadPage(QString text, bool initial, bool reset, qint64 limit = 0);
    /// The database changed (a row saved, a cancelled dictation's row
    /// removed, folders synced): the rows loaded so far are read again, once
    /// per burst of changes, if the list was ever asked for.
    void followDatabase();
    QCoro::Task<void> reloadLoadedRows();
    void rebuildRecordingIndexCache();
    void insertIntoDateGroups(const Recording& recording);
    void removeFromDateGroups(const QUuid& id);
    void removeRecording(const QUuid& id);
    /// Stores and shows why a recording's meta.json cannot be read (empty:
    /// it can again).
    QCoro::Task<void> markDamaged(QString folderPath, QString reason);
    void publishSelectedRecordingSegments(const Recording& recording);

    const RecordingRepository& m_repository;
    NotificationCenter& m_notifications;
    const RecordingMetadataWriter& m_writer;
    std::function<QString()> m_recordingsFolder;
    FolderRemover m_removeFolder;
    std::function<QStringList()> m_activeFolders;
    std::unique_ptr<SerialExecutor> m_metadataExecutor;
    // Saves the rows of changed files, after the file work: a removal waits
    // for it (rowsSaved) so no row comes back for a folder gone.
    std::unique_ptr<SerialExecutor> m_rowExecutor;
    // Reads meta.json of folders with no file work queued: opening one
    // meeting does not wait behind another's long write.
    std::unique_ptr<SerialExecutor> m_readExecutor;
    QHash<QString, int> m_fileWork;

    QList<Recording> m_recordings;
    QList<Recording> m_recentRecordings;
    QString m_recentRecordingsReadError;
    QList<RecordingDateGroup> m_groupedRecordings;
    QHash<QUuid, qsizetype> m_recordingIndexCache;
    bool m_hasMore = true;
    bool m_isLoadingMore = false;
    QString m_currentSearchText;
    qint64 m_currentOffset = 0;
    int m_saveReactions = 0;
    bool m_reloadQueued = false;
    /// Whether the list was ever asked for: till then there is nothing to
    /// follow, and reading it (dates formatted, rows converted) on every
    /// save would cost a dictation-only user for a list nobody shows.
    bool m_listAskedFor = false;
    /// Counts the lists read from their start; a later page read across
    /// one is read again.
    quint64 m_listGeneration = 0;

    QList<QUuid> m_selectedRecordingIDs;
    QSet<QUuid> m_selectedRecordingIDSet;
    std::optional<Recording> m_selectedRecording;
    std::vector<HistorySegment> m_selectedRecordingSegments;
    std::optional<Recording> m_fullScreenRecording;
    bool m_isSelectAllMode = false;
    QString m_selectAllSearchText;
    QSet<QString> m_excludedRecordingFolderNames;
    qint64 m_selectAllCount = 0;

    std::function<std::optional<QString>()> m_meetingInProgressFolder;
    RecordingFilters m_currentMeetingFilters{.kind = QStringLiteral("meeting")};
    QString m_currentMeetingSearchText;
    QList<Recording> m_meetingRecordings;
    QList<RecordingDateGroup> m_meetingGroupedRecordings;
    bool m_meetingRecordingsLoaded = false;
    bool m_meetingHasMore = true;
    bool m_meetingIsLoadingMore = false;
    bool m_meetingReloadPending = false;
    qint64 m_meetingOffset = 0;
};

} // namespace velm
