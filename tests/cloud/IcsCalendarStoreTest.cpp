/*
 * Exercises a calendar store that turns .ics text into events, at two levels. The parsing tests
 * hand byte strings straight to the static parse and expand, so they need neither a folder nor an
 * event loop. The folder tests fill a temporary folder, put a store on it, and then have to run
 * the event loop, because reading happens on a worker and the store answers with no events until
 * the result is delivered. Later changes to the folder arrive the same way, so tests wait for a
 * signal or poll the store's answer.
 */
#include "platform/linux/IcsCalendarStore.h"
#include "cloud/CalendarEvent.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include <sys/stat.h>

using namespace velm;

namespace {

// The year is fixed, so an expected time reads as month, day, hour: utc(3, 8, 6, 30) is
// 2026-03-08T06:30Z.
QDateTime utc(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc());
}

// The checks here are EXPECT, because ASSERT returns void and cannot stand in a function with a
// result. A file that does not open fails the test and gives empty bytes.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELM_CLOUD_FIXTURES "/calendar/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

/// The bad-input recipe: `count` entries with one UID, each a daily series
/// and a changed occurrence at once.
QByteArray sameUidRecipe(int count)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    // Only the summary differs from entry to entry. UID, start and RECURRENCE-ID are all equal, so
    // a reader that merged entries by these would return one event instead of `count`.
    for (int i = 0; i < count; ++i)
        text += "BEGIN:VEVENT\r\nUID:same\r\nSUMMARY:Call " + QByteArray::number(i) +
                "\r\nDTSTART:20260102T100000Z\r\nDTEND:20260102T110000Z\r\nRRULE:FREQ=DAILY\r\n"
                "RECURRENCE-ID:20260102T100000Z\r\nURL:https://zoom.us/j/1\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

/// The same, with one series entry per changed occurrence.
QByteArray seriesAndChanges(int count)
{
    // No VCALENDAR block surrounds these entries; parse has to accept bare VEVENT blocks.
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        // Days run from 10 to 27 and then repeat: i = 17 gives 27, i = 18 gives 10 again. They
        // always have two digits, as the date text needs, and at most 18 distinct starts are
        // changed. All lie within the 40 days of the series, 1 January to 9 February.
        const QByteArray day = QByteArray::number(10 + i % 18);
        text += "BEGIN:VEVENT\r\nUID:same\r\nDTSTART:20260101T100000Z\r\nDURATION:PT1H\r\n"
                "RRULE:FREQ=DAILY;COUNT=40\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:same\r\nRECURRENCE-ID:202601" +
                day + "T100000Z\r\nDTSTART:202601" + day + "T120000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
    }
    return text;
}

// Gives each test a store over a folder with the work.ics fixture, already read once when the test
// body begins.
class IcsCalendarStoreTest : public ::testing::Test {
protected:
    IcsCalendarStoreTest()
    {
        // The folder is read on a worker: wait for the first read.
        QSignalSpy changed(&store, &CalendarStore::changed);
        // The store member started its read before this body ran, yet the spy cannot come too
        // late: the result is delivered through the event loop, which first runs inside wait().
        EXPECT_TRUE(changed.wait(10000));
    }

    // Filters by UID and keeps the order the store returned, which the weekly series test
    // compares.
    std::vector<CalendarStoreEvent> occurrences(const QString& uid, const QDateTime& from, const QDateTime& to)
    {
        std::vector<CalendarStoreEvent> matching;
        for (const CalendarStoreEvent& event : store.events(from, to))
            if (event.identifier == uid)
                matching.push_back(event);
        return matching;
    }

    // Declaration order matters: members are built from top to bottom, so the folder exists and
    // work.ics is written before the store starts to read. Destruction runs the other way, so the
    // store goes before its folder.
    test::TempDir folder;
    QString file = folder.write(QStringLiteral("work.ics"), fixture(QStringLiteral("work.ics")));
    // The second argument holds the user's own addresses. An event this user declined is
    // recognised by them, and the upper-case ME makes that depend on ignoring case.
    IcsCalendarStore store{folder.path(), {QStringLiteral("mailto:ME@example.com")}};
};

} // namespace

