#include "database/RecordingStatistics.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/DatabaseValues.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"

#include <QTimeZone>

namespace velm {

namespace {

const QString kWords = QStringLiteral("COALESCE(NULLIF(llmWordCount, 0), rawWordCount)");
const QString kAppName = QStringLiteral("json_extract(promptContext, '$.applicationContext.name')");

double typingSpeed(double wordsPerMinute)
{
    return std::max(10.0, wordsPerMinute);
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

std::optional<double> sqlReal(const SqlValue& value)
{
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* integer = std::get_if<qint64>(&value))
        return double(*integer);
    return std::nullopt;
}

} // namespace

RecordingStats RecordingStatistics::ledgerStats(SqlConnection& db, const std::optional<QDateTime>& from,
                                                const std::optional<QDateTime>& to, double typingWordsPerMinute)
{
    QString condition = QStringLiteral("fromFile = 0 AND kind = 'dictation'");
    std::vector<SqlValue> arguments;
    if (from && to) {
        condition += QStringLiteral(" AND datetime >= ? AND datetime <= ?");
        arguments = {databaseDate(*from), databaseDate(*to)};
    }
    RecordingStats stats;
    auto totals = db.prepare(QStringLiteral("SELECT COALESCE(SUM(wordCount), 0) as words, COALESCE(SUM(duration), 0) "
                                            "as duration, COUNT(*) as count FROM recording_stat_lines WHERE ") +
                             condition);
    totals.bindAll(arguments);
    if (!totals.step())
        return stats;
    const qint64 words = sqlInteger(totals.value(QStringLiteral("words"))).value_or(0);
    const double duration = sqlReal(totals.value(QStringLiteral("duration"))).value_or(0);
    const qint64 count = sqlInteger(totals.value(QStringLiteral("count"))).value_or(0);

    const qint64 apps = sqlInteger(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT appName) FROM recording_stat_lines "
                                                            "WHERE ") +
                                                 condition + QStringLiteral(" AND appName != ''"),
                                             arguments))
                            .value_or(0);
    const auto mode =
        sqlString(db.scalar(QStringLiteral("SELECT modeName FROM recording_stat_lines WHERE ") + condition +
                                QStringLiteral(" AND modeName != '' GROUP BY modeName ORDER BY COUNT(*) "
                                               "DESC LIMIT 1"),
                            arguments));
    const double minutes = duration / 60000.0;
    const double speed = typingSpeed(typingWordsPerMinute);
    stats.averageWordsPerMinute = minutes > 0 ? double(words) / minutes : 0;
    stats.totalWordsTranscribed = words;
    stats.totalAppsUsed = apps;
    stats.recordingCount = count;
    stats.totalDuration = duration;
    stats.timeSaved = std::max(0.0, double(words) / speed * 60.0 - duration / 1000.0);
    stats.mostUsedMode = mode;
    return stats;
}

