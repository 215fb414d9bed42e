/*
 * Checks usage figures that are computed in two ways: from the ledger table recording_stat_lines,
 * and live from the recordings that still exist. Recordings are saved through the repository, and
 * RecordingStatistics then reads them back by week or for all time. The first tests compare the
 * results with figures worked out by hand. A parameterised test fills the ledger with awkward
 * histories and compares the results with aggregateStats, which gets the same figures from plain
 * SQL. The two ways differ on purpose in some cases, as after a deletion or in how saved time is
 * clamped.
 */
#include "DatabaseTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "database/RecordingStatistics.h"
#include "support/TempDir.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace velm {

// Lets GoogleTest show the figures in a failed comparison. It has to be in the namespace of
// RecordingStats to be found by argument-dependent lookup.
void PrintTo(const RecordingStats& stats, std::ostream* out)
{
    *out << "{wpm " << stats.averageWordsPerMinute << ", words " << stats.totalWordsTranscribed << ", apps "
         << stats.totalAppsUsed << ", count " << stats.recordingCount << ", duration " << stats.totalDuration
         << ", saved " << stats.timeSaved << ", mode " << stats.mostUsedMode.value_or("-").toStdString() << "}";
}

namespace {

// Monday to Sunday in UTC. Both ends belong to the week: the tests count recordings dated exactly
// kStart and kEnd, but not one a second after kEnd.
const QDateTime kStart(QDate(2024, 5, 6), QTime(0, 0), QTimeZone::utc());
const QDateTime kEnd(QDate(2024, 5, 12), QTime(23, 59, 59), QTimeZone::utc());

class RecordingStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_manager.open()); }
    // Saves one recording under the given folder; calling it again with the same folder updates
    // that recording. The application's name travels inside the promptContext JSON, where the
    // statistics find it, and the file flag goes in as the third save argument.
    void add(const QString& folder, const QDateTime& when, qint64 raw, qint64 llm, qint64 durationMs,
             const QString& app = "Mail", const QString& mode = "Voice", bool fromFile = false,
             const QString& kind = RecordingKindText::dictation)
    {
        auto row = test::makeRow(folder, "words", kind);
        row.datetime = when;
        row.rawWordCount = raw;
        row.llmWordCount = llm;
        row.duration = durationMs;
        row.modeName = mode;
        row.promptContext = QJsonObject{{"applicationContext", QJsonObject{{"name", app}}}};
        m_repository.saveRecording(row, {row.id, "/r/" + folder, fromFile});
    }

    test::TempDir m_dir;
    DatabaseManager m_manager{m_dir.filePath(QStringLiteral("velmorandine.sqlite"))};
    // No notification center, as nothing here observes updates.
    RecordingRepository m_repository{m_manager, nullptr};
    RecordingStatistics m_statistics{m_manager};
};

TEST_F(RecordingStatisticsTest, EmptyDatabaseGivesZeroOnBothPaths)
{
    // The same empty input goes to the ledger and to the live query, and both must give default
    // figures, with no division by a zero duration.
    EXPECT_EQ(m_statistics.weeklyStats(kStart, kEnd, 40), RecordingStats{});
    EXPECT_EQ(m_statistics.liveStats(kStart, kEnd, 40), RecordingStats{});
    EXPECT_EQ(m_statistics.allTimeStats(40), RecordingStats{});
}