TEST_F(IcsCalendarStoreTest, WeeklySeriesKeepsItsLocalTimeAcrossTheClockChange)
{
    // The window is wider than the series, so COUNT=6 ends it and not the window. The six counted
    // dates are 16, 18, 23, 25 and 30 March and 1 April; one is excluded and one replaced, which
    // leaves four from the rule plus the moved one.
    const auto standups = occurrences(QStringLiteral("standup-1"), utc(3, 1, 0), utc(5, 1, 0));
    std::vector<QDateTime> starts;
    for (const auto& event : standups)
        starts.push_back(event.start.toUTC());
    // 09:00 in Berlin: 08:00Z before 29 March, 07:00Z after. 18 March is excluded,
    // 23 March moved to 10:00 by its own entry; COUNT=6 counts the excluded one.
    const std::vector<QDateTime> expected{utc(3, 16, 8), utc(3, 25, 8), utc(3, 30, 7), utc(4, 1, 7), utc(3, 23, 9)};
    // The order is part of the check: occurrences from the rule come first, and the moved one of
    // 23 March comes last although it is not the latest. The use of back() below depends on that.
    EXPECT_EQ(starts, expected);
    for (const auto& event : standups)
        EXPECT_EQ(event.start.secsTo(event.end), 900);
    EXPECT_EQ(standups.back().title, QStringLiteral("Team standup (moved)"));
}

TEST_F(IcsCalendarStoreTest, EventsBecomeMeetingsWithTheirLinks)
{
    std::vector<CalendarEvent> meetings;
    for (const auto& stored : store.events(utc(3, 1, 0), utc(3, 31, 0)))
        if (auto meeting = CalendarEvent::makeEvent(stored))
            meetings.push_back(*meeting);
    // Four standups remain up to 31 March: the 16th, 25th and 30th from the rule and the moved one
    // of the 23rd. The occurrence of 1 April is past this window.
    QStringList ids;
    for (const auto& meeting : meetings)
        ids.append(meeting.id);
    // Cancelled, declined (by the user's own address, case ignored) and all-day events are no meetings.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("standup-1"), QStringLiteral("standup-1"), QStringLiteral("standup-1"),
                                QStringLiteral("standup-1"), QStringLiteral("ny-1"), QStringLiteral("daily-1"),
                                QStringLiteral("daily-1"), QStringLiteral("daily-1")}));
    const CalendarEvent& standup = meetings.front();
    EXPECT_EQ(standup.meetingLink, QUrl(QStringLiteral("https://zoom.us/j/5551234?pwd=x")));
    EXPECT_EQ(standup.attendees, (QStringList{QStringLiteral("Jane Doe"), QStringLiteral("Me")}));

    // Index 4 is ny-1, right after the four standups. Its end shows that elapsed time is kept:
    // 01:30 EST plus two real hours is 04:30 EDT, which is 08:30Z.
    const CalendarEvent& night = meetings[4];
    EXPECT_EQ(night.start.toUTC(), utc(3, 8, 6, 30)); // 01:30 EST
    EXPECT_EQ(night.end.toUTC(), utc(3, 8, 8, 30));   // two hours later, across the change to EDT
    EXPECT_EQ(night.meetingLink, QUrl(QStringLiteral("https://meet.google.com/xyz-abcd-efg")));
    EXPECT_EQ(meetings.back().start.toUTC(), utc(3, 22, 12)); // UNTIL is inclusive
}

TEST_F(IcsCalendarStoreTest, ACancelledReadEndsAtOnce)
{
    // The same range must give events without a stop token first; otherwise the empty answer below
    // could come from an empty range.
    ASSERT_FALSE(store.events(utc(3, 1, 0), utc(3, 31, 0)).empty());
    std::stop_source cancelled;
    // The stop is requested before the call, so the outcome does not depend on timing between
    // threads.
    cancelled.request_stop();
    EXPECT_TRUE(store.events(utc(3, 1, 0), utc(3, 31, 0), cancelled.get_token()).empty());
}

