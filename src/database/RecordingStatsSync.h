#pragma once

#include "database/SqliteConnection.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <vector>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class DatabaseManager;
class RecordingPolicySource;
class StatsUploadClient;
class UserDefaults;

/// One hourly usage bucket of the organisation statistics upload.
struct AggregatedRecordingStat {
    QString timeBucket;
    bool fromFile = false;
    QString voiceModel;
    QString languageModel;
    QString appName;
    qint64 recordingCount = 0;
    double totalProcessingTime = 0;
    double totalLlmProcessingTime = 0;
    qint64 totalWordCount = 0;
    double totalDuration = 0;
    /// The recordings counted in this bucket; marked delivered once sent.
    QStringList folderNames;

    QJsonObject jsonObject() const;
};

/// Uploads aggregated usage of the recordings to the organisation, at most
/// once per hour and one sync at a time. Every recording is delivered once:
/// a chunk the server accepted marks its recordings delivered, a chunk that
/// failed leaves them for the next sync. Main thread only.
class RecordingStatsSync : public QObject {
    Q_OBJECT
public:
    static constexpr auto kLastSyncKey = "lastRecordingStatSync";
    static constexpr auto kUploadPath = "/stats/recording/bulk";
    static constexpr int kChunkSize = 500;
    static constexpr int kMinimumIntervalSeconds = 3600;

    RecordingStatsSync(DatabaseManager& database, UserDefaults& defaults, const RecordingPolicySource& policy,
                       StatsUploadClient& client, QObject* parent = nullptr);

    /// Starts `syncAggregatedStatsIfDue` on the main thread. Any thread.
    void requestSync(const QString& organizationId);
    /// The gate: policy, interval and the one-at-a-time guard. Never throws.
    QCoro::Task<void> syncAggregatedStatsIfDue(QString organizationId);
    /// Sends every recording not yet delivered; throws when every chunk failed.
    QCoro::Task<void> syncAggregatedStats(QString organizationId);

    /// Buckets of the recordings not yet delivered, by hour.
    static std::vector<AggregatedRecordingStat> fetchAggregatedStats(SqlConnection& db);
    static void markDelivered(SqlConnection& db, const QStringList& folderNames);

    bool isRunning() const { return m_running; }
    void setChunkPause(std::chrono::milliseconds pause) { m_chunkPause = pause; }

signals:
    /// After every gate pass that ran or skipped a sync.
    void syncFinished();

private:
    QCoro::Task<bool> sendStatsChunk(const std::vector<AggregatedRecordingStat>& chunk, QString organizationId);

    DatabaseManager& m_database;
    UserDefaults& m_defaults;
    const RecordingPolicySource& m_policy;
    StatsUploadClient& m_client;
    bool m_running = false;
    std::chrono::milliseconds m_chunkPause{500};
};

} // namespace velm