TEST_F(RecordingStatisticsTest, LedgerAndLiveFigures)
{
    add("a", kStart, 120, 100, 30000, "Mail", "Voice");        // saves 100/40*60 - 30 = 120 s
    add("b", kEnd, 10, 0, 60000, "Notes", "Voice");            // saves 15 - 60 = -45 s
    add("c", kStart.addSecs(3600), 50, 0, 60000, "", "Email"); // no application
    // This one, the meeting and the one outside the week have 500 words each, so counting any of
    // them by mistake would be plain in the totals.
    add("file", kStart.addSecs(7200), 500, 0, 1000, "Mail", "Voice", true);
    add("meeting", kStart.addSecs(7200), 500, 0, 1000, "Mail", "Voice", false, RecordingKindText::meeting);
    add("outside", kEnd.addSecs(1), 500, 0, 1000);

    const auto ledger = m_statistics.weeklyStats(kStart, kEnd, 40);
    EXPECT_EQ(ledger.recordingCount, 3);
    // The language model's word count is used when there is one, otherwise the raw count: 100 + 10
    // + 50 = 160.
    EXPECT_EQ(ledger.totalWordsTranscribed, 160);
    EXPECT_EQ(ledger.totalAppsUsed, 2);
    EXPECT_DOUBLE_EQ(ledger.totalDuration, 150000);
    // 160 words in 150,000 ms, which is 2.5 minutes, give 64.
    EXPECT_DOUBLE_EQ(ledger.averageWordsPerMinute, 64);
    EXPECT_DOUBLE_EQ(ledger.timeSaved, 160.0 / 40 * 60 - 150); // the total, clamped once
    EXPECT_EQ(ledger.mostUsedMode, "Voice");

    const auto live = m_statistics.liveStats(kStart, kEnd, 40);
    EXPECT_EQ(live.recordingCount, 3);
    EXPECT_EQ(live.totalWordsTranscribed, 160);
    EXPECT_EQ(live.totalAppsUsed, 2);
    EXPECT_DOUBLE_EQ(live.timeSaved, 120 + 15); // each recording clamped at 0: 120 + 0 + 15
    EXPECT_EQ(live.mostUsedMode, "Voice");

    // A typing speed below 10 counts as 10.
    EXPECT_DOUBLE_EQ(m_statistics.weeklyStats(kStart, kEnd, 5).timeSaved,
                     m_statistics.weeklyStats(kStart, kEnd, 10).timeSaved);
}

TEST_F(RecordingStatisticsTest, LedgerOutlivesDeletionAndLiveQueryTakesOverWhenItFails)
{
    add("a", kStart, 100, 0, 60000);
    add("b", kStart, 100, 0, 60000);
    // Deleting takes the recording away but leaves its ledger line, so the weekly count stays at 2
    // while the live count drops to 1.
    m_repository.deleteRecordingRows({"b"});
    EXPECT_EQ(m_statistics.weeklyStats(kStart, kEnd, 40).recordingCount, 2);
    EXPECT_EQ(m_statistics.liveStats(kStart, kEnd, 40).recordingCount, 1);

    // With the ledger table gone, weeklyStats and allTimeStats must answer from the recordings
    // themselves instead of failing, so they now see just "a" with its 100 words.
    m_manager.queue()->write([](SqlConnection& db) {
        db.execute("DROP TRIGGER recording_stat_line_insert; DROP TRIGGER recording_stat_line_update;"
                   "DROP TABLE recording_stat_lines");
    });
    EXPECT_EQ(m_statistics.weeklyStats(kStart, kEnd, 40).recordingCount, 1);
    EXPECT_EQ(m_statistics.allTimeStats(40).totalWordsTranscribed, 100);
}

// The ledger figures as one aggregate query each: what the single pass over
// the ledger must give, to the last bit.
RecordingStats aggregateStats(SqlConnection& db, const std::optional<QDateTime>& from,
                              const std::optional<QDateTime>& to, double speed)
{
    QString condition = "fromFile = 0 AND kind = 'dictation'";
    std::vector<SqlValue> arguments;
    // Both ends are needed for a range; if either is missing, the figures cover all time.
    if (from && to) {
        condition += " AND datetime >= ? AND datetime <= ?";
        arguments = {databaseDate(*from), databaseDate(*to)};
    }
    auto totals = db.prepare("SELECT COALESCE(SUM(wordCount), 0), COALESCE(SUM(duration), 0), COUNT(*) FROM "
                             "recording_stat_lines WHERE " +
                             condition);
    totals.bindAll(arguments);
    EXPECT_TRUE(totals.step());
    const qint64 words = sqlInteger(totals.value(0)).value_or(0);
    const SqlValue durationValue = totals.value(1);
    // SUM gives an integer while all its inputs are integers and a real as soon as one is not, and
    // over no rows COALESCE supplies the integer 0. The variant therefore has to be checked first,
    // since std::get throws on the wrong type.
    const double duration = std::holds_alternative<double>(durationValue) ? std::get<double>(durationValue)
                                                                          : double(std::get<qint64>(durationValue));
    RecordingStats stats;
    stats.recordingCount = totals.int64(2);
    stats.totalWordsTranscribed = words;
    stats.totalDuration = duration;
    stats.averageWordsPerMinute = duration > 0 ? double(words) / (duration / 60000.0) : 0;
    // Clamps the total once, as the ledger figures do, not each recording as the live query does.
    // The lower limit of 10 for the speed is not applied here, so callers have to pass at least
    // that; they use 40.
    stats.timeSaved = std::max(0.0, double(words) / speed * 60.0 - duration / 1000.0);
    stats.totalAppsUsed = sqlInteger(db.scalar("SELECT COUNT(DISTINCT appName) FROM recording_stat_lines WHERE " +
                                                   condition + " AND appName != ''",
                                               arguments))
                              .value_or(0);
    // Orders by count alone and so names no rule for ties; the history about ties fixes which name
    // has to come out. With no named mode there is no row, and the result is empty.
    stats.mostUsedMode = sqlString(db.scalar("SELECT modeName FROM recording_stat_lines WHERE " + condition +
                                                 " AND modeName != '' GROUP BY modeName ORDER BY COUNT(*) DESC LIMIT 1",
                                             arguments));
    return stats;
}