TEST_F(IcsCalendarStoreTest, ReadsTheFolderAgainWhenAFileChanges)
{
    // The fixture has already waited for the first read, so a signal counted from here on comes
    // after it.
    QSignalSpy changed(&store, &CalendarStore::changed);
    folder.write(QStringLiteral("extra.ics"),
                 "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:new-1\r\nDTSTART:20260302T100000Z\r\n"
                 "DTEND:20260302T110000Z\r\nURL:https://zoom.us/j/9\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Polls for the event itself, since a signal alone would not show that the new file's content
    // is in.
    ASSERT_TRUE(
        test::waitUntil([&] { return !occurrences(QStringLiteral("new-1"), utc(3, 2, 0), utc(3, 3, 0)).empty(); }));
    // At least one signal: how many reads a single write brings is left open.
    EXPECT_GE(changed.count(), 1);
}

TEST(IcsCalendarParsing, ManyEntriesOfOneUidCostLinearWork)
{
    // Each changed occurrence stood for itself and was also a series whose
    // overrides were every other entry: N times N starts kept and checked.
    for (const int count : {500, 4000}) {
        SCOPED_TRACE(count);
        // No time is measured. Growth shows in what is kept: 4000 entries must give 4000 events
        // and 4000 occurrences, not a number near 4000 times 4000.
        const auto events = IcsCalendarStore::parse(sameUidRecipe(count), {});
        ASSERT_EQ(events.size(), size_t(count));
        for (const auto& event : events)
            EXPECT_FALSE(event.overridden) << "a changed occurrence is not a series";
        // One occurrence each: no series expanded from the changed ones.
        EXPECT_EQ(IcsCalendarStore::expand(events, utc(1, 1, 0), utc(1, 31, 0)).size(), size_t(count));

        // Series and changes of one UID share one set of changed starts.
        const auto mixed = IcsCalendarStore::parse(seriesAndChanges(count), {});
        // Collects addresses, not contents. Series that share one set leave a single pointer here,
        // while equal copies would each add their own.
        std::set<const QSet<qint64>*> sets;
        for (const auto& event : mixed)
            if (event.overridden)
                sets.insert(event.overridden.get());
        // Fatal on purpose, because the next check dereferences the first element.
        ASSERT_EQ(sets.size(), 1u);
        // The changed days repeat after 18 entries, so 500 and 4000 entries both hold 18 distinct
        // starts.
        EXPECT_EQ((*sets.begin())->size(), std::min(count, 18));
        // Each series gives its 40 days less the 18 changed ones, plus the changes themselves.
        EXPECT_EQ(IcsCalendarStore::expand(mixed, utc(1, 1, 0), utc(3, 1, 0)).size(), size_t(count) * (40 - 18 + 1));
    }
}

TEST(IcsCalendarFolder, ALargeFileIsReadOffTheMainThread)
{
    test::TempDir folder;
    constexpr int kCount = 12000; // 1.3 MB, as found
    folder.write(QStringLiteral("x.ics"), sameUidRecipe(kCount));
    // The file is written before the store exists, so the first read already covers it and one
    // signal is enough to wait for.
    IcsCalendarStore store(folder.path(), {});
    QSignalSpy changed(&store, &CalendarStore::changed);
    // The constructor returned before the file was read: the read's result
    // arrives through the event loop, which this thread has not run yet.
    EXPECT_TRUE(store.events(utc(1, 1, 0), utc(1, 31, 0)).empty());
    ASSERT_TRUE(changed.wait(60000));
    // All entries share one UID and the same start on 2 January, and still each one has to come
    // back.
    EXPECT_EQ(store.events(utc(1, 1, 0), utc(1, 31, 0)).size(), size_t(kCount));
}

TEST(IcsCalendarFolder, AFileBeyondTheLimitIsSkippedAndNamed)
{
    test::TempDir folder;
    // Must be outside the store's folder, so that linked.ics can be reached through the link
    // alone.
    test::TempDir elsewhere;
    // Plain LF line ends and no VCALENDAR block; this file has to be read although its neighbours
    // are refused.
    folder.write(QStringLiteral("small.ics"), "BEGIN:VEVENT\nUID:kept\nDTSTART:20260110T100000Z\n"
                                              "DTEND:20260110T110000Z\nEND:VEVENT\n");
    // Sparse: sizes as found (1 GB in the folder, a link to 3 GB) without the disk space.
    const auto sparse = [](const QString& path, qint64 size) {
        // ASSERT works in this lambda because it returns void, but a failure leaves just the
        // lambda and the test goes on.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A readable event at the front shows whether the file was really skipped: had its head
        // been parsed, "huge" would turn up next to "kept".
        file.write("BEGIN:VEVENT\nUID:huge\nDTSTART:20260110T100000Z\nEND:VEVENT\n");
        ASSERT_TRUE(file.resize(size));
    };
    sparse(folder.filePath(QStringLiteral("huge.ics")), qint64(1) << 30);
    sparse(elsewhere.filePath(QStringLiteral("linked.ics")), qint64(3) << 30);
    ASSERT_TRUE(
        QFile::link(elsewhere.filePath(QStringLiteral("linked.ics")), folder.filePath(QStringLiteral("link.ics"))));
    // One byte past the limit pins the boundary itself, which the files of 1 GB and 3 GB would
    // not.
    sparse(folder.filePath(QStringLiteral("just-over.ics")), IcsCalendarStore::kFileSizeLimit + 1);

    IcsCalendarStore store(folder.path(), {});
    QSignalSpy problems(&store, &IcsCalendarStore::problemsChanged);
    ASSERT_TRUE(problems.wait(60000));
    const QStringList told = store.problems();
    // Fatal, because told.first() below needs an entry.
    ASSERT_EQ(told.size(), 3) << told.join(u'|').toStdString();
    // The linked file has to be named as the folder shows it, link.ics. The name of its target,
    // linked.ics, does not contain that text and would not pass.
    for (const char* name : {"huge.ics", "just-over.ics", "link.ics"})
        EXPECT_TRUE(told.join(u'|').contains(QLatin1String(name))) << name;
    EXPECT_TRUE(told.first().contains(u"larger than 32 MB")) << told.first().toStdString();
    // No wait stands between the signal and this query, so the events have to be in place by the
    // time problemsChanged is heard.
    const auto events = store.events(utc(1, 1, 0), utc(2, 1, 0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().identifier, QStringLiteral("kept"));

    // Once the file is gone the problem goes too.
    QFile::remove(folder.filePath(QStringLiteral("huge.ics")));
    QFile::remove(folder.filePath(QStringLiteral("link.ics")));
    QFile::remove(folder.filePath(QStringLiteral("just-over.ics")));
    // Even after an explicit reload the old problems stay until the new read is delivered, hence
    // the polling.
    store.reload();
    EXPECT_TRUE(test::waitUntil([&] { return store.problems().isEmpty(); }, 60000));
}

TEST(IcsCalendarParsing, DamagedInputYieldsWhatCanBeRead)
{
    // Damage in one entry must not cost the others. "ok" has an unknown zone, an unreadable end
    // and a rule by the second, yet it has to appear, and the series after it has to be read in
    // full.
    const QByteArray text = "BEGIN:VEVENT\nSUMMARY:no start\nEND:VEVENT\n"
                            "BEGIN:VEVENT\nUID:ok\nDTSTART;TZID=Nowhere/Invalid:20260301T100000\nDTEND:garbage\n"
                            "RRULE:FREQ=SECONDLY\nEND:VEVENT\n"
                            "BEGIN:VEVENT\nUID:endless\nDTSTART:20260301T100000Z\nRRULE:FREQ=DAILY\nEND:VEVENT\n";
    const auto events = IcsCalendarStore::parse(text, {});
    // The window up to 2100 holds about 27,000 days, so the step limit ends the daily series and
    // not the window: 10,000 days from March 2026 end in 2053.
    const auto all =
        IcsCalendarStore::expand(events, utc(1, 1, 0), QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc()));
    std::size_t endless = 0;
    bool sawOk = false;
    for (const auto& event : all) {
        endless += event.identifier == QLatin1String("endless");
        sawOk = sawOk || event.identifier == QLatin1String("ok");
    }
    EXPECT_TRUE(sawOk);
    EXPECT_EQ(endless, 10000u); // a rule without end is cut off, not expanded forever
}

TEST(IcsCalendarParsing, RuleVariantsAndWindowsZoneNames)
{
    // The zone has its Windows name instead of an IANA one. 19 March 2026 lies before the clock
    // change of 29 March, so 09:00 there is 08:00Z; an unresolved zone would show as another hour.
    const QByteArray text = "BEGIN:VEVENT\nUID:weekdays\nDTSTART;TZID=W. Europe Standard Time:20260319T090000\n"
                            "DURATION:PT30M\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=4\nEND:VEVENT\n"
                            "BEGIN:VEVENT\nUID:second-tuesday\nDTSTART:20260310T150000Z\nDURATION:PT1H\n"
                            "RRULE:FREQ=MONTHLY;BYDAY=2TU\nEND:VEVENT\n";
    // The window reaches into December, so a monthly rule that was expanded after all would add
    // rows. Only the start on 10 March is expected.
    const auto all = IcsCalendarStore::expand(IcsCalendarStore::parse(text, {}), utc(3, 1, 0), utc(12, 1, 0));
    QStringList starts;
    for (const auto& event : all)
        starts.append(event.identifier + QLatin1Char(' ') + event.start.toUTC().toString(Qt::ISODate));
    // Thursday, Friday, then Monday and Tuesday: the weekend is skipped and
    // does not count. A monthly rule by position is not guessed at.
    EXPECT_EQ(
        starts,
        (QStringList{QStringLiteral("weekdays 2026-03-19T08:00:00Z"), QStringLiteral("weekdays 2026-03-20T08:00:00Z"),
                     QStringLiteral("weekdays 2026-03-23T08:00:00Z"), QStringLiteral("weekdays 2026-03-24T08:00:00Z"),
                     QStringLiteral("second-tuesday 2026-03-10T15:00:00Z")}));
}

TEST(IcsCalendarFolder, FollowsAMovedUserDataFolder)
{
    // A rename works only within one file system. The device numbers tell whether /dev/shm is on
    // another one than the temporary folder, which forces a move by copying; they count only if
    // both stat calls succeed.
    struct stat tempStatus = {};
    struct stat shmStatus = {};
    test::TempDir temp;
    const bool shmElsewhere = ::stat("/dev/shm", &shmStatus) == 0 &&
                              ::stat(QFile::encodeName(temp.path()).constData(), &tempStatus) == 0 &&
                              tempStatus.st_dev != shmStatus.st_dev;
    // If this folder cannot be made, isValid() is false and the copy case is left out instead of
    // failing.
    QTemporaryDir otherDevice(QStringLiteral("/dev/shm/velm-ics-move-XXXXXX"));
    struct Case {
        const char* name;
        QString newParent;
    };
    std::vector<Case> cases{{"rename", temp.filePath(QStringLiteral("new"))}};
    if (shmElsewhere && otherDevice.isValid())
        cases.push_back({"copy across file systems", otherDevice.path()});
    QDir().mkpath(temp.filePath(QStringLiteral("new")));
    // The setting below names just the parent, "old". The user data folder is a subfolder of it,
    // and the calendars folder lies inside that.
    temp.write(QStringLiteral("old/velmorandine/calendars/work.ics"), fixture(QStringLiteral("work.ics")));
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    defaults.setValue(QString::fromLatin1(AppFolders::kAppFolderDirectoryKey), temp.filePath(QStringLiteral("old")));
    AppFolders folders{defaults, SystemFolders{temp.path(), temp.filePath(QStringLiteral("Documents")),
                                               temp.filePath(QStringLiteral("data"))}};
    const auto calendars = [](const QString& userData) { return userData + QStringLiteral("/calendars"); };

    // As the application wires it.
    IcsCalendarStore store(calendars(folders.userDataFolder()), {});
    // The observer receives the new user data folder, not the calendars folder, so the subfolder
    // has to be appended again here as it was for the constructor.
    folders.observeUserDataFolder(&store, [&](const QString& folder) { store.setFolder(calendars(folder)); });
    // The first read has to be in before anything moves; otherwise events found later would not
    // show that the store followed.
    ASSERT_TRUE(test::waitUntil([&] { return !store.events(utc(1, 1, 0), utc(12, 31, 0)).empty(); }));

    int dropped = 0;
    // The cases build on each other: the second one moves the folder from where the first one put
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString oldFolder = folders.userDataFolder();
        // The settings page moves on a worker.
        AppFolders::MoveResult result = AppFolders::MoveResult::failed;
        // join() makes it valid to read `result` here. It also blocks this thread's event loop, so
        // the move has to finish without any help from it.
        std::thread worker([&] { result = folders.moveAppFolder(c.newParent); });
        worker.join();
        ASSERT_EQ(result, AppFolders::MoveResult::moved);
        // Polled, because the notice from a move made on another thread may need this thread's
        // event loop to reach the store.
        ASSERT_TRUE(test::waitUntil([&] { return store.folder() == calendars(folders.userDataFolder()); }));
        ASSERT_FALSE(QFileInfo::exists(oldFolder));

        // Each round has its own UID, so an event left from the round before cannot satisfy the
        // wait. In the second round dropped-1 must have moved along with the folder.
        const QString uid = QStringLiteral("dropped-%1").arg(++dropped);
        QFile file(store.folder() + QStringLiteral("/dropped-%1.ics").arg(dropped));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
                   "\r\nDTSTART:20260302T100000Z\r\nDTEND:20260302T110000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        // Closing flushes the buffered text to disk; until then a read could find the file empty.
        file.close();
        const auto has = [&](const QString& wanted) {
            const auto events = store.events(utc(1, 1, 0), utc(12, 31, 0));
            return std::any_of(events.begin(), events.end(),
                               [&](const CalendarStoreEvent& event) { return event.identifier == wanted; });
        };
        EXPECT_TRUE(test::waitUntil([&] { return has(uid); }));
        // What moved along is still read.
        EXPECT_TRUE(has(QStringLiteral("standup-1")));
        EXPECT_TRUE(has(QStringLiteral("dropped-1")));
        // Checked a second time, after the store has read in the new place: nothing may have
        // brought the old folder back.
        EXPECT_FALSE(QFileInfo::exists(oldFolder));
    }
}

