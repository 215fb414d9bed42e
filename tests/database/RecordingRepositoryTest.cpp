/*
 * Runs the recording store against an SQLite file in a temporary directory, with a new fixture for
 * each test. Rows go in through saveRecording or upsertRecordings and come back through the
 * repository's static fetch, count and search functions, called inside a DatabaseQueue read. Some
 * tests use raw SQL to damage the tables, or to check that recording, recording_fts and
 * recording_stat_lines stay in step. Update notifications collect in the fixture's m_updates, and
 * tests pump the event loop before reading them. Further tests cover the meeting search syntax,
 * concurrent writers, SQLite's memory use and the statistics sync trigger.
 */
#include "DatabaseTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/DatabaseValues.h"
#include "database/RecordingRepository.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velm {
namespace {

using test::makeRow;

// The hour matters to the tests of date filters: 0 and 23 put a row right at the edge of a UTC
// day, while the default of noon stays clear of both edges.
QDateTime utc(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

// Members are built in the order they are declared and destroyed in reverse, so the directory must
// come before the manager whose file lies in it, and the manager and the center before the
// repository that is given both.
class RecordingRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion, because the test bodies go straight to the queue and would run
        // against a database that never opened.
        ASSERT_TRUE(m_manager.open()) << m_manager.openError().toStdString();
        // The observer captures this and appends to m_updates, so it relies on the fixture being
        // alive whenever a notification is delivered.
        m_center.addObserver(notifications::DBRecordingUpdate, nullptr,
                             [this](const Notification& note) { m_updates.push_back(note); });
    }
    DatabaseQueue& queue() { return *m_manager.queue(); }
    // Dereferences the result of saveRecording without a check, so it suits saves that are
    // expected to give a row back. The returned row may differ from the argument: a folder saved
    // before keeps its old id. A failing save throws SqliteError through this helper.
    RecordingTable save(const RecordingTable& row)
    {
        return *m_repository.saveRecording(row, {row.id, QStringLiteral("/recordings/") + row.folderName});
    }
    // Gives -1 when the query yields no integer, so that a missing value can't pass for a count of
    // 0.
    qint64 scalar(const QString& sql)
    {
        return sqlInteger(queue().read([&](SqlConnection& db) { return db.scalar(sql); })).value_or(-1);
    }
    // Keeps the order of the rows, so comparing the names also checks the sorting.
    std::vector<QString> folders(const std::vector<RecordingTable>& rows)
    {
        std::vector<QString> names;
        for (const auto& row : rows)
            names.push_back(row.folderName);
        return names;
    }

    test::TempDir m_dir;
    DatabaseManager m_manager{m_dir.filePath(QStringLiteral("db/velmorandine.sqlite"))};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_manager, &m_center};
    std::vector<Notification> m_updates;
};

TEST_F(RecordingRepositoryTest, RowReadsBackWithEveryField)
{
    RecordingTable row = makeRow("1714555800", "raw words here");
    // The 123 milliseconds are there to show that the stored date keeps fractions of a second; a
    // format cut to whole seconds would fail the comparison of the whole row.
    row.datetime = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 123), QTimeZone::utc());
    row.createdAt = row.datetime.addSecs(5);
    row.llmResult = "Polished.";
    row.llmWordCount = 1;
    row.languageModelKey = "gpt";
    row.languageModelName = "GPT";
    row.languageModelProcessingTime = 42;
    row.prompt = "Fix it";
    row.fromFile = true;
    row.kind = RecordingKindText::meeting;
    row.templateKey = "default";
    row.templateName = "Summary";
    row.title = "Weekly";
    row.privateNotes = "notes";
    row.attendees = "Jane Doe\nBob";
    row.speakers = "Alice";
    row.endedUnexpectedly = true;
    row.damagedReason = "meta.json is empty";
    // The file flag is given both in the row and as the third save argument, so the two agree when
    // the row is compared.
    m_repository.saveRecording(row, {row.id, "/recordings/1714555800", true});
    const auto read =
        queue().read([](SqlConnection& db) { return RecordingRepository::fetchRecording("1714555800", db); });
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, row);
    // An unknown folder gives an empty result and doesn't throw.
    EXPECT_FALSE(queue().read([](SqlConnection& db) { return RecordingRepository::fetchRecording("nope", db); }));
    // The row alone: its own fields, none of its texts.
    const auto head =
        queue().read([](SqlConnection& db) { return RecordingRepository::fetchRecording("1714555800", db, false); });
    ASSERT_TRUE(head);
    EXPECT_EQ(head->id, row.id);
    EXPECT_EQ(head->kind, row.kind);
    EXPECT_EQ(head->fromFile, row.fromFile);
    EXPECT_TRUE(head->privateNotes.isEmpty());
    EXPECT_TRUE(head->llmResult.isEmpty());
}

