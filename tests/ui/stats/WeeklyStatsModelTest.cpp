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

#include <QThreadPool>

#include <atomic>
#include <semaphore>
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
    /// When set, a query says it began and waits to be let go.
    std::binary_semaphore* entered = nullptr;
    std::binary_semaphore* gate = nullptr;
    /// Set once the owner has let these queries go; a query after that is a fault.
    std::atomic<bool> gone = false;
    std::atomic<bool> usedAfterGone = false;

    RecordingStats weeklyStats(const QDateTime& from, const QDateTime&, double speed) override
    {
        if (entered && gate) {
            entered->release();
            gate->acquire();
        }
        ++calls;
        lastFrom = from;
        lastSpeed = speed;
        if (failing)
            throw std::runtime_error("weekly query failed");
        return weekly;
    }
    RecordingStats allTimeStats(double speed) override
    {
        if (gone)
            usedAfterGone = true;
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

TEST_F(ModelFixture, DestroyingTheModelWaitsForALoadStillReadingItsQueries)
{
    std::binary_semaphore entered(0), gate(0);
    queries.entered = &entered;
    queries.gate = &gate;
    auto model = makeModel();
    model->load();
    entered.acquire(); // the load is inside its first query
    gate.release();
    model.reset();
    queries.gone = true; // whoever owns the queries may drop them now
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(queries.usedAfterGone);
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

/// A real database and repository under a model whose clock the test sets.
struct WeeklyStatsModelDatabase : ::testing::Test {
    test::TempDir dir;
    DatabaseManager manager{dir.filePath(QStringLiteral("velmorandine.sqlite"))};
    NotificationCenter bus;
    RecordingRepository repository{manager, &bus};
    RecordingStatistics statistics{manager};
    DatabaseQueries queries{statistics};
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    StatsShareState share;
    TypingSpeedTestState typing;
    QDateTime now{QDate(2026, 12, 16), QTime(12, 0)}; // a Wednesday
    std::unique_ptr<WeeklyStatsModel> model;

    void SetUp() override
    {
        ASSERT_TRUE(manager.open());
        model = std::make_unique<WeeklyStatsModel>(WeeklyStatsModel::Dependencies{
            queries, defaults, bus, share, typing, [this] { return now; }, QLocale(QLocale::German)});
    }

    // Every save starts a load on the thread pool that reads the queries
    // above; none may still run once they are gone.
    void TearDown() override
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::waitUntil([&] { return model->loadsInFlight() == 0; }, 10000)) << "a load never finished";
    }

    /// Saves a recording of `words` words made at `at`; the save announces
    /// "DBRecordingUpdate", on which the model reloads by itself.
    void save(const QString& name, const QDateTime& at, int words)
    {
        auto row = test::makeRow(name, QStringLiteral("word ").repeated(words).trimmed());
        row.datetime = at;
        row.rawWordCount = words;
        row.duration = 3000;
        repository.saveRecording(row, {row.id, dir.filePath(name), false});
    }

    /// The figures once every load the saves started has ended, as the page
    /// shows them then: a load that ran while a later save was written can
    /// see that save in one of its two queries only, and the load after it
    /// puts that right.
    bool countsRecordings(int count)
    {
        return test::waitUntil(
            [&] {
                return model->loadsInFlight() == 0 && model->allTimeStats() &&
                       model->allTimeStats()->recordingCount == count;
            },
            10000);
    }
};

TEST_F(WeeklyStatsModelDatabase, ReloadsOnRecordingUpdateFromARealDatabase)
{
    QSignalSpy done(model.get(), &WeeklyStatsModel::loadFinished);
    model->load();
    ASSERT_TRUE(done.wait(5000));
    ASSERT_TRUE(model->allTimeStats());
    EXPECT_EQ(model->allTimeStats()->recordingCount, 0);

    save(QStringLiteral("today"), now.addSecs(-60), 6);
    ASSERT_TRUE(countsRecordings(1));
    ASSERT_TRUE(model->weeklyStats());
    EXPECT_EQ(model->weeklyStats()->recordingCount, 1);
    EXPECT_EQ(model->allTimeStats()->totalWordsTranscribed, 6);
}

TEST_F(WeeklyStatsModelDatabase, ANewWeekStartsAtMidnightBeforeItsFirstDay)
{
    // Sunday night, a minute before the German week turns.
    now = QDateTime(QDate(2026, 12, 20), QTime(23, 59));
    save(QStringLiteral("monday"), QDateTime(QDate(2026, 12, 14), QTime(0, 0, 30)), 4);
    save(QStringLiteral("sunday"), now.addSecs(-30), 6);
    save(QStringLiteral("last-week"), QDateTime(QDate(2026, 12, 13), QTime(23, 59, 30)), 10);
    ASSERT_TRUE(countsRecordings(3));
    ASSERT_TRUE(model->weeklyStats());
    EXPECT_EQ(model->weeklyStats()->recordingCount, 2) << "Monday to Sunday night is one week";
    EXPECT_EQ(model->weeklyStats()->totalWordsTranscribed, 10);

    // Two minutes later it is Monday: the week so far holds what was made
    // since midnight, and all time still holds everything.
    now = QDateTime(QDate(2026, 12, 21), QTime(0, 1));
    save(QStringLiteral("new-week"), now.addSecs(-20), 3);
    ASSERT_TRUE(countsRecordings(4));
    ASSERT_TRUE(model->weeklyStats());
    EXPECT_EQ(model->weeklyStats()->recordingCount, 1) << "the new week still counts last week's recordings";
    EXPECT_EQ(model->weeklyStats()->totalWordsTranscribed, 3);
    EXPECT_EQ(model->allTimeStats()->totalWordsTranscribed, 23);
}