TEST(IcsCalendarParsing, ASeriesBegunLongAgoGivesTheSameOccurrencesInTheWindowAsAWalkFromItsStart)
{
    // Each rule began in 2000; the window is one week of 2026. Walked from
    // its start, each series stays within the expansion's step limit.
    struct Case {
        const char* rule;
        const char* start;
    };
    // The start counts as the first occurrence. COUNT=9506 therefore ends 9505 days after 1
    // January 2000, on 9 January 2026, and COUNT=1358 ends 1357 weeks after 4 January 2000, on 6
    // January 2026. COUNT=100 ended in April 2000, so there both lists have to be empty.
    const Case cases[] = {
        {"FREQ=DAILY", "20000101T090000Z"},
        {"FREQ=DAILY;INTERVAL=3", "20000101T090000Z"},
        {"FREQ=DAILY;COUNT=9506", "20000101T090000Z"}, // ends within the window
        {"FREQ=DAILY;COUNT=100", "20000101T090000Z"},  // ended long before it
        {"FREQ=DAILY;BYDAY=MO,WE", "20000101T090000Z"},
        {"FREQ=WEEKLY;BYDAY=TU,TH;INTERVAL=2", "20000104T090000Z"},
        {"FREQ=WEEKLY;COUNT=1358", "20000104T090000Z"},
        {"FREQ=MONTHLY", "20000107T090000Z"},
        {"FREQ=MONTHLY;INTERVAL=5", "20000131T090000Z"},
        {"FREQ=YEARLY", "20000108T230000Z"},
        {"FREQ=DAILY;UNTIL=20260108T000000Z", "20000101T090000Z"},
    };
    const QDateTime from(QDate(2026, 1, 5), QTime(0, 0), QTimeZone::utc());
    const QDateTime to(QDate(2026, 1, 12), QTime(0, 0), QTimeZone::utc());
    // Earlier than every start, so an expansion from here cannot skip ahead and serves as the
    // reference. The longest walk, one step a day, takes about 9,500 steps and stays below the
    // 10,000 at which expansion stops.
    const QDateTime longAgo(QDate(1999, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // chopped(1) removes the Z, which makes the start a local time in Berlin. The EXDATE
        // removes 7 January from the series at 09:00, but that day still uses up one of a COUNT.
        const QByteArray text = QByteArray("BEGIN:VEVENT\nUID:s\nDTSTART;TZID=Europe/Berlin:") +
                                QByteArray(c.start).chopped(1) + "\nDURATION:PT2H\nRRULE:" + c.rule +
                                "\nEXDATE;TZID=Europe/Berlin:20260107T090000\nEND:VEVENT\n";
        const auto events = IcsCalendarStore::parse(text, {});
        ASSERT_EQ(events.size(), 1u);
        QStringList walked;
        // The reference run has no lower bound of its own, so it is applied here: an occurrence
        // belongs to the window if it ends after `from`, even if it began earlier.
        for (const auto& occurrence : IcsCalendarStore::expand(events, longAgo, to))
            if (occurrence.end > from)
                walked.append(occurrence.start.toUTC().toString(Qt::ISODate));
        QStringList windowed;
        for (const auto& occurrence : IcsCalendarStore::expand(events, from, to))
            windowed.append(occurrence.start.toUTC().toString(Qt::ISODate));
        EXPECT_EQ(windowed, walked);
    }
}

TEST(IcsCalendarParsing, ManyOldDailySeriesAreExpandedOnlyOverTheWindow)
{
    // 100,000 daily series begun years ago, read for one day: one occurrence
    // each, without walking the years before it.
    constexpr int kCount = 100000;
    QByteArray text = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < kCount; ++i)
        text += "BEGIN:VEVENT\r\nUID:u" + QByteArray::number(i) +
                "\r\nDTSTART:20100101T100000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    const auto events = IcsCalendarStore::parse(text, {});
    ASSERT_EQ(events.size(), size_t(kCount));
    // Each series would need about 6,000 daily steps from 2010 to June 2026, some 600 million for
    // all of them. Going straight to the window leaves one occurrence each.
    const auto day = IcsCalendarStore::expand(events, utc(6, 1, 0), utc(6, 2, 0));
    ASSERT_EQ(day.size(), size_t(kCount));
    EXPECT_EQ(day.front().start, utc(6, 1, 10));
}

