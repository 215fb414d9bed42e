#include "ui/stats/WeeklyStatsModel.h"
#include "ui/stats/StatsShareState.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseTestSupport.h"
#include "database/RecordingRepository.h"
#include "database/RecordingStatistics.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace velm;

namespace {

/// Answers from fixed figures, or throws when told to; counts the calls.
class FixedQueries final : public StatsQueries {
public:
    RecordingStats weekly, allTime;
    std::atomic<bool> failing = false;
    std::atomic<int> calls = 0;
    QDateTime lastFrom;
    std::atomic<double> lastSpeed = 0;

    RecordingStats weeklyStats(const QDateTime& from, const QDateTime&, double speed) override
    {
        ++calls;
        lastFrom = from;
        lastSpeed = speed;
        if (failing)
            throw std::runtime_error("weekly query failed");
        return weekly;
    }
    RecordingStats allTimeStats(double speed) override
    {
        lastSpeed = speed;
        if (failing)
            throw std::runtime_error("all-time query failed");
        return allTime;
    }
};

/// The real statistics over a real database file.
class DatabaseQueries final : public StatsQueries {
public:
    explicit DatabaseQueries(RecordingStatistics& statistics) : m_statistics(statistics) {}
    RecordingStats weeklyStats(const QDateTime& from, const QDateTime& to, double speed) override
    {
        return m_statistics.weeklyStats(from, to, speed);
    }
    RecordingStats allTimeStats(double speed) override { return m_statistics.allTimeStats(speed); }

private:
    RecordingStatistics& m_statistics;
};

RecordingStats figures(double saved, qint64 words)
{
    RecordingStats stats;
    stats.timeSaved = saved;
    stats.totalWordsTranscribed = words;
    stats.averageWordsPerMinute = 120.5;
    return stats;
}

struct ModelFixture : ::testing::Test {
    FixedQueries queries;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    StatsShareState share;
    TypingSpeedTestState typing;
    QDateTime now{QDate(2026, 12, 13), QTime(10, 0)}; // a Sunday

    std::unique_ptr<WeeklyStatsModel> makeModel()
    {
        return std::make_unique<WeeklyStatsModel>(WeeklyStatsModel::Dependencies{
            queries, defaults, bus, share, typing, [this] { return now; }, QLocale(QLocale::German)});
    }
    bool loadOnce(WeeklyStatsModel& model)
    {
        QSignalSpy done(&model, &WeeklyStatsModel::loadFinished);
        model.load();
        EXPECT_TRUE(done.wait(5000));
        return !done.isEmpty() && done.first().first().toBool();
    }
};

} // namespace

TEST_F(ModelFixture, BothRangesArriveTogetherAndTheRangeSwitchesWithoutQuery)
{
    queries.weekly = figures(30, 10);
    queries.allTime = figures(120, 1000);
    auto model = makeModel();
    EXPECT_TRUE(model->isAllTime());
    EXPECT_FALSE(model->currentStats());
    EXPECT_FALSE(model->showsShareButton());
    ASSERT_TRUE(loadOnce(*model));
    EXPECT_EQ(model->allTimeStats(), queries.allTime);
    EXPECT_EQ(model->weeklyStats(), queries.weekly);
    EXPECT_TRUE(model->showsShareButton());
    const int calls = queries.calls;
    model->setAllTime(false);
    EXPECT_EQ(model->currentStats(), queries.weekly);
    EXPECT_FALSE(model->showsShareButton());
    EXPECT_EQ(queries.calls, calls);
    // A Sunday in a Monday-first locale: the week began six days earlier.
    EXPECT_EQ(queries.lastFrom, QDateTime(QDate(2026, 12, 7), QTime(0, 0)));
}

TEST_F(ModelFixture, AFailedLoadKeepsTheEarlierFigures)
{
    queries.allTime = figures(600, 50);
    auto model = makeModel();
    queries.failing = true;
    EXPECT_FALSE(loadOnce(*model));
    EXPECT_FALSE(model->weeklyStats());
    EXPECT_FALSE(model->allTimeStats());
    queries.failing = false;
    ASSERT_TRUE(loadOnce(*model));
    queries.failing = true;
    EXPECT_FALSE(loadOnce(*model));
    EXPECT_EQ(model->allTimeStats(), figures(600, 50));
}

TEST_F(ModelFixture, TypingSpeedEntersTheQueriesThroughTheFloor)
{
    auto model = makeModel();
    const struct {
        QVariant stored;
        double speed;
    } cases[] = {{QVariant(), 40}, {QVariant(3.0), 10}, {QVariant(QStringLiteral("abc")), 40}, {QVariant(65.0), 65}};
    for (const auto& c : cases) {
        if (c.stored.isValid())
            defaults.setValue(QStringLiteral("typingWPM"), c.stored);
        loadOnce(*model);
        EXPECT_DOUBLE_EQ(queries.lastSpeed, c.speed);
    }
}

TEST_F(ModelFixture, ShareHandsOverTheRangeOnScreenAndGearOpensTheTest)
{
    queries.weekly = figures(90, 10);
    queries.allTime = figures(900, 100);
    auto model = makeModel();
    model->share(); // no figures yet: nothing
    EXPECT_FALSE(share.payload());
    ASSERT_TRUE(loadOnce(*model));
    model->setAllTime(false);
    model->share();
    ASSERT_TRUE(share.payload());
    EXPECT_EQ(share.payload()->stats, queries.weekly);
    EXPECT_FALSE(share.payload()->isAllTime);
    model->openTypingTest();
    EXPECT_TRUE(typing.isPresented());
}

TEST(WeeklyStatsModelDatabase, ReloadsOnRecordingUpdateFromARealDatabase)
{
    test::TempDir dir;
    DatabaseManager manager(dir.filePath(QStringLiteral("velmorandine.sqlite")));
    ASSERT_TRUE(manager.open());
    NotificationCenter bus;
    RecordingRepository repository(manager, &bus);
    RecordingStatistics statistics(manager);
    DatabaseQueries queries(statistics);
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    StatsShareState share;
    TypingSpeedTestState typing;
    WeeklyStatsModel model({queries, defaults, bus, share, typing});

    QSignalSpy done(&model, &WeeklyStatsModel::loadFinished);
    model.load();
    ASSERT_TRUE(done.wait(5000));
    ASSERT_TRUE(model.allTimeStats());
    EXPECT_EQ(model.allTimeStats()->recordingCount, 0);

    auto row = test::makeRow(QStringLiteral("today"), QStringLiteral("one two three four five six"));
    row.datetime = QDateTime::currentDateTime();
    row.rawWordCount = 6;
    row.duration = 3000;
    repository.saveRecording(row, {row.id, dir.filePath(QStringLiteral("today")), false});
    // The save announces "DBRecordingUpdate"; the model reloads by itself.
    ASSERT_TRUE(
        test::waitUntil([&] { return model.allTimeStats() && model.allTimeStats()->recordingCount == 1; }, 10000));
    ASSERT_TRUE(model.weeklyStats());
    EXPECT_EQ(model.weeklyStats()->recordingCount, 1);
    EXPECT_EQ(model.allTimeStats()->totalWordsTranscribed, 6);
}
