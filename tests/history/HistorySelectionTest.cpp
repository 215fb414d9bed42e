/*
 * Drives a HistoryManager over a real database and real recording folders in a temporary
 * directory, and checks what clicks, toggles, select-all and deletion do to the selection. Rows
 * are added through the repository with a meta.json beside them, and the manager sees them once a
 * search has run. Tests then name rows by their position in the display order, and compare lists
 * of ids, whose order counts. Calls that return a task go through awaitResult, which turns the
 * event loop until the task is done. Some tests rewrite or remove meta.json after the search, to
 * tell what comes from the file from what comes from the database row.
 */
#include "history/ConversationExport.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Waits for the task while the event loop runs, since work that finishes through the loop would
// not advance under a plain blocking wait. A value is then taken out by a small second coroutine
// that awaits the finished task. For a void task the wait is all there is.
template <typename T> T awaitResult(QCoro::Task<T>&& task)
{
    EXPECT_TRUE(test::waitUntil([&] { return task.isReady(); }, 20000));
    if constexpr (!std::is_void_v<T>) {
        std::optional<T> result;
        auto take = [&]() -> QCoro::Task<void> { result = co_await task; };
        auto taking = take();
        EXPECT_TRUE(test::waitUntil([&] { return taking.isReady(); }));
        return *result;
    }
}

class HistorySelectionTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so work still going on in m_history ends while the
    // repository, writer and database it was given exist.
    void TearDown() override
    {
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(m_database.open());
        m_center.addObserver(notifications::recordingSelected, &m_context,
                             [this](const Notification&) { ++m_selected; });
    }

    // Makes one recording as the application would find it: a folder, its meta.json and a database
    // row. The folder is named by the time in seconds, so `minutes` must differ between calls: 1
    // gives 1714550460, and a second 1 would land in the same folder.
    RecordingTable add(int minutes, const QString& text, const QString& kind = RecordingKindText::dictation)
    {
        const QDateTime when = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()).addSecs(minutes * 60);
        const QString folder = QDir(m_recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        QDir().mkpath(folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.rawResult = text;
        metadata.kind = recordingKindFromText(kind);
        // The file is written from the same metadata as the row, so the two agree until a test
        // changes one of them.
        m_writer.write(folder, metadata);
        // The row gets the folder's bare name; the full path goes to saveRecording separately.
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
        return *m_repository.saveRecording(row, {row.id, folder});
    }
    /// Loads `count` dictations and returns them in display order.
    QList<Recording> loadRows(int count)
    {
        for (int i = 0; i < count; ++i)
            add(i, QStringLiteral("text %1").arg(i));
        // The manager is not told of rows added behind it. This search with an empty text is what
        // loads them, and the tests rely on it matching each one.
        awaitResult(m_history.search("", true));
        return m_history.allGroupedRecordings();
    }
    // Keeps the order of `positions`, so a comparison with the result also checks the order in
    // which rows were selected.
    QList<QUuid> idsOf(const QList<Recording>& rows, std::initializer_list<int> positions)
    {
        QList<QUuid> ids;
        for (int position : positions)
            ids << rows[position].id;
        return ids;
    }

    // The order of these members matters: the paths need the directory, the database needs its
    // path, and m_history takes the objects above it. Destruction goes the other way round, with
    // the directory last.
    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    // Counts recordingSelected notifications. They may arrive after the click has finished, so the
    // count is read through waitUntil.
    int m_selected = 0;
    QObject m_context;
};