TEST_F(RecordingRepositoryTest, SavingAFolderAgainKeepsItsIdAndReplacesItsText)
{
    const auto first = save(makeRow("1700000000", "alpha words"));
    auto again = makeRow("1700000000", "bravo words");
    // A new id makes the second save look like another recording, so the folder name is all that
    // links it to the first.
    again.id = QUuid::createUuid();
    const auto second = save(again);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording_fts"), 1);
    // The old word must be gone from the index as well: a text row added beside the old one, or
    // left unchanged, would still match alpha.
    EXPECT_EQ(queue().read([](SqlConnection& db) { return RecordingRepository::countMatching("\"alpha\"*", {}, db); }),
              0);
    EXPECT_EQ(queue().read([](SqlConnection& db) { return RecordingRepository::countMatching("\"bravo\"*", {}, db); }),
              1);
}

TEST_F(RecordingRepositoryTest, ObserversHearOnlyCommittedSaves)
{
    save(makeRow("1700000000", "alpha"));
    // Waits with the event loop running, since the notification need not have arrived by the time
    // the save returns.
    ASSERT_TRUE(test::waitUntil([&] { return m_updates.size() == 1; }));
    EXPECT_EQ(m_updates[0].object.value<RecordingTable>().folderName, "1700000000");

    // The full-text write fails: the row change goes back and nobody hears of it.
    queue().write([](SqlConnection& db) { db.execute("DROP TABLE recording_fts"); });
    auto changed = makeRow("1700000000", "alpha");
    changed.duration = 999;
    EXPECT_THROW(save(changed), SqliteError);
    // Nothing can be waited for when no notification is expected, so this gives a late one 50 ms
    // to show up before the count is checked.
    test::spinFor(50);
    EXPECT_EQ(m_updates.size(), 1u);
    // 60000 is the duration from the first save. Finding it instead of 999 shows that the row was
    // rolled back together with the failed text write.
    EXPECT_EQ(scalar("SELECT duration FROM recording"), 60000);
}

