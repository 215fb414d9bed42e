/*
 * Uploads hourly totals of recordings that have not been delivered yet. requestSync posts the work
 * to this object, syncAggregatedStatsIfDue decides whether a sync may run, and syncAggregatedStats
 * reads the groups, sends them chunk by chunk and marks each accepted chunk. Table
 * recording_stat_uploads holds the folder names already delivered, and fetchAggregatedStats leaves
 * those out, so an unsent recording is picked up by a later sync. m_running prevents overlapping
 * syncs, and the stored last sync time spaces them out.
 */
#include "database/RecordingStatsSync.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/DatabaseValues.h"
#include "database/RecordingStorePorts.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/UserDefaults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace velm {

namespace {

const QString kStatsAppNameExpression = QStringLiteral("json_extract(promptContext, '$.applicationContext.name')");

} // namespace

// folderNames is left out of the uploaded object; it serves to mark the recordings as delivered
// afterwards.
QJsonObject AggregatedRecordingStat::jsonObject() const
{
    return {
        {QStringLiteral("timeBucket"), timeBucket},
        {QStringLiteral("fromFile"), fromFile},
        {QStringLiteral("voiceModel"), voiceModel},
        {QStringLiteral("languageModel"), languageModel},
        {QStringLiteral("appName"), appName},
        {QStringLiteral("recordingCount"), recordingCount},
        {QStringLiteral("totalProcessingTime"), totalProcessingTime},
        {QStringLiteral("totalLlmProcessingTime"), totalLlmProcessingTime},
        {QStringLiteral("totalWordCount"), totalWordCount},
        {QStringLiteral("totalDuration"), totalDuration},
    };
}

RecordingStatsSync::RecordingStatsSync(DatabaseManager& database, UserDefaults& defaults,
                                       const RecordingPolicySource& policy, StatsUploadClient& client, QObject* parent)
    : QObject(parent), m_database(database), m_defaults(defaults), m_policy(policy), m_client(client)
{
}

void RecordingStatsSync::requestSync(const QString& organizationId)
{
    // The object may be destroyed before the posted call runs, so the call checks a QPointer and
    // holds its own copy of the id. The returned task is not awaited: a QCoro task starts at once
    // and runs on by itself.
    QPointer<RecordingStatsSync> self(this);
    postTo(this, [self, organizationId] {
        if (self)
            self->syncAggregatedStatsIfDue(organizationId);
    });
}

std::vector<AggregatedRecordingStat> RecordingStatsSync::fetchAggregatedStats(SqlConnection& db)
{
    // Each row totals the undelivered recordings that share an hour, a source, both models and an
    // application. A recording at 14:37 falls into the bucket ending in T14:00:00Z.
    // json_group_array carries along the folder names behind the totals, so that exactly these
    // recordings can be marked once the group is accepted.
    auto statement = db.prepare(
        QStringLiteral("SELECT strftime('%Y-%m-%dT%H:00:00Z', datetime) as hourTimestamp, "
                       "COALESCE(fromFile, 0) as fromFile, "
                       "COALESCE(modelName, 'unknown') as voiceModel, "
                       "COALESCE(languageModelName, 'none') as languageModel, "
                       "COALESCE(%1, 'unknown') as appName, "
                       "COUNT(*) as recordingCount, "
                       "COALESCE(SUM(processingTime), 0) as totalProcessingTime, "
                       "COALESCE(SUM(languageModelProcessingTime), 0) as totalLlmProcessingTime, "
                       "COALESCE(SUM(COALESCE(NULLIF(llmWordCount, 0), rawWordCount)), 0) as totalWordCount, "
                       "COALESCE(SUM(duration), 0) as totalDuration, "
                       "json_group_array(folderName) as folderNames "
                       "FROM recording WHERE NOT EXISTS (SELECT 1 FROM recording_stat_uploads u "
                       "WHERE u.folderName = recording.folderName) "
                       "GROUP BY hourTimestamp, fromFile, modelName, languageModelName, %1 "
                       "ORDER BY hourTimestamp")
            .arg(kStatsAppNameExpression));
    std::vector<AggregatedRecordingStat> stats;
    while (statement.step()) {
        AggregatedRecordingStat stat;
        const auto hour = sqlString(statement.value(QStringLiteral("hourTimestamp")));
        // strftime yields null for a datetime it cannot interpret. The throw abandons the whole
        // read, before anything has been sent.
        if (!hour)
            throw SqliteError(20, QStringLiteral("could not read hourTimestamp as text"));
        stat.timeBucket = *hour;
        stat.fromFile = sqlInteger(statement.value(QStringLiteral("fromFile"))).value_or(0) != 0;
        stat.voiceModel = sqlString(statement.value(QStringLiteral("voiceModel"))).value_or(QString());
        stat.languageModel = sqlString(statement.value(QStringLiteral("languageModel"))).value_or(QString());
        stat.appName = sqlString(statement.value(QStringLiteral("appName"))).value_or(QString());
        stat.recordingCount = sqlInteger(statement.value(QStringLiteral("recordingCount"))).value_or(0);
        stat.totalWordCount = sqlInteger(statement.value(QStringLiteral("totalWordCount"))).value_or(0);
        stat.totalProcessingTime = statement.real(statement.columnIndex(QStringLiteral("totalProcessingTime")));
        stat.totalLlmProcessingTime = statement.real(statement.columnIndex(QStringLiteral("totalLlmProcessingTime")));
        stat.totalDuration = statement.real(statement.columnIndex(QStringLiteral("totalDuration")));
        // The folder names come back as the text of a JSON array and are unpacked into the list
        // that markDelivered later receives.
        const auto names = QJsonDocument::fromJson(
            sqlString(statement.value(QStringLiteral("folderNames"))).value_or(QString()).toUtf8());
        for (const auto& name : names.array())
            stat.folderNames << name.toString();
        stats.push_back(std::move(stat));
    }
    return stats;
}

