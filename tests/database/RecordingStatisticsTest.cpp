#include "DatabaseTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "database/RecordingStatistics.h"
#include "support/TempDir.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velm {
namespace {

const QDateTime kStart(QDate(2024, 5, 6), QTime(0, 0), QTimeZone::utc());
const QDateTime kEnd(QDate(2024, 5, 12), QTime(23, 59, 59), QTimeZone::utc());

class RecordingStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_manager.open()); }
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
    RecordingRepository m_repository{m_manager, nullptr};
    RecordingStatistics m_statistics{m_manager};
};

TEST_F(RecordingStatisticsTest, EmptyDatabaseGivesZeroOnBothPaths)
{
    EXPECT_EQ(m_statistics.weeklyStats(kStart, kEnd, 40), RecordingStats{});
    EXPECT_EQ(m_statistics.liveStats(kStart, kEnd, 40), RecordingStats{});
    EXPECT_EQ(m_statistics.allTimeStats(40), RecordingStats{});
}

TEST_F(RecordingStatisticsTest, LedgerAndLiveFigures)
{
    add("a", kStart, 120, 100, 30000, "Mail", "Voice");        // saves 100/40*60 - 30 = 120 s
    add("b", kEnd, 10, 0, 60000, "Notes", "Voice");            // saves 15 - 60 = -45 s
    add("c", kStart.addSecs(3600), 50, 0, 60000, "", "Email"); // no application
    add("file", kStart.addSecs(7200), 500, 0, 1000, "Mail", "Voice", true);
    add("meeting", kStart.addSecs(7200), 500, 0, 1000, "Mail", "Voice", false, RecordingKindText::meeting);
    add("outside", kEnd.addSecs(1), 500, 0, 1000);

    const auto ledger = m_statistics.weeklyStats(kStart, kEnd, 40);
    EXPECT_EQ(ledger.recordingCount, 3);
    EXPECT_EQ(ledger.totalWordsTranscribed, 160);
    EXPECT_EQ(ledger.totalAppsUsed, 2);
    EXPECT_DOUBLE_EQ(ledger.totalDuration, 150000);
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
    m_repository.deleteRecordingRows({"b"});
    EXPECT_EQ(m_statistics.weeklyStats(kStart, kEnd, 40).recordingCount, 2);
    EXPECT_EQ(m_statistics.liveStats(kStart, kEnd, 40).recordingCount, 1);

    m_manager.queue()->write([](SqlConnection& db) {
        db.execute("DROP TRIGGER recording_stat_line_insert; DROP TRIGGER recording_stat_line_update;"
                   "DROP TABLE recording_stat_lines");
    });
    EXPECT_EQ(m_statistics.weeklyStats(kStart, kEnd, 40).recordingCount, 1);
    EXPECT_EQ(m_statistics.allTimeStats(40).totalWordsTranscribed, 100);
}

TEST_F(RecordingStatisticsTest, TopApplicationsCountDictationsOnly)
{
    add("1", kStart, 10, 0, 1000, "Notes");
    add("2", kStart, 10, 0, 1000, "Mail");
    add("3", kStart, 10, 0, 1000, "Mail");
    add("4", kStart, 10, 0, 1000, "Editor", "Voice", true);
    add("5", kStart, 10, 0, 1000, "Editor", "Voice", false, RecordingKindText::meeting);
    add("6", kStart, 10, 0, 1000, "");
    EXPECT_EQ(m_statistics.topApplications(kStart, kEnd, 3), (QStringList{"Mail", "Notes"}));
}

} // namespace
} // namespace velm