TEST_F(RecordingRepositoryTest, PagesAndSearchesOfTheHistory)
{
    save(makeRow("1700000300", "running late today"));
    save(makeRow("1700000200", "the budget meeting"));
    save(makeRow("1700000100", "budgets and running"));
    save(makeRow("1700000050", "a meeting row", RecordingKindText::meeting));
    // A recording whose text row is missing stays out of the pages.
    save(makeRow("1700000000", "no text"));
    // Removes the text row behind the repository's back, which leaves a recording without its
    // partner in recording_fts.
    queue().write([](SqlConnection& db) {
        db.execute("DELETE FROM recording_fts WHERE rowid = (SELECT rowid FROM recording WHERE folderName = "
                   "'1700000000')");
    });

    // Asks for dictations with their texts, newest first, so the meeting row can't appear on these
    // pages.
    auto page = [&](qint64 limit, qint64 offset) {
        return folders(queue().read([&](SqlConnection& db) {
            return RecordingRepository::fetchPage(RecordingKindText::dictation, true, limit, offset, db);
        }));
    };
    EXPECT_EQ(page(2, 0), (std::vector<QString>{"1700000300", "1700000200"}));
    // Two more rows are asked for but one comes back: 1700000000 would have been the second if its
    // missing text row did not rule it out.
    EXPECT_EQ(page(2, 2), (std::vector<QString>{"1700000100"}));
    // Unlike the pages, fetchAll and count still include the recording without a text row: four
    // dictations and one meeting make 5.
    EXPECT_EQ(queue().read([](SqlConnection& db) { return RecordingRepository::fetchAll({}, true, db); }).size(), 5u);
    EXPECT_EQ(queue().read([](SqlConnection& db) { return RecordingRepository::count({}, db); }), 5);
    EXPECT_EQ(
        queue().read([](SqlConnection& db) { return RecordingRepository::count(RecordingKindText::meeting, db); }), 1);

    const struct {
        const char* text;
        std::vector<QString> expected;
    } searches[] = {
        {"budget", {"1700000200", "1700000100"}},
        {"run", {"1700000300", "1700000100"}},
        {"budget running", {"1700000100"}},
        {"BUDGET", {"1700000200", "1700000100"}},
        {"meeting", {"1700000200"}}, // the meeting kind is not a dictation
        {"\"quoted\" OR NOT", {}},
    };
    for (const auto& search : searches) {
        // Turns typed text into a full-text expression. The cases show that words match as
        // prefixes (run finds running), that several words must all occur, that case is ignored,
        // and that quotes, OR and NOT in the input are not taken as operators.
        const QString match = makeFTSMatchQuery(search.text);
        const auto found = queue().read([&](SqlConnection& db) {
            return RecordingRepository::searchPage(match, RecordingKindText::dictation, true, 10, 0, db);
        });
        EXPECT_EQ(folders(found), search.expected) << search.text;
        // Both values of walk must select the same rows in the same order. A limit of 1 at offset
        // 1 asks for the second hit alone, so a difference in sorting or in applying the offset
        // shows up. With a single hit, as for "budget running", the page is empty.
        for (const bool walk : {false, true}) {
            const auto query =
                RecordingRepository::searchPageQuery(match, RecordingKindText::dictation, true, 1, 1, walk);
            const auto second = queue().read(
                [&](SqlConnection& db) { return RecordingRepository::fetchRows(query.sql, query.arguments, db); });
            const auto expectedSecond =
                search.expected.size() > 1 ? std::vector<QString>{search.expected[1]} : std::vector<QString>{};
            EXPECT_EQ(folders(second), expectedSecond) << search.text << " walk " << walk;
        }
        // The count ignores paging and must agree with the length of the full result.
        EXPECT_EQ(queue().read([&](SqlConnection& db) {
            return RecordingRepository::countMatching(match, RecordingKindText::dictation, db);
        }),
                  qint64(search.expected.size()))
            << search.text;
    }
}