TEST_F(HistorySelectionTest, ExtendClicksSelectTheRangeToTheLastSelectedRow)
{
    const auto rows = loadRows(12);
    ASSERT_EQ(rows.size(), 12);
    // `expected` lists positions in the order they joined the selection: the two toggled rows,
    // then the new part of the range from the top down. Row 10 was selected last, so a click on 2
    // spans 2 to 10 and adds all but 5 and 10, while a click on 7 adds 7, 8 and 9.
    struct Case {
        int clicked;
        QList<int> expected;
    };
    // Rows 5 and 10 selected first.
    for (const Case& c : {Case{2, {5, 10, 2, 3, 4, 6, 7, 8, 9}}, Case{7, {5, 10, 7, 8, 9}}}) {
        // Both cases share one manager, so what the first selected has to go before the second.
        m_history.clearSelection();
        m_history.toggleSelection(rows[5]);
        m_history.toggleSelection(rows[10]);
        awaitResult(m_history.handleRowClick(rows[c.clicked], true));
        QList<QUuid> expected;
        for (int position : c.expected)
            expected << rows[position].id;
        EXPECT_EQ(m_history.selectedRecordingIDs(), expected) << "clicked " << c.clicked;
    }

    // Extend-click on a selected row deselects it and keeps the detail pane.
    awaitResult(m_history.handleRowClick(rows[5], false));
    // The plain click before this left row 5 alone selected, so the range runs from 5 to 8 and
    // nothing of the last case remains.
    awaitResult(m_history.handleRowClick(rows[8], true));
    EXPECT_EQ(m_history.selectedRecordingIDs(), idsOf(rows, {5, 6, 7, 8}));
    awaitResult(m_history.handleRowClick(rows[8], true));
    EXPECT_EQ(m_history.selectedRecordingIDs(), idsOf(rows, {5, 6, 7}));
    ASSERT_TRUE(m_history.selectedRecording().has_value());
    EXPECT_EQ(m_history.selectedRecording()->id, rows[5].id);
    // A toggle closes it.
    m_history.toggleSelection(rows[1]);
    EXPECT_TRUE(m_history.selectedRecordingIDSet().contains(rows[1].id));
    EXPECT_FALSE(m_history.selectedRecording().has_value());

    // None of the selected rows on screen: from the top to the clicked row.
    m_history.clearSelection();
    EXPECT_FALSE(m_history.hasSelectionState());
    // This id belongs to no loaded row, so there is no position to extend from. It stays first in
    // the selection, which is why mid(1) skips it below.
    m_history.toggleSelection(Recording{.id = QUuid::createUuid()});
    awaitResult(m_history.handleRowClick(rows[3], true));
    EXPECT_EQ(m_history.selectedRecordingIDs().mid(1), idsOf(rows, {0, 1, 2, 3}));
}

TEST_F(HistorySelectionTest, PlainClickOpensTheFullMetadataOrTheRowWhenTheFileIsGone)
{
    const auto rows = loadRows(2);
    awaitResult(m_history.handleRowClick(rows[0], false));
    ASSERT_TRUE(m_history.selectedRecording().has_value());
    EXPECT_TRUE(m_history.selectedRecording()->fullMetadataLoaded);
    // The whole metadata goes into the opened recording alone; the list keeps its light entry.
    EXPECT_FALSE(m_history.recordings().first().fullMetadataLoaded);

    // With its file gone the row can still be opened from what the list holds, and
    // fullMetadataLoaded then stays false.
    ASSERT_TRUE(QFile::remove(QDir(rows[1].folderPath).filePath("meta.json")));
    awaitResult(m_history.handleRowClick(rows[1], false));
    ASSERT_TRUE(m_history.selectedRecording().has_value());
    EXPECT_EQ(m_history.selectedRecording()->id, rows[1].id);
    EXPECT_FALSE(m_history.selectedRecording()->fullMetadataLoaded);
    EXPECT_EQ(m_history.selectedRecordingIDs(), QList<QUuid>{rows[1].id});
    // One notification for each click, the one without a file included.
    ASSERT_TRUE(test::waitUntil([&] { return m_selected == 2; }));
}