// Runs inside the caller's write. All names of one call get the same time, and OR REPLACE lets a
// name that is already marked be written again without a conflict.
void RecordingStatsSync::markDelivered(SqlConnection& db, const QStringList& folderNames)
{
    const QString now = formatDatabaseDate(QDateTime::currentDateTimeUtc());
    auto& insert = db.cached(
        QStringLiteral("INSERT OR REPLACE INTO recording_stat_uploads (folderName, uploadedAt) VALUES (?, ?)"));
    for (const auto& name : folderNames) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset has to come before the bind.
        insert.reset();
        insert.bindAll({name, now});
        insert.run();
    }
}

// Checks the policy first, then a running sync, then the interval. Errors of the sync itself are
// caught and logged here, so they do not reach requestSync. The id is taken by value because the
// coroutine may outlive the caller's string.
QCoro::Task<void> RecordingStatsSync::syncAggregatedStatsIfDue(QString organizationId)
{
    const QString user = m_policy.userEmail();
    const auto policy = m_policy.policy();
    if (!policy || !policy->syncStatsEnabled) {
        logErrorMessage(
            QStringLiteral("Stats sync disabled in org vault data but sync was attempted, org: %1, user: %2")
                .arg(organizationId, user));
        emit syncFinished();
        co_return;
    }
    if (m_running) {
        // The running sync delivers this recording too, or leaves it for the next.
        logDebug(QStringLiteral("Stats sync already running; request for org %1 skipped").arg(organizationId));
        // No syncFinished on this path: the sync under way emits it when it ends.
        co_return;
    }
    const qint64 last = m_defaults.intValue(QLatin1String(kLastSyncKey));
    // Taken before the sync and stored after it, so the interval counts from the start of the sync
    // and not from its end.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 elapsed = now - last;
    if (elapsed < kMinimumIntervalSeconds) {
        logDebug(QStringLiteral("Stats sync skipped, %1s since last sync at %2").arg(elapsed).arg(last));
        emit syncFinished();
        co_return;
    }
    // Nothing suspends between the test of this flag and setting it, so a second request on the
    // same thread cannot slip in between. From here on each co_await lets other requests run, and
    // they find the flag set.
    m_running = true;
    logMessage(QStringLiteral("Stats sync starting for org: %1, user: %2, last sync: %3, elapsed: %4s")
                   .arg(organizationId, user)
                   .arg(last)
                   .arg(elapsed));
    try {
        co_await syncAggregatedStats(organizationId);
        // Reached when the sync returns normally, which includes having nothing to send and a
        // partly failed upload. A thrown error leaves the old time in place, so the next request
        // does not have to wait out the interval.
        m_defaults.setValue(QLatin1String(kLastSyncKey), now);
        logMessage("Stats sync completed, updated last sync time to", now);
    } catch (const std::exception& error) {
        crashReporter().captureError(error);
        logErrorMessage(QStringLiteral("Failed to sync aggregated recording stats for org %1: %2")
                            .arg(organizationId, localizedDescriptionOf(error)));
    }
    // Lies after the catch so that a failed sync clears the flag as well; otherwise later requests
    // would be skipped as already running.
    m_running = false;
    emit syncFinished();
}