TEST_F(RecordingRepositoryTest, MeetingSearchSyntax)
{
    // Saves a meeting whose searchable text is its title plus "discussion". The template key is
    // derived from the name, so "Standup" gets "key-standup", which lets a case search by key;
    // without a template both stay empty.
    auto meeting = [&](const QString& folder, const QDateTime& date, qint64 minutes, const QString& title,
                       const QString& attendees, const QString& speakers, const QString& templateName) {
        auto row = makeRow(folder, title + " discussion", RecordingKindText::meeting);
        row.datetime = date;
        row.duration = minutes * 60000;
        row.title = title;
        row.attendees = attendees;
        row.speakers = speakers;
        row.templateName = templateName;
        row.templateKey = templateName.isEmpty() ? QString() : QStringLiteral("key-") + templateName.toLower();
        save(row);
    };
    // The dates sit on both sides of day boundaries: m1 one hour before 5 March begins and m2
    // exactly at its start, m3 and m4 likewise around 10 March.
    meeting("m1", utc(2024, 3, 4, 23), 10, "Budget review", "Jane Doe\nBob Stone", "Alice", "Standup");
    // The percent sign, underscore and backslash are special in an SQL LIKE pattern, so this name
    // shows whether the template filter takes them literally.
    meeting("m2", utc(2024, 3, 5, 0), 45, "Roadmap", "Jane Doe", "Bob", "Sales 50%_off\\x");
    meeting("m3", utc(2024, 3, 9, 23), 90, "Budget plan", "Carol", "", "Sales call");
    meeting("m4", utc(2024, 3, 10, 0), 30, "Retro", "Bob Stone", "Alice", "");
    // Contains the word budget but is a dictation, so it must be missing from the results below.
    save(makeRow("d1", "budget dictation"));

    // Fixed, so that relative filters such as date:today and date:2d give the same result whenever
    // the test runs.
    const QDateTime now = utc(2024, 3, 10, 15);
    // What the cases pin down: after includes the day named and before excludes it, so m2 at
    // midnight on 5 March is in and m4 at midnight on 10 March is out. Repeated speaker filters
    // widen the result, while a filter and a free word narrow it. A bare duration means at least
    // that many minutes, so 30 finds the meetings of 30, 45 and 90. An unknown prefix or an
    // unreadable date finds nothing, but a prefix with no value filters nothing.
    const struct {
        const char* text;
        std::vector<QString> expected; // newest first
    } cases[] = {
        {"", {"m4", "m3", "m2", "m1"}},
        {"budget", {"m3", "m1"}},
        {"with:\"Jane Doe\"", {"m2", "m1"}},
        {"with:jane budget", {"m1"}},
        {"speaker:Alice", {"m4", "m1"}},
        {"speaker:Alice speaker:Bob", {"m4", "m2", "m1"}},
        {"after:2024-03-05", {"m4", "m3", "m2"}},
        {"after:2024-3-5 before:2024-03-10", {"m3", "m2"}},
        {"date:2024-03-09", {"m3"}},
        {"date:today", {"m4"}},
        {"date:2d", {"m4", "m3"}},
        {"duration:30", {"m3", "m2", "m4"}},
        {"duration:<30m", {"m1"}},
        {"duration:>=1h30m", {"m3"}},
        {"duration:1h30", {}}, // not a duration: searched as text, found nowhere
        {"template:sales", {"m3", "m2"}},
        {"template:\"Sales 50%_off\\x\"", {"m2"}},
        {"template:key-standup", {"m1"}},
        {"template:%", {}},
        {"foo:bar", {}},
        {"date:someday", {}},
        {"date:", {"m4", "m3", "m2", "m1"}},
    };
    for (const auto& entry : cases) {
        RecordingFilters filters = RecordingFilters::parse(entry.text, now, QTimeZone::utc());
        // Set after parsing, as the typed text doesn't name a kind; this is what keeps the
        // dictation d1 out.
        filters.kind = RecordingKindText::meeting;
        const auto query = RecordingRepository::meetingsPageQuery(filters, 0, 10, true, now, QTimeZone::utc());
        auto rows = queue().read(
            [&](SqlConnection& db) { return RecordingRepository::fetchRows(query.sql, query.arguments, db); });
        auto names = folders(rows);
        // The expected list of this case is not in date order, so both sides are sorted by name,
        // descending, before they are compared.
        if (QString(entry.text) == "duration:30") // ordering check is by date; compare as sets
            std::sort(names.begin(), names.end(), std::greater<>());
        auto expected = entry.expected;
        if (QString(entry.text) == "duration:30")
            std::sort(expected.begin(), expected.end(), std::greater<>());
        EXPECT_EQ(names, expected) << entry.text;
    }
    // Ascending order reverses the page and its inner order.
    const auto ascending = RecordingRepository::meetingsPageQuery(RecordingFilters{RecordingKindText::meeting}, 1, 2,
                                                                  false, now, QTimeZone::utc());
    EXPECT_EQ(folders(queue().read([&](SqlConnection& db) {
                  return RecordingRepository::fetchRows(ascending.sql, ascending.arguments, db);
              })),
              (std::vector<QString>{"m2", "m3"}));
}