TEST_F(HistorySelectionTest, OpeningARecordingPublishesItsTranscriptBlocks)
{
    const auto rows = loadRows(2);
    // The transcript lives only in meta.json: two speakers, then a long pause.
    auto metadata = RecordingMetadataWriter::read(rows[0].folderPath);
    // The first two pieces have one speaker and a gap of 0.1 s, so they form one block. The third
    // changes the speaker, and the fourth has the same speaker but comes 5 s later: three blocks
    // in all.
    metadata.segments = {RecordingSegment{"Hello there.", 0, 1.5f, {}, 1},
                         RecordingSegment{" How  are you?", 1.6f, 3, {}, 1}, RecordingSegment{"Fine.", 3.5f, 4, {}, 2},
                         RecordingSegment{"Later on.", 9, 10, {}, 2}};
    // Only the file changes here. The database row still has no transcript, so the blocks below
    // must have been read from disk at the click.
    m_writer.write(rows[0].folderPath, metadata);

    awaitResult(m_history.handleRowClick(rows[0], false));
    const auto& blocks = m_history.selectedRecordingSegments();
    ASSERT_EQ(blocks.size(), 3u);
    // The doubled and leading spaces of the second piece are gone from the block's text, though
    // both pieces stay in `segments`.
    EXPECT_EQ(blocks[0].text, QStringLiteral("Hello there. How are you?"));
    EXPECT_EQ(blocks[0].segments.size(), 2u);
    EXPECT_EQ(blocks[0].start, 0.0f);
    EXPECT_EQ(blocks[0].end, 3.0f);
    EXPECT_EQ(blocks[0].speaker, std::optional<qint64>(1));
    EXPECT_EQ(blocks[1].text, QStringLiteral("Fine."));
    EXPECT_EQ(blocks[1].speaker, std::optional<qint64>(2));
    EXPECT_EQ(blocks[2].start, 9.0f);
    EXPECT_NE(blocks[0].id, blocks[1].id);

    // Selecting alone leaves them; a recording whose file is gone has none.
    m_history.selectRecording(rows[1]);
    EXPECT_EQ(m_history.selectedRecordingSegments().size(), 3u);
    ASSERT_TRUE(QFile::remove(QDir(rows[1].folderPath).filePath("meta.json")));
    awaitResult(m_history.handleRowClick(rows[1], false));
    EXPECT_TRUE(m_history.selectedRecordingSegments().empty());
}

// A meeting opened in its own window is read whole without taking the
// transcript blocks of the recording the history shows.
TEST_F(HistorySelectionTest, AMeetingReadForItsWindowLeavesTheSelectionsBlocks)
{
    const auto rows = loadRows(2);
    auto dictation = RecordingMetadataWriter::read(rows[0].folderPath);
    dictation.segments = {RecordingSegment{"Dictated.", 0, 1, {}, 1}};
    m_writer.write(rows[0].folderPath, dictation);
    // The row is a dictation like the other; what counts here is that it is not the selected one
    // and has a transcript of its own.
    const Recording meeting = rows[1];
    auto stored = RecordingMetadataWriter::read(meeting.folderPath);
    stored.segments = {RecordingSegment{"We met.", 0, 1, {}, 1}, RecordingSegment{"Yes.", 1, 2, {}, 2}};
    m_writer.write(meeting.folderPath, stored);

    awaitResult(m_history.handleRowClick(rows[0], false));
    ASSERT_EQ(m_history.selectedRecordingSegments().size(), 1u);
    // Connected after the click, so the change the click itself makes is not counted and any later
    // one shows as more than 0.
    int published = 0;
    QObject::connect(&m_history, &HistoryManager::selectedRecordingSegmentsChanged, &m_context, [&] { ++published; });

    // DisplaySegments::left asks for the metadata without touching the published blocks. The
    // transcript comes back in the returned recording alone.
    const Recording read = awaitResult(m_history.loadFullMetadata(meeting, HistoryManager::DisplaySegments::left));
    ASSERT_TRUE(read.fullMetadataLoaded);
    ASSERT_TRUE(read.metadata);
    EXPECT_EQ(read.metadata->segments.size(), 2u);
    ASSERT_EQ(m_history.selectedRecordingSegments().size(), 1u);
    EXPECT_EQ(m_history.selectedRecordingSegments().front().text, QStringLiteral("Dictated."));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(m_history.selectedRecording()->id, rows[0].id);

    // Read again, already whole: still the selection's blocks.
    awaitResult(m_history.loadFullMetadata(read, HistoryManager::DisplaySegments::left));
    EXPECT_EQ(m_history.selectedRecordingSegments().front().text, QStringLiteral("Dictated."));
    EXPECT_EQ(published, 0);
}

TEST_F(HistorySelectionTest, MultiSelectionCopiesInDisplayOrder)
{
    const auto rows = loadRows(3);
    // Selected from the bottom up, so a copy in the order of selection would put row 2 first and
    // fail the check below.
    m_history.toggleSelection(rows[2]);
    m_history.toggleSelection(rows[0]);
    const QString text = awaitResult(m_history.selectionExportText());
    EXPECT_LT(text.indexOf(exportText(rows[0])), text.indexOf(exportText(rows[2])));
    // The separator stands between recordings, not after each: two recordings, one separator.
    EXPECT_EQ(text.count("\n\n---\n\n"), 1);
    EXPECT_FALSE(text.contains(exportText(rows[1])));
}

