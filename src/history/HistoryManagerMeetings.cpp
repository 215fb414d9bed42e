// The meetings list of the history manager: filtered pages of saved meetings.
#include "history/HistoryManager.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "util/Logger.h"

#include <QFileInfo>

#include <qcoro/qcorotask.h>

namespace velm {

RecordingFilters HistoryManager::effectiveMeetingFilters(const RecordingFilters& filters, const QDateTime& now,
                                                         const QTimeZone& zone)
{
    RecordingFilters effective = RecordingFilters::parse(filters.searchText, now, zone);
    effective.kind = RecordingKindText::meeting;
    effective.attendees += filters.attendees;
    effective.speakers += filters.speakers;
    effective.dateRange = filters.dateRange;
    return effective;
}

QCoro::Task<void> HistoryManager::setMeetingFilters(RecordingFilters filters)
{
    m_currentMeetingFilters = filters;
    m_currentMeetingSearchText = filters.searchText;
    m_meetingOffset = 0;
    m_meetingHasMore = true;
    auto loading = loadMeetingsPage(std::move(filters), true, true);
    co_await loading;
}

QCoro::Task<void> HistoryManager::loadMoreMeetings()
{
    auto loading = loadMeetingsPage(m_currentMeetingFilters, false, false);
    co_await loading;
}

QCoro::Task<void> HistoryManager::reloadMeetings()
{
    m_meetingOffset = 0;
    m_meetingHasMore = true;
    auto loading = loadMeetingsPage(m_currentMeetingFilters, true, true);
    co_await loading;
}

QCoro::Task<void> HistoryManager::loadMeetingsPage(RecordingFilters filters, bool initial, bool reset)
{
    if (m_meetingIsLoadingMore) {
        // The page in flight answers for filters or a list that are now out
        // of date; the fresh first page runs when it is done.
        if (reset)
            m_meetingReloadPending = true;
        co_return;
    }
    if (!reset && !m_meetingHasMore)
        co_return;
    m_meetingIsLoadingMore = true;
    const qint64 limit = initial ? kInitialPageLimit : kBackgroundPageLimit;
    const qint64 offset = m_meetingOffset;
    const RecordingFilters effective =
        effectiveMeetingFilters(filters, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());

    const QPointer<HistoryManager> self(this);
    std::vector<RecordingTable> rows;
    bool failed = false;
    if (DatabaseQueue* queue = m_repository.database().queue()) {
        try {
            // Named awaiter: GCC 12 destroys some temporaries of a co_await twice.
            auto reading = queue->readAsync([effective, limit, offset](SqlConnection& db) {
                return RecordingRepository::fetchMeetingsPage(effective, offset, limit + 1, true, db);
            });
            rows = co_await reading;
        } catch (const std::exception& error) {
            logErrorMessage("Meetings page failed:", localizedDescriptionOf(error));
            rows.clear();
            failed = true;
        }
    } else {
        failed = true;
    }
    // The manager may be gone when the answer comes (its owner quit).
    if (!self)
        co_return;

    if (m_meetingReloadPending) {
        m_meetingReloadPending = false;
        m_meetingIsLoadingMore = false;
        m_meetingOffset = 0;
        m_meetingHasMore = true;
        auto loading = loadMeetingsPage(m_currentMeetingFilters, true, true);
        co_await loading;
        co_return;
    }

    if (rows.empty()) {
        m_meetingHasMore = false;
        m_meetingIsLoadingMore = false;
        m_meetingRecordingsLoaded = true;
        // A first page that matches nothing empties the list; a failed read
        // keeps what is shown.
        if (reset && !failed) {
            m_meetingRecordings.clear();
            m_meetingGroupedRecordings.clear();
            m_meetingOffset = 0;
        }
        emit meetingRecordingsChanged();
        co_return;
    }
    const qint64 received = qint64(rows.size());
    if (received > limit)
        rows.resize(std::size_t(limit));
    const qint64 kept = qint64(rows.size());

    // The meeting being recorded or processed is not listed, but its row
    // still counts for the offset.
    const std::optional<QString> inProgress = m_meetingInProgressFolder ? m_meetingInProgressFolder() : std::nullopt;
    const QString inProgressName = inProgress ? QFileInfo(*inProgress).fileName() : QString();
    QList<Recording> page;
    const QString folder = m_recordingsFolder();
    // A row shows a line of the private notes only where a search found
    // them; without one the list does not hold a long note's second copy.
    const bool showsNotes = !effective.searchText.trimmed().isEmpty();
    for (const auto& row : rows) {
        if (!inProgressName.isEmpty() && row.folderName == inProgressName)
            continue;
        Recording recording = Recording::fromRow(row, folder);
        if (!showsNotes && recording.metadata)
            recording.metadata->privateNotes.reset();
        page.append(std::move(recording));
    }
    if (reset) {
        m_meetingRecordings = page;
        m_meetingOffset = kept;
    } else {
        m_meetingRecordings.append(page);
        m_meetingOffset += kept;
    }
    m_meetingHasMore = received > limit;
    m_meetingGroupedRecordings = makeRecordingDateGroups(m_meetingRecordings);
    m_meetingIsLoadingMore = false;
    m_meetingRecordingsLoaded = true;
    emit meetingRecordingsChanged();
}

} // namespace velm