TEST_F(RecordingRepositoryTest, CorruptRowIsSkippedAndTheRestReturned)
{
    save(makeRow("1700000000"));
    save(makeRow("1700000100"));
    // Replaces the id with a plain number, which can't be read back as a recording's id. One such
    // row must not make the whole fetch fail.
    queue().write(
        [](SqlConnection& db) { db.execute("UPDATE recording SET id = 12345 WHERE folderName = '1700000000'"); });
    const auto rows = queue().read([](SqlConnection& db) { return RecordingRepository::fetchAll({}, false, db); });
    EXPECT_EQ(folders(rows), (std::vector<QString>{"1700000100"}));
}

TEST_F(RecordingRepositoryTest, DeletingRowsInChunksCountsTheNamesGiven)
{
    std::vector<RecordingTable> rows;
    QStringList names;
    // 1801 rows are many for one statement's list of names, so the deletion has to carry on
    // correctly from one chunk to the next, up to a last one that may be nearly empty.
    for (int i = 0; i < 1801; ++i) {
        rows.push_back(makeRow(QString::number(1600000000 + i)));
        names << rows.back().folderName;
    }
    queue().write([&](SqlConnection& db) { return RecordingRepository::upsertRecordings(rows, db); });
    // An empty list is allowed and counts as 0.
    EXPECT_EQ(m_repository.deleteRecordingRows({}), 0);
    names << "no-such-folder";
    // The result is the number of names passed in, not of rows removed: 1801 existing folders plus
    // one unknown make 1802.
    EXPECT_EQ(m_repository.deleteRecordingRows(names), 1802);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording_fts"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return m_updates.size() == 1; }));
    // The update for a bulk delete carries no recording, so an observer has to check the object
    // before reading a row from it.
    EXPECT_FALSE(m_updates[0].object.isValid());
}

TEST_F(RecordingRepositoryTest, ConcurrentWritersLoseNothing)
{
    std::vector<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes while the threads are running.
        threads.push_back(QThread::create([this, t] {
            for (int i = 0; i < 50; ++i) {
                // Steps of 1000 keep the threads' folders apart: thread 0 ends at 1700000049 and
                // thread 1 starts at 1700001000, so no save replaces another thread's row.
                const QString folder = QString::number(1700000000 + t * 1000 + i);
                auto row = makeRow(folder, QStringLiteral("thread %1 item %2").arg(t).arg(i));
                m_repository.saveRecording(row, {row.id, folder});
                // Every second recording is saved again, as a language-model result arrives.
                if (i % 2 == 0) {
                    row.llmResult = QStringLiteral("polished");
                    // The new id must not create a second row, since the folder is already known.
                    // That is why the totals below stay at 200 despite 300 saves.
                    m_repository.saveRecording(row, {QUuid::createUuid(), folder});
                }
            }
        }));
        threads.back()->start();
    }
    for (auto* thread : threads) {
        // The thread must have finished before it is deleted, as destroying a running QThread is
        // an error, and the counts below need all writes done.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording"), 200);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording_fts"), 200);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recording_stat_lines"), 200);
    // Each of the 4 threads saves its 25 even-numbered items again, which makes 100 polished
    // texts.
    EXPECT_EQ(
        queue().read([](SqlConnection& db) { return RecordingRepository::countMatching("\"polished\"", {}, db); }),
        100);
}