TEST_F(HistorySelectionTest, SelectAllCountsCopiesAndDeletesMatchingDictationsOnly)
{
    // Three dictations and one meeting contain the search word, and one dictation does not. Each
    // row left out thus has its own reason: excluded by hand, not matching, or a meeting.
    const auto first = add(1, "budget one");
    const auto second = add(2, "budget two");
    const auto excluded = add(3, "budget three");
    const auto other = add(4, "lunch plans");
    const auto meeting = add(5, "budget meeting", RecordingKindText::meeting);
    awaitResult(m_history.search("", true));

    awaitResult(m_history.enterSelectAllMode("budget"));
    EXPECT_TRUE(m_history.isSelectAllMode());
    // Three, not four: the meeting matches the text but is not counted.
    EXPECT_EQ(m_history.selectAllCount(), 3);
    m_history.toggleSelectAllExclusion(Recording::fromRow(excluded, m_recordings));

    const QString text = awaitResult(m_history.selectionExportText());
    EXPECT_TRUE(text.contains("budget one"));
    EXPECT_TRUE(text.contains("budget two"));
    EXPECT_FALSE(text.contains("budget three"));
    EXPECT_FALSE(text.contains("budget meeting"));

    // Three matches less one exclusion. The folders are checked as well as the count, since
    // deletion has to reach the disk.
    EXPECT_EQ(awaitResult(m_history.deleteSelectAll()), 2);
    for (const auto& row : {first, second})
        EXPECT_FALSE(QFileInfo::exists(QDir(m_recordings).filePath(row.folderName)));
    for (const auto& row : {excluded, other, meeting})
        EXPECT_TRUE(QFileInfo::exists(QDir(m_recordings).filePath(row.folderName)));
    // Four dictations less two deleted; the meeting survives too but is not part of this list.
    EXPECT_EQ(m_history.recordings().size(), 2);
    EXPECT_FALSE(m_history.hasSelectionState());
    EXPECT_TRUE(m_history.selectAllSearchText().isEmpty());

    // With only empty texts the copy is empty.
    awaitResult(m_history.enterSelectAllMode("nothing matches this"));
    EXPECT_EQ(m_history.selectAllCount(), 0);
    EXPECT_TRUE(awaitResult(m_history.selectionExportText()).isEmpty());
}

TEST_F(HistorySelectionTest, DeletingAMeetingKeepsTheHistoryPagingAndClearsTheSelection)
{
    for (int i = 0; i < 150; ++i)
        add(i, QStringLiteral("text %1").arg(i));
    // Minute 500 lies past the 150 dictations, so the meeting gets a folder of its own.
    add(500, "meeting words", RecordingKindText::meeting);
    awaitResult(m_history.search("", true));
    awaitResult(m_history.setMeetingFilters({}));
    ASSERT_EQ(m_history.meetingRecordings().size(), 1);
    // The first page holds 100 of the 150 dictations, so 50 are still to come when the meeting is
    // deleted.
    ASSERT_EQ(m_history.currentOffset(), 100);
    // The selected row is a dictation, not the meeting about to be deleted, and the deletion
    // clears the selection all the same.
    m_history.toggleSelection(m_history.recordings().first());

    EXPECT_TRUE(awaitResult(m_history.deleteRecording(m_history.meetingRecordings().first())));
    EXPECT_TRUE(m_history.meetingRecordings().isEmpty());
    EXPECT_TRUE(m_history.meetingGroupedRecordings().isEmpty());
    EXPECT_FALSE(m_history.hasSelectionState());
    // The offset counts dictations, so deleting a meeting must not lower it: at 99 the next page
    // would begin with a row already loaded.
    EXPECT_EQ(m_history.currentOffset(), 100);
    awaitResult(m_history.loadNextPage());
    QSet<QUuid> ids;
    for (const auto& recording : m_history.recordings())
        ids.insert(recording.id);
    // The set and the list must both hold 150: a row loaded twice would make the list longer than
    // the set, a skipped one would leave both short.
    EXPECT_EQ(ids.size(), 150);
    EXPECT_EQ(m_history.recordings().size(), 150);
    EXPECT_EQ(m_history.currentOffset(), 150);
}

} // namespace
} // namespace velm
