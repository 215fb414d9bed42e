/*
 * Computes dictation usage figures along two paths. weeklyStats and allTimeStats first read
 * recording_stat_lines through ledgerStats, which folds the lines in a single pass; if that
 * throws, they log and report the error and call liveStats, which runs a separate query on table
 * recording for each figure. topApplications reads table recording directly and has no fallback.
 * Without an open database the instance methods return a default result instead of failing.
 */
#include "database/RecordingStatistics.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/DatabaseValues.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"

#include <QTimeZone>

#include <map>
#include <set>
#include <string>

namespace velm {

namespace {

// A count of 0 from the language model is treated like a missing one: 0 with a raw count of 42
// gives 42, while 30 with 42 gives 30.
const QString kWords = QStringLiteral("COALESCE(NULLIF(llmWordCount, 0), rawWordCount)");
const QString kAppName = QStringLiteral("json_extract(promptContext, '$.applicationContext.name')");

// The floor of 10 keeps the divisions by this speed away from zero and negative values.
// Not-a-number also becomes 10, because std::max keeps its first argument when the comparison is
// false. Applying it twice, as happens on the ledger path, changes nothing.
double typingSpeed(double wordsPerMinute)
{
    return std::max(10.0, wordsPerMinute);
}

// Lower bound for an all-time live query, which needs both ends of a range.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// SQLite returns an integer from SUM when the summed values are integers, so both numeric types
// are accepted; null and text give none.
std::optional<double> sqlReal(const SqlValue& value)
{
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* integer = std::get_if<qint64>(&value))
        return double(*integer);
    return std::nullopt;
}

} // namespace