RecordingStats RecordingStatistics::liveStats(const QDateTime& from, const QDateTime& to,
                                              double typingWordsPerMinute) const
{
    DatabaseQueue* queue = m_database.queue();
    if (!queue)
        return {};
    const double speed = typingSpeed(typingWordsPerMinute);
    const SqlValue start = databaseDate(from);
    const SqlValue end = databaseDate(to);
    auto run = [queue](const QString& expression, const QString& further, const QString& tail,
                       std::vector<SqlValue> arguments) {
        const QString sql = QStringLiteral("SELECT %1 FROM recording WHERE datetime >= ? AND datetime <= ? %2AND "
                                           "fromFile IS false AND kind = 'dictation' %3")
                                .arg(expression, further.isEmpty() ? QString() : further + QLatin1Char(' '), tail);
        return queue->read([&](SqlConnection& db) { return db.scalar(sql, arguments); });
    };
    const QString spoken = QStringLiteral("AND duration > 0 AND (llmWordCount > 0 OR rawWordCount > 0)");
    RecordingStats stats;
    stats.averageWordsPerMinute =
        sqlReal(run(QStringLiteral("CAST(COALESCE(SUM(%1), 0) AS REAL) / NULLIF(SUM(duration) / 60000, 0) as wpm")
                        .arg(kWords),
                    spoken, {}, {start, end}))
            .value_or(0);
    stats.totalWordsTranscribed =
        sqlInteger(run(QStringLiteral("COALESCE(SUM(%1), 0) as total_words").arg(kWords), {}, {}, {start, end}))
            .value_or(0);
    stats.totalAppsUsed = sqlInteger(run(QStringLiteral("COUNT(DISTINCT %1) as app_count").arg(kAppName),
                                         QStringLiteral("AND %1 != ''").arg(kAppName), {}, {start, end}))
                              .value_or(0);
    stats.recordingCount = sqlInteger(run(QStringLiteral("COUNT(*)"), {}, {}, {start, end})).value_or(0);
    stats.totalDuration = sqlReal(run(QStringLiteral("COALESCE(SUM(duration), 0)"), {}, {}, {start, end})).value_or(0);
    const QString saving =
        QStringLiteral("(CAST(%1 AS REAL) / ? * 60.0) - (CAST(duration AS REAL) / 1000.0)").arg(kWords);
    stats.timeSaved = sqlReal(run(QStringLiteral("COALESCE(SUM(CASE WHEN %1 > 0 THEN %1 ELSE 0 END), 0)").arg(saving),
                                  spoken, {}, {speed, speed, start, end}))
                          .value_or(0);
    stats.mostUsedMode = sqlString(run(QStringLiteral("modeName, COUNT(*) as cnt"),
                                       QStringLiteral("AND modeName IS NOT NULL AND modeName != ''"),
                                       QStringLiteral("GROUP BY modeName ORDER BY cnt DESC LIMIT 1"), {start, end}));
    return stats;
}

RecordingStats RecordingStatistics::weeklyStats(const QDateTime& from, const QDateTime& to,
                                                double typingWordsPerMinute) const
{
    DatabaseQueue* queue = m_database.queue();
    if (!queue)
        return {};
    try {
        return queue->read(
            [&](SqlConnection& db) { return ledgerStats(db, from, to, typingSpeed(typingWordsPerMinute)); });
    } catch (const std::exception& error) {
        logError(QStringLiteral("Weekly stats from ledger failed, falling back to live query: ") +
                 localizedDescriptionOf(error));
        crashReporter().captureError(error);
        return liveStats(from, to, typingWordsPerMinute);
    }
}

RecordingStats RecordingStatistics::allTimeStats(double typingWordsPerMinute) const
{
    DatabaseQueue* queue = m_database.queue();
    if (!queue)
        return {};
    try {
        return queue->read([&](SqlConnection& db) {
            return ledgerStats(db, std::nullopt, std::nullopt, typingSpeed(typingWordsPerMinute));
        });
    } catch (const std::exception& error) {
        logError(QStringLiteral("All-time stats from ledger failed, falling back to live query: ") +
                 localizedDescriptionOf(error));
        crashReporter().captureError(error);
        return liveStats(distantPast(), QDateTime::currentDateTimeUtc(), typingWordsPerMinute);
    }
}

QStringList RecordingStatistics::topApplications(SqlConnection& db, const QDateTime& from, const QDateTime& to,
                                                 qint64 limit)
{
    auto statement = db.prepare(QStringLiteral("SELECT %1 as appName, COUNT(*) as cnt FROM recording "
                                               "WHERE datetime >= ? AND datetime <= ? "
                                               "AND appName IS NOT NULL AND appName != '' "
                                               "AND fromFile IS false AND kind = 'dictation' "
                                               "GROUP BY appName ORDER BY cnt DESC LIMIT ?")
                                    .arg(kAppName));
    statement.bindAll({databaseDate(from), databaseDate(to), limit});
    QStringList names;
    while (statement.step())
        names << statement.text(0);
    return names;
}

QStringList RecordingStatistics::topApplications(const QDateTime& from, const QDateTime& to, qint64 limit) const
{
    DatabaseQueue* queue = m_database.queue();
    if (!queue)
        return {};
    return queue->read([&](SqlConnection& db) { return topApplications(db, from, to, limit); });
}

} // namespace velm
