/*
 * Runs RecordingStatsSync against a real SQLite file, with defaults held in memory and with a
 * policy and an upload client that each test scripts. A test writes rows through the manager's
 * queue, requests a sync, and turns the event loop until syncFinished has raised the counter. It
 * then reads the outcome from the bodies the client recorded and from the last-sync key. The
 * defaults, the database and the client's script live through a whole test, so consecutive syncs
 * in one test build on each other.
 */
#include "DatabaseTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "database/RecordingStatsSync.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QJsonArray>
#include <QTimeZone>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <deque>

namespace velm {
namespace {

using namespace std::chrono_literals;

struct FakePolicy : RecordingPolicySource {
    std::optional<OrganizationRecordingPolicy> value = OrganizationRecordingPolicy{"org-1", true, 0};
    std::optional<OrganizationRecordingPolicy> policy() const override { return value; }
    QString userEmail() const override { return "user@example.com"; }
};

/// Answers each upload with the next scripted status (200 when the script is
/// empty); -1 throws as a transport failure would.
struct FakeUploadClient : StatsUploadClient {
    std::deque<int> statuses;
    std::vector<QJsonObject> bodies;
    QCoro::Task<StatsUploadResponse> postJson(const QString& path, const QJsonObject& body) override
    {
        EXPECT_EQ(path, "/stats/recording/bulk");
        // The body is kept before the answer is known, so an upload that fails or throws still
        // counts in `bodies`.
        bodies.push_back(body);
        // Suspending here keeps the sync in flight until the event loop runs, which gives a second
        // request time to arrive during the first.
        co_await QCoro::sleepFor(5ms);
        const int status = statuses.empty() ? 200 : statuses.front();
        if (!statuses.empty())
            statuses.pop_front();
        if (status < 0)
            throw std::runtime_error("connection refused");
        co_return StatsUploadResponse{status, status >= 200 && status < 300, status == 200 ? "Success" : "nope"};
    }
    // Sums over all recorded bodies, failed ones included, so tests clear `bodies` before they
    // count what a later sync sends.
    qint64 recordingsSent() const
    {
        qint64 total = 0;
        for (const auto& body : bodies)
            for (const auto& bucket : body["recordings"].toArray())
                total += bucket.toObject()["recordingCount"].toInteger();
        return total;
    }
};

class RecordingStatsSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_manager.open());
        m_sync.setChunkPause(0ms);
        QObject::connect(&m_sync, &RecordingStatsSync::syncFinished, [this] { ++m_finished; });
    }
    /// `count` recordings, each in its own hour, so each is its own bucket.
    void addRecordings(int count, int firstHour = 0)
    {
        // With firstHour 0, row 2 is named 1600007200, two hours after row 0. A negative firstHour
        // gives dates before the others.
        std::vector<RecordingTable> rows;
        for (int i = 0; i < count; ++i) {
            auto row = test::makeRow(QString::number(1600000000 + (firstHour + i) * 3600));
            rows.push_back(row);
        }
        m_manager.queue()->write([&](SqlConnection& db) { return RecordingRepository::upsertRecordings(rows, db); });
    }
    void runSync()
    {
        // The count is taken before the request, so a sync that finishes at once is noticed too. A
        // sync the gate refuses must also signal its end, or this wait fails after 20 seconds.
        const int before = m_finished;
        m_sync.requestSync("org-1");
        ASSERT_TRUE(test::waitUntil([&] { return m_finished > before; }, 20000));
    }
    qint64 lastSync() const { return m_defaults.intValue(RecordingStatsSync::kLastSyncKey); }

    // Declaration order matters: the manager needs the directory, and m_sync needs the four
    // members before it. Destruction runs the other way, so m_sync goes first and the directory
    // last.
    test::TempDir m_dir;
    DatabaseManager m_manager{m_dir.filePath(QStringLiteral("velmorandine.sqlite"))};
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    FakePolicy m_policy;
    FakeUploadClient m_client;
    RecordingStatsSync m_sync{m_manager, m_defaults, m_policy, m_client};
    int m_finished = 0;
};