TEST(IcsCalendarFolder, TheFilesOfTheFolderShareOneSizeBudget)
{
    // Each file under its own limit; together past the folder's. Sparse, so
    // the sizes cost no disk.
    test::TempDir folder;
    const qint64 size = IcsCalendarStore::kFileSizeLimit - 1024;
    // Integer division gives the number of whole files that fit. With 32 MB for a file and 64 MB
    // for the folder, as the messages say, that is 2, so four files are written and two are left
    // out.
    const int fitting = int(IcsCalendarStore::kFolderSizeLimit / size);
    const int files = fitting + 2;
    for (int i = 0; i < files; ++i) {
        QFile file(folder.filePath(QStringLiteral("c%1.ics").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VEVENT\nUID:e" + QByteArray::number(i) +
                   "\nDTSTART:20260110T100000Z\nDTEND:20260110T110000Z\nEND:VEVENT\n");
        // The file grows by zero bytes after the event. They count towards the budget, and the
        // parser has to get past them and still return the event.
        ASSERT_TRUE(file.resize(size));
    }
    IcsCalendarStore store(folder.path(), {});
    QSignalSpy problems(&store, &IcsCalendarStore::problemsChanged);
    ASSERT_TRUE(problems.wait(120000));
    const QStringList told = store.problems();
    // One line for each file left out, unlike the single notice given when a folder holds too many
    // files.
    ASSERT_EQ(told.size(), files - fitting) << told.join(u'|').toStdString();
    for (const QString& line : told)
        EXPECT_TRUE(line.contains(u"together are larger than 64 MB")) << line.toStdString();
    QStringList shown;
    for (const auto& event : store.events(utc(1, 1, 0), utc(2, 1, 0)))
        shown.append(event.identifier);
    // Which files were read matters here, not the order of their events. The lowest numbers are
    // expected, so files are taken by name until the budget is used up.
    shown.sort();
    QStringList expected;
    for (int i = 0; i < fitting; ++i)
        expected.append(QStringLiteral("e%1").arg(i));
    EXPECT_EQ(shown, expected);
}

TEST(IcsCalendarFolder, AFolderOfManyFilesIsReadUpToItsCountAndSaysSo)
{
    // A synced folder with more files than are read: the first ones by name
    // give their events, the rest are counted in one notice, and a file
    // written afterwards still brings a read.
    test::TempDir folder;
    const int files = IcsCalendarStore::kFolderFileLimit + 500;
    // Numbers are padded to six digits so that order by name equals order by number: c000009.ics
    // comes before c000010.ics.
    for (int i = 0; i < files; ++i)
        folder.write(QStringLiteral("c%1.ics").arg(i, 6, 10, QLatin1Char('0')),
                     "BEGIN:VEVENT\nUID:e" + QByteArray::number(i) +
                         "\nDTSTART:20260110T100000Z\nDTEND:20260110T110000Z\nEND:VEVENT\n");
    IcsCalendarStore store(folder.path(), {});
    ASSERT_TRUE(test::waitUntil([&] { return !store.problems().isEmpty(); }, 60000));
    ASSERT_EQ(store.problems().size(), 1) << store.problems().join(u'|').toStdString();
    // The notice has to give the number of files found in the folder, not just how many were left
    // out.
    EXPECT_TRUE(store.problems().front().contains(QString::number(files))) << store.problems().front().toStdString();
    const auto events = store.events(utc(1, 1, 0), utc(2, 1, 0));
    // Each file holds one event, so the number of events equals the number of files read.
    EXPECT_EQ(int(events.size()), IcsCalendarStore::kFolderFileLimit);

    // The name sorts before all those starting with "c", so this file takes a place within the
    // count. A name sorting after them would fall beyond it and never show its event.
    folder.write(QStringLiteral("a-first.ics"), "BEGIN:VEVENT\nUID:early\nDTSTART:20260111T100000Z\n"
                                                "DTEND:20260111T110000Z\nEND:VEVENT\n");
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // The other events are all on 10 January, so this window of one day leaves them out.
            const auto now = store.events(utc(1, 11, 0), utc(1, 12, 0));
            return std::any_of(now.begin(), now.end(),
                               [](const CalendarStoreEvent& event) { return event.identifier == u"early"; });
        },
        60000));
}