// A week in a zone whose clocks went forward on its Sunday.
const QTimeZone kBerlin("Europe/Berlin");
// Uses kBerlin and so has to stay below it, as globals in one source file are initialised in the
// order they are defined.
const QDateTime kDstWeekStart(QDate(2024, 3, 25), QTime(0, 0), kBerlin);
// The week is 167 hours long. Its end is 21:59:59.999 UTC; applying the winter offset of its start
// would give 22:59:59.999 and let in recordings from the next Monday.
const QDateTime kDstWeekEnd(QDate(2024, 3, 31), QTime(23, 59, 59, 999), kBerlin);

// History needs the fixture's name for its function type, and the fixture needs the complete
// History as its parameter type. A declaration is enough here because only a reference is used.
class LedgerHistoryTest;

// One way of filling the ledger, with the weekly count and mode written out by hand, so that an
// error shared by the statistics and the reference query would still be noticed.
struct History {
    const char* name;
    std::function<void(LedgerHistoryTest&)> fill;
    qint64 weeklyCount;
    std::optional<QString> weeklyMode;
};

// Shows a history by its name, where GoogleTest would otherwise dump the bytes of the struct.
void PrintTo(const History& history, std::ostream* out)
{
    *out << history.name;
}

// The fill functions are lambdas outside the class, so what they call has to be public; add is
// protected in the base and is raised by the using declaration.
class LedgerHistoryTest : public RecordingStatisticsTest, public ::testing::WithParamInterface<History> {
public:
    using RecordingStatisticsTest::add;
    // Writes a ledger line directly, with no recording behind it, because add takes whole numbers
    // and can't produce fractional words or durations. Kind and file flag are left to the column
    // defaults, which must count as a dictation for the weekly count of 7 to hold.
    void addLine(const QString& folder, const QDateTime& when, const SqlValue& words, const SqlValue& duration,
                 const QString& app, const QString& mode)
    {
        m_manager.queue()->write([&](SqlConnection& db) {
            db.execute(
                "INSERT INTO recording_stat_lines (folderName, datetime, appName, modeName, wordCount, duration) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {folder, databaseDate(when), app, mode, words, duration});
        });
    }
    void remove(const QString& folder) { m_repository.deleteRecordingRows({folder}); }
};

TEST_P(LedgerHistoryTest, SinglePassGivesTheAggregateFigures)
{
    // Fails clearly where the system has no data for this time zone, instead of comparing figures
    // for invalid dates.
    ASSERT_TRUE(kBerlin.isValid());
    GetParam().fill(*this);
    // Takes both reference results before the statistics run, from the ledger as the history left
    // it.
    const auto expected = m_manager.queue()->read([](SqlConnection& db) {
        return std::pair{aggregateStats(db, kDstWeekStart, kDstWeekEnd, 40), aggregateStats(db, {}, {}, 40)};
    });
    const RecordingStats weekly = m_statistics.weeklyStats(kDstWeekStart, kDstWeekEnd, 40);
    const RecordingStats allTime = m_statistics.allTimeStats(40);
    // Compares whole structs, so a single differing figure fails the test, fractions of durations
    // included.
    EXPECT_EQ(weekly, expected.first);
    EXPECT_EQ(allTime, expected.second);
    EXPECT_EQ(weekly.recordingCount, GetParam().weeklyCount);
    EXPECT_EQ(weekly.mostUsedMode, GetParam().weeklyMode);
}

// The last argument makes each history's name part of the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Histories, LedgerHistoryTest,
    ::testing::Values(
        History{"Empty", [](LedgerHistoryTest&) {}, 0, std::nullopt},
        History{"WeekEdgesAcrossTheClockChange",
                [](LedgerHistoryTest& t) {
                    t.add("first", kDstWeekStart, 10, 0, 1000, "Mail", "Voice");
                    t.add("last", kDstWeekEnd, 20, 0, 2000, "Notes", "Email");
                    // One millisecond before the week, just as "after" is one past it; neither may
                    // count, which leaves first, last and gap.
                    t.add("before", kDstWeekStart.addMSecs(-1), 30, 0, 3000, "Chat", "Email");
                    t.add("after", kDstWeekEnd.addMSecs(1), 40, 0, 4000, "Chat", "Email");
                    // Clocks jump from 02:00 to 03:00 that night, so 03:30 is 01:30 UTC, half an
                    // hour into summer time.
                    t.add("gap", QDateTime(QDate(2024, 3, 31), QTime(3, 30), kBerlin), 5, 0, 500, "Mail", "Email");
                },
                3, QStringLiteral("Email")},
        History{"TiesGoToTheNameLastInByteOrder",
                [](LedgerHistoryTest& t) {
                    // Six names used twice each, so all of them tie. In UTF-8 byte order capitals
                    // come before small letters and é comes after both, which makes it the
                    // expected mode.
                    const QStringList modes{"B", "Voice", "a", "Z", "é", "e", "B", "Voice", "a", "Z", "é", "e"};
                    for (int i = 0; i < modes.size(); ++i)
                        t.add(QString::number(i), kDstWeekStart.addSecs(i), i, 0, 1000, modes[i], modes[i]);
                    // Lies after the week and gives "e" a third use, so the all-time mode is "e"
                    // while the weekly one stays é.
                    t.add("other", kDstWeekEnd.addDays(3), 1, 0, 1000, "e", "e");
                },
                12, QStringLiteral("é")},
        History{"ExcludedKindsEmptyNamesAndADeletedRecording",
                [](LedgerHistoryTest& t) {
                    t.add("file", kDstWeekStart, 500, 0, 1000, "Editor", "Voice", true);
                    t.add("meeting", kDstWeekStart, 500, 0, 1000, "Editor", "Voice", false, RecordingKindText::meeting);
                    t.add("blank", kDstWeekStart, 7, 3, 1000, "", "");
                    t.add("kept", kDstWeekStart.addDays(1), 9, 0, 1000, "mail", "Email");
                    t.add("gone", kDstWeekStart.addDays(2), 11, 0, 1000, "Mail", "Voice");
                    t.add("edited", kDstWeekStart.addDays(2), 11, 0, 1000, "Mail", "Voice");
                    // Saving the folder again has to change its ledger line, not add one. Email
                    // then leads Voice by 2 to 1, counting the deleted "gone"; with the old mode
                    // kept, Voice would win.
                    t.add("edited", kDstWeekStart.addDays(2), 11, 0, 1000, "Mail", "Email");
                    t.remove("gone");
                },
                4, QStringLiteral("Email")},
        History{"FractionalDurationsSummedInRowOrder",
                [](LedgerHistoryTest& t) {
                    // Next to 1e16 a double can't hold a fraction, so 0.1 and 0.2 vanish or
                    // survive depending on the order and method of adding. The result must match
                    // SQLite's SUM exactly.
                    const double durations[] = {0.1, 1e16, 0.2, -1e16, 0.3, 3.5, 1.0 / 3};
                    // i % 3 spreads the lines over three days so that date order (0, 3, 6, 1, 4,
                    // 2, 5) differs from the order of insertion, and adding in date order could
                    // give another sum.
                    for (int i = 0; i < 7; ++i)
                        t.addLine(QString::number(i), kDstWeekStart.addDays(i % 3), qint64(i), durations[i], "Mail",
                                  "Voice");
                    // Eight days on, so it falls outside the week and brings the fractional word
                    // count into the all-time figures alone.
                    t.addLine("real", kDstWeekStart.addDays(8), 2.5, 1.25, "Mail", "Voice");
                },
                7, QStringLiteral("Voice")}),
    [](const ::testing::TestParamInfo<History>& info) { return std::string(info.param.name); });

TEST_F(RecordingStatisticsTest, TopApplicationsCountDictationsOnly)
{
    add("1", kStart, 10, 0, 1000, "Notes");
    add("2", kStart, 10, 0, 1000, "Mail");
    add("3", kStart, 10, 0, 1000, "Mail");
    add("4", kStart, 10, 0, 1000, "Editor", "Voice", true);
    add("5", kStart, 10, 0, 1000, "Editor", "Voice", false, RecordingKindText::meeting);
    add("6", kStart, 10, 0, 1000, "");
    // Up to three names are asked for but two come back, most used first: Editor appears just in a
    // file import and a meeting, and an empty name is no application.
    EXPECT_EQ(m_statistics.topApplications(kStart, kEnd, 3), (QStringList{"Mail", "Notes"}));
}

} // namespace
} // namespace velm