TEST_F(RecordingStatsSyncTest, BucketsGroupRecordingsOfOneHour)
{
    auto first = test::makeRow("a");
    first.datetime = QDateTime(QDate(2024, 5, 1), QTime(13, 5), QTimeZone::utc());
    first.llmWordCount = 35;
    auto second = first;
    second.folderName = "b";
    second.id = QUuid::createUuid();
    second.datetime = second.datetime.addSecs(50 * 60);
    // Without a model word count the raw count is used, so the pair adds up to 35 + 40 = 75.
    second.llmWordCount = 0;
    second.rawWordCount = 40;
    auto other = second;
    other.folderName = "c";
    other.id = QUuid::createUuid();
    other.languageModelName = "Other";
    m_manager.queue()->write([&](SqlConnection& db) {
        return RecordingRepository::upsertRecordings({first, second, other}, db);
    });
    const auto stats =
        m_manager.queue()->read([](SqlConnection& db) { return RecordingStatsSync::fetchAggregatedStats(db); });
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].timeBucket, "2024-05-01T13:00:00Z");
    // Both buckets share the hour and differ by model, so their order is not relied on.
    const auto& pair = stats[0].recordingCount == 2 ? stats[0] : stats[1];
    EXPECT_EQ(pair.recordingCount, 2);
    EXPECT_EQ(pair.totalWordCount, 75);
    EXPECT_EQ(pair.appName, "Mail");
    EXPECT_EQ(pair.jsonObject().keys().size(), 10);
}

TEST_F(RecordingStatsSyncTest, GateNeedsThePolicyAndAnHour)
{
    addRecordings(1);
    m_policy.value->syncStatsEnabled = false;
    runSync();
    EXPECT_TRUE(m_client.bodies.empty());
    EXPECT_FALSE(m_defaults.contains(RecordingStatsSync::kLastSyncKey));

    m_policy.value->syncStatsEnabled = true;
    // Ten seconds short of the hour, which leaves room for a slow run.
    m_defaults.setValue(RecordingStatsSync::kLastSyncKey, QDateTime::currentSecsSinceEpoch() - 3590);
    runSync();
    EXPECT_TRUE(m_client.bodies.empty());

    m_defaults.setValue(RecordingStatsSync::kLastSyncKey, QDateTime::currentSecsSinceEpoch() - 3600);
    runSync();
    ASSERT_EQ(m_client.bodies.size(), 1u);
    EXPECT_EQ(m_client.bodies[0]["organizationId"].toString(), "org-1");
    EXPECT_GE(lastSync(), QDateTime::currentSecsSinceEpoch() - 5);
}

TEST_F(RecordingStatsSyncTest, PartialFailureNeitherLosesNorRepeatsRecordings)
{
    addRecordings(1001);
    // 1001 buckets go out as 500, 500 and 1. The middle chunk is refused, yet the last is still
    // sent and the key still moves.
    m_client.statuses = {200, 500, 200};
    runSync();
    ASSERT_EQ(m_client.bodies.size(), 3u);
    EXPECT_EQ(m_client.bodies[2]["recordings"].toArray().size(), 1);
    EXPECT_GT(lastSync(), 0);
    // A recording saved after the sync, dated before it (a long meeting).
    addRecordings(1, -5000);

    // Zero reopens the hourly gate. It does not make sent recordings go out again: only the 500
    // refused ones and the late one follow, 501 in all.
    m_defaults.setValue(RecordingStatsSync::kLastSyncKey, 0);
    m_client.bodies.clear();
    runSync();
    EXPECT_EQ(m_client.recordingsSent(), 501);
    m_defaults.setValue(RecordingStatsSync::kLastSyncKey, 0);
    m_client.bodies.clear();
    runSync();
    EXPECT_EQ(m_client.recordingsSent(), 0);
}

TEST_F(RecordingStatsSyncTest, TotalFailureKeepsEverythingForTheNextSync)
{
    addRecordings(3);
    m_client.statuses = {-1};
    runSync();
    EXPECT_FALSE(m_defaults.contains(RecordingStatsSync::kLastSyncKey));
    m_client.bodies.clear();
    // The failed sync left no key, so the gate is open without a reset.
    runSync();
    EXPECT_EQ(m_client.recordingsSent(), 3);
}

TEST_F(RecordingStatsSyncTest, OnlyOneSyncRunsAtATime)
{
    addRecordings(2);
    m_sync.requestSync("org-1");
    m_sync.requestSync("org-1");
    ASSERT_TRUE(test::waitUntil([&] { return m_finished >= 1 && !m_sync.isRunning(); }));
    // Leaves time for a second upload to show up, since one takes about 5 ms.
    test::spinFor(50);
    EXPECT_EQ(m_client.bodies.size(), 1u);
    EXPECT_EQ(m_client.recordingsSent(), 2);
}

} // namespace
} // namespace velm