TEST(IcsCalendarFolder, AFileChangedInPlaceIsReadAgain)
{
    test::TempDir folder;
    const QString path = folder.write(QStringLiteral("work.ics"), "BEGIN:VEVENT\nUID:before\nDTSTART:20260110T100000Z\n"
                                                                  "DTEND:20260110T110000Z\nEND:VEVENT\n");
    IcsCalendarStore store(folder.path(), {});
    const auto has = [&](const char16_t* uid) {
        const auto events = store.events(utc(1, 1, 0), utc(2, 1, 0));
        return std::any_of(events.begin(), events.end(),
                           [&](const CalendarStoreEvent& event) { return event.identifier == uid; });
    };
    // Waiting for the old content matters: if the file were rewritten before the first read, that
    // read would already find the new text and no second one would be needed.
    ASSERT_TRUE(test::waitUntil([&] { return has(u"before"); }));
    QFile file(path);
    // Truncating and writing again keeps the file and its name, so the folder's listing stays the
    // same and the changed content alone has to bring a read.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("BEGIN:VEVENT\nUID:after\nDTSTART:20260110T100000Z\nDTEND:20260110T110000Z\nEND:VEVENT\n");
    file.close();
    // Both halves are needed: the new event has to be in and the old one gone, so content is
    // replaced and not added.
    EXPECT_TRUE(test::waitUntil([&] { return has(u"after") && !has(u"before"); }));
}