QCoro::Task<void> RecordingStatsSync::syncAggregatedStats(QString organizationId)
{
    const QString user = m_policy.userEmail();
    logMessage(QStringLiteral("Stats sync: querying DB for recordings not yet delivered (user: %1)").arg(user));
    std::vector<AggregatedRecordingStat> stats;
    if (DatabaseQueue* queue = m_database.queue()) {
        auto reading = queue->readAsync([](SqlConnection& db) { return fetchAggregatedStats(db); });
        // The groups are moved into this coroutine before any upload starts, so the read is over
        // and no read is held open during the network calls and pauses.
        stats = co_await reading;
    }
    if (stats.empty()) {
        logMessage(QStringLiteral("Stats sync: no new recordings to sync for user: %1").arg(user));
        co_return;
    }
    logMessage(QStringLiteral("Stats sync: %1 aggregated stat groups to sync for org %2, user: %3")
                   .arg(stats.size())
                   .arg(organizationId, user));
    // Division rounded up, so a shorter last chunk is not lost. If the chunk size were 100, 250
    // groups would give 3 chunks, the last covering 200 to 249 because its end is capped at the
    // size of the list.
    const std::size_t chunks = (stats.size() + kChunkSize - 1) / kChunkSize;
    qint64 synced = 0;
    qint64 failed = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        const auto begin = stats.begin() + qsizetype(i * kChunkSize);
        const auto end = stats.begin() + qsizetype(std::min(stats.size(), (i + 1) * kChunkSize));
        // A named copy, since sendStatsChunk takes it by reference: it lives in this coroutine's
        // frame until the send has finished, and its folder names are needed after that.
        const std::vector<AggregatedRecordingStat> chunk(begin, end);
        bool delivered = co_await sendStatsChunk(chunk, organizationId);
        // Marks are written after each accepted chunk rather than once at the end, so a later
        // failure does not cause this chunk to be sent again.
        if (delivered) {
            QStringList names;
            for (const auto& stat : chunk)
                names << stat.folderNames;
            try {
                // Awaiters are named: GCC 12 destroys some temporaries of a
                // co_await expression twice.
                if (DatabaseQueue* queue = m_database.queue()) {
                    // The queue is looked up again because the database may have been closed while
                    // the send was suspended. The lambda owns its copy of the names, independent
                    // of the loop's variables.
                    auto marking = queue->writeAsync([names](SqlConnection& db) { markDelivered(db, names); });
                    co_await marking;
                }
            } catch (const std::exception& error) {
                // The server has these buckets; without the mark they would
                // be sent again, so the sync stops here.
                logError(QStringLiteral("Stats sync: could not record delivered chunk: ") +
                             localizedDescriptionOf(error),
                         &error);
                throw;
            }
            synced += qint64(chunk.size());
            logMessage(QStringLiteral("Stats sync: chunk %1/%2 succeeded (%3 groups)")
                           .arg(i + 1)
                           .arg(chunks)
                           .arg(chunk.size()));
        } else {
            // A refused chunk does not stop the loop. Its recordings stay unmarked, so the next
            // sync reads them again, possibly grouped with newer ones from the same hour.
            failed += qint64(chunk.size());
            logErrorMessage(
                QStringLiteral("Stats sync: chunk %1/%2 returned unsuccessful response for org %3, user: %4")
                    .arg(i + 1)
                    .arg(chunks)
                    .arg(organizationId, user));
        }
        // The pause separates consecutive uploads; after the last chunk there is nothing to wait
        // for.
        if (i + 1 < chunks)
            co_await QCoro::sleepFor(m_chunkPause);
    }
    if (failed == 0) {
        logMessage(QStringLiteral("Stats sync fully successful: %1 stat groups synced for org %2")
                       .arg(synced)
                       .arg(organizationId));
        co_return;
    }
    logErrorMessage(QStringLiteral("Stats sync completed with failures for org %1, user: %2: %3 succeeded, %4 failed")
                        .arg(organizationId, user)
                        .arg(synced)
                        .arg(failed));
    // Throws when no group got through, which keeps the caller from storing a new sync time. If at
    // least one chunk was accepted the method returns normally, and the rest waits for the next
    // sync that is due. Note that synced and failed count groups, while this message gives the
    // number of chunks.
    if (synced == 0)
        throw DomainError(QStringLiteral("RecordingRepository"), -1,
                          QStringLiteral("Stats sync total failure for org %1, user: %2: %3 chunks failed")
                              .arg(organizationId, user)
                              .arg(chunks));
}

QCoro::Task<bool> RecordingStatsSync::sendStatsChunk(const std::vector<AggregatedRecordingStat>& chunk,
                                                     QString organizationId)
{
    // The chunk is read completely before the first suspension, so the reference is not used once
    // the request is under way.
    QJsonArray recordings;
    for (const auto& stat : chunk)
        recordings.append(stat.jsonObject());
    const QJsonObject body{{QStringLiteral("organizationId"), organizationId},
                           {QStringLiteral("recordings"), recordings}};
    try {
        const auto response = co_await m_client.postJson(QLatin1String(kUploadPath), body);
        if (response.success)
            co_return true;
        logErrorMessage(QStringLiteral("Stats sync bulk API returned %1 for org %2, user: %3: %4")
                            .arg(response.status)
                            .arg(organizationId, m_policy.userEmail(), response.message));
        co_return false;
    } catch (const std::exception& error) {
        // A transport error becomes the same false as a refusal by the server, so one failed
        // request counts as a failed chunk and the remaining chunks are still tried.
        crashReporter().captureError(error);
        co_return false;
    }
}

} // namespace velm