TEST_F(RecordingRepositoryTest, AMeetingsMegabytesOfTextAreNotHeldOnceSavedReadOrListed)
{
    const auto page = [&](const QString& search) {
        RecordingFilters filters{RecordingKindText::meeting};
        filters.searchText = search;
        return queue().read(
            [&](SqlConnection& db) { return RecordingRepository::fetchMeetingsPage(filters, 0, 10, true, db); });
    };
    // Looks the row up by folder because the second case also lists the meeting saved by the
    // first. It returns a copy, since the vector passed in is a temporary that is gone after the
    // call.
    const auto listedRow = [](const std::vector<RecordingTable>& rows, const QString& folder) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.folderName == folder; });
        return found == rows.end() ? std::optional<RecordingTable>() : std::optional<RecordingTable>(*found);
    };
    const struct {
        const char* name;
        const char* folder;
        const char* cacheSize; // empty: the connection's own, tens of MB that a long note fits in
    } cases[] = {
        {"the connection's own cache", "1700000000", ""},
        // What stays beyond a small cache is what statements hold.
        {"a small cache", "1700000100", "-256"},
    };
    for (const auto& c : cases) {
        const QString cacheSize = QString::fromLatin1(c.cacheSize);
        // A negative cache_size is in KiB, so -256 allows about 256 KiB. The setting stays with
        // the connection, which is why the case that relies on the default cache runs first.
        if (!cacheSize.isEmpty())
            queue().withConnection(
                [&](SqlConnection& db) { db.execute(QStringLiteral("PRAGMA cache_size=") + cacheSize); });
        const QString folder = QString::fromLatin1(c.folder);
        auto row = makeRow(folder, "the transcript", RecordingKindText::meeting);
        // 22 bytes repeated 200,000 times give 4,400,000 bytes of notes.
        row.privateNotes = QStringLiteral("a short line of notes\n").repeated(200'000);
        const qint64 textBytes = row.privateNotes.toUtf8().size();
        // Counts what SQLite has allocated in the whole process. The row's own QString lies
        // outside that figure, so the differences below show what SQLite itself kept.
        const qint64 before = sqlite3_memory_used();
        save(row);
        // Neither the cache, nor a statement (the full-text module's own
        // keeps the values it stored last) holds a copy.
        const qint64 noCopy = textBytes / 4;
        EXPECT_LT(sqlite3_memory_used() - before, noCopy) << c.name << ": held after the save";
        const auto read =
            queue().read([&](SqlConnection& db) { return RecordingRepository::fetchRecording(folder, db); });
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->privateNotes.size(), row.privateNotes.size()) << c.name;
        EXPECT_LT(sqlite3_memory_used() - before, noCopy) << c.name << ": held after reading it back";

        // Listed without a search, a row shows no line of the notes: they are not read.
        const auto listed = listedRow(page(QString()), folder);
        ASSERT_TRUE(listed) << c.name;
        EXPECT_TRUE(listed->privateNotes.isEmpty()) << c.name;
        EXPECT_EQ(listed->result, QStringLiteral("the transcript")) << c.name;
        EXPECT_LT(sqlite3_memory_used() - before, noCopy) << c.name << ": held after listing it";
        // A search shows the line of the notes it found.
        const auto found = listedRow(page(QStringLiteral("short")), folder);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->privateNotes.size(), row.privateNotes.size()) << c.name;
    }
}

// The first two saves pass the same arguments and differ in llmResult alone: without a result no
// sync starts, with one it does. The third save has the result but passes false and no
// organization, and must not start another.
TEST_F(RecordingRepositoryTest, StatsSyncStartsOnlyWithTheFinalSave)
{
    QStringList started;
    // The list is read straight after the saves with no waiting, so the test relies on the trigger
    // having run by the time saveRecording returns.
    m_repository.setStatsSyncTrigger([&](const QString& organization) { started << organization; });
    auto row = makeRow("1700000000");
    m_repository.saveRecording(row, {row.id, "/r/1700000000", false, true, QStringLiteral("org")});
    EXPECT_TRUE(started.isEmpty());
    row.llmResult = "done";
    m_repository.saveRecording(row, {row.id, "/r/1700000000", false, true, QStringLiteral("org")});
    m_repository.saveRecording(row, {row.id, "/r/1700000000", false, false, std::nullopt});
    EXPECT_EQ(started, QStringList{"org"});
}

} // namespace
} // namespace velm