// The range applies when both bounds are given; otherwise the whole ledger is read. The callers
// here pass both or neither.
RecordingStats RecordingStatistics::ledgerStats(SqlConnection& db, const std::optional<QDateTime>& from,
                                                const std::optional<QDateTime>& to, double typingWordsPerMinute)
{
    QString condition = QStringLiteral("fromFile = 0 AND kind = 'dictation'");
    std::vector<SqlValue> arguments;
    if (from && to) {
        condition += QStringLiteral(" AND datetime >= ? AND datetime <= ?");
        arguments = {databaseDate(*from), databaseDate(*to)};
    }
    // One pass over the lines instead of one aggregate query per figure.
    // The sums follow SQLite's SUM (an exact integer total while every value
    // is an integer, else the double total in row order), so the figures
    // stay those the aggregate queries gave.
    auto lines = db.prepare(
        QStringLiteral("SELECT wordCount, duration, appName, modeName FROM recording_stat_lines WHERE ") + condition);
    lines.bindAll(arguments);
    qint64 count = 0;
    qint64 words = 0;
    double wordsReal = 0;
    bool wordsApproximate = false;
    double duration = 0;
    std::set<std::string, std::less<>> applications;
    std::map<std::string, qint64, std::less<>> modes;
    while (lines.step()) {
        ++count;
        const SqlValue wordCount = lines.value(0);
        if (const auto* integer = std::get_if<qint64>(&wordCount)) {
            wordsReal += double(*integer);
            // The integer total matters only while no other type has appeared, so overflow is
            // checked just until then. For 5, 7 and 3.0 the integer total stops at 12 and the
            // double total of 15.0 is used. On overflow the throw sends weeklyStats and
            // allTimeStats to the live query.
            if (!wordsApproximate && __builtin_add_overflow(words, *integer, &words))
                throw SqliteError(1, QStringLiteral("integer overflow"));
        } else {
            wordsReal += lines.real(0);
            wordsApproximate = true;
        }
        duration += lines.real(1);
        // The view points into the statement's current row and must not be kept past the next
        // step, so a name is copied into the set. Looking it up first avoids building a string for
        // names already present.
        if (const std::string_view application = lines.utf8(2); !application.empty())
            if (applications.find(application) == applications.end())
                applications.emplace(application);
        if (const std::string_view mode = lines.utf8(3); !mode.empty()) {
            auto entry = modes.find(mode);
            if (entry == modes.end())
                entry = modes.emplace(std::string(mode), 0).first;
            ++entry->second;
        }
    }
    if (wordsApproximate)
        words = sqlInteger(SqlValue(wordsReal)).value_or(0);
    // Of equal counts the name last in byte order wins, as GROUP BY ...
    // ORDER BY COUNT(*) DESC LIMIT 1 picked it.
    std::optional<QString> mode;
    qint64 modeCount = 0;
    for (const auto& [name, uses] : modes)
        if (uses >= modeCount) {
            // The map runs in byte order and the test admits equal counts, so with Mail and Note
            // at 3 uses each, Note replaces Mail. With no named mode the result stays none.
            modeCount = uses;
            mode = QString::fromUtf8(name.data(), qsizetype(name.size()));
        }

    RecordingStats stats;
    const double minutes = duration / 60000.0;
    const double speed = typingSpeed(typingWordsPerMinute);
    stats.averageWordsPerMinute = minutes > 0 ? double(words) / minutes : 0;
    stats.totalWordsTranscribed = words;
    stats.totalAppsUsed = qint64(applications.size());
    stats.recordingCount = count;
    stats.totalDuration = duration;
    // Seconds that typing would have taken, less the seconds spoken; durations are in
    // milliseconds. 400 words at 40 words per minute take 600 s, and 120000 ms of speech leaves
    // 480 s saved. The floor at 0 applies to the total, so a slow dictation reduces the gain of
    // the others.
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
    // Builds and runs one query per figure, each in its own read. Placeholders bind in textual
    // order, so those inside the expression come before the two dates. The three-part arg call
    // substitutes in one pass and leaves inserted text alone.
    auto run = [queue](const QString& expression, const QString& further, const QString& tail,
                       std::vector<SqlValue> arguments) {
        const QString sql = QStringLiteral("SELECT %1 FROM recording WHERE datetime >= ? AND datetime <= ? %2AND "
                                           "fromFile IS false AND kind = 'dictation' %3")
                                .arg(expression, further.isEmpty() ? QString() : further + QLatin1Char(' '), tail);
        return queue->read([&](SqlConnection& db) { return db.scalar(sql, arguments); });
    };
    const QString spoken = QStringLiteral("AND duration > 0 AND (llmWordCount > 0 OR rawWordCount > 0)");
    RecordingStats stats;
    // NULLIF turns a zero divisor into null, which sqlReal reports as none, so a range without
    // speech gives 0.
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
    // The saving expression appears twice in the CASE, hence speed is bound twice ahead of the
    // dates. Negative savings are dropped row by row, unlike in ledgerStats: rows saving 100 s and
    // -30 s give 100 here and 70 there.
    stats.timeSaved = sqlReal(run(QStringLiteral("COALESCE(SUM(CASE WHEN %1 > 0 THEN %1 ELSE 0 END), 0)").arg(saving),
                                  spoken, {}, {speed, speed, start, end}))
                          .value_or(0);
    // modeName stands first because the scalar is read as the mode's name; cnt serves the
    // ordering.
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
        // The ledger read has ended by the time the catch runs, so liveStats can open reads of its
        // own. An error from that fallback reaches the caller.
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
        // The ledger call needs no bounds, but the live query does, so year 1 up to the present
        // stands in for them.
        return liveStats(distantPast(), QDateTime::currentDateTimeUtc(), typingWordsPerMinute);
    }
}

QStringList RecordingStatistics::topApplications(SqlConnection& db, const QDateTime& from, const QDateTime& to,
                                                 qint64 limit)
{
    // appName is the alias of the JSON expression, which SQLite also accepts in WHERE and GROUP
    // BY. A negative limit would mean no limit in SQLite.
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
    // A database error passes to the caller; an empty list means that there is no open database or
    // no match.
    return queue->read([&](SqlConnection& db) { return topApplications(db, from, to, limit); });
}

} // namespace velm
