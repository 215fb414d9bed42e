// Timings of the recording database on a large file: full-text search (side
// by side with the sqlite3 shell running the same statement on the same
// file), saving one recording, and the full folder sync. Prints figures; run
// by hand: velm_database_bench [recordings] [folders]
#include "DatabaseTestSupport.h"

#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingFilters.h"
#include "database/RecordingFolderSync.h"
#include "database/RecordingRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// The fixed seed gives the same words on each run, so figures of different runs can be compared. A
// word has 3 to 9 letters, because bounded(7) yields 0 to 6. Repeated words are not removed.
QStringList makeVocabulary(int size)
{
    QStringList words;
    QRandomGenerator random(7);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    while (words.size() < size) {
        QString word;
        const int length = 3 + int(random.bounded(7));
        for (int i = 0; i < length; ++i)
            word += letters[int(random.bounded(26))];
        words << word;
    }
    return words;
}

/// Words drawn with a Zipf-like law, as in real speech.
QString makeText(const QStringList& vocabulary, QRandomGenerator& random, int words)
{
    QStringList text;
    for (int i = 0; i < words; ++i) {
        // With u in [0, 1), size^u favours low indexes: for 20000 words, u = 0.5 gives 141 and so
        // index 140. About half of a text thus comes from the first 141 words.
        const double u = random.generateDouble();
        const int index = std::min(int(vocabulary.size()) - 1, int(std::pow(double(vocabulary.size()), u)) - 1);
        text << vocabulary[std::max(0, index)];
    }
    return text.join(QLatin1Char(' '));
}

// Takes a copy, so sorting leaves the caller's order alone. An even count yields the upper of the
// two middle values, and no values yield 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// For 200 values and p = 0.95 this picks index 190 of the sorted list. The min keeps p = 1 inside
// the list.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

/// The "Run Time: real" figures of the sqlite3 shell running `sql` `runs` times.
std::vector<double> shellTimesMs(const QString& file, const QString& sql, int runs)
{
    // The timer makes the shell print one "Run Time" line after each statement.
    QString script = QStringLiteral(".timer on\n");
    for (int i = 0; i < runs; ++i)
        script += sql + QStringLiteral(";\n");
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file});
    // Without a sqlite3 program on the path the list stays empty, and the caller then reports 0
    // for the shell.
    if (!shell.waitForStarted())
        return {};
    shell.write(script.toUtf8());
    // The shell exits at the end of its input; with the channel left open the wait below would
    // last its full ten minutes.
    shell.closeWriteChannel();
    shell.waitForFinished(600000);
    std::vector<double> times;
    for (const auto& line : QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // In "Run Time: real 0.012 user ..." the field at index 3 is 0.012 seconds, which becomes
        // 12 ms. Result rows of the query are skipped.
        if (line.startsWith(QStringLiteral("Run Time: real ")))
            times.push_back(line.section(QLatin1Char(' '), 3, 3).toDouble() * 1000.0);
    }
    return times;
}

/// The statement with its values written in, for the shell. Only for the
/// benchmark's own values; the application always binds them.
QString literalStatement(const RecordingRepository::Query& query)
{
    QString sql;
    std::size_t next = 0;
    for (const QChar c : query.sql) {
        // Each question mark takes the next argument in order, so the statement must use plain
        // placeholders and have no question mark inside a literal. Once the arguments are used up,
        // the rest is copied as it is.
        if (c != QLatin1Char('?') || next >= query.arguments.size()) {
            sql += c;
            continue;
        }
        const SqlValue& value = query.arguments[next++];
        // Integers are written bare. Other values become quoted text with quotes doubled, so it's
        // turns into 'it''s'; a value without text becomes ''.
        if (const auto* integer = std::get_if<qint64>(&value))
            sql += QString::number(*integer);
        else
            sql += QLatin1Char('\'') +
                   sqlString(value).value_or(QString()).replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
    }
    return sql;
}

} // namespace

// The steps build on each other: the filled database serves the searches and the history page,
// then the saves add to it. The folder sync comes last and uses its own database and folder.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int recordings = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 10000;
    // VELM_BENCH_DIR keeps the files for a look with the sqlite3 shell.
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("VELM_BENCH_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    QDir().mkpath(dir.path());
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    // VELM_BENCH_REUSE keeps a database filled by an earlier run.
    const bool reuse = !keep.isEmpty() && qEnvironmentVariableIsSet("VELM_BENCH_REUSE");
    // The old file must go before the manager opens the path.
    if (!reuse)
        QFile::remove(file);

    DatabaseManager manager(file);
    if (!manager.open()) {
        std::printf("cannot open database: %s\n", qPrintable(manager.openError()));
        return 1;
    }
    RecordingRepository repository(manager, nullptr);
    const QStringList vocabulary = makeVocabulary(20000);
    // One generator supplies the fill, the saves and the folders in turn. A run that reuses a
    // database skips draws for the fill, so its later texts differ from those of a fresh run.
    QRandomGenerator random(11);
    QElapsedTimer timer;
    timer.start();
    const qint64 base = 1'600'000'000;
    // Filling resumes at the number of rows already there. Row i is named after minute i from the
    // base, so the new rows continue the sequence.
    const qint64 present =
        manager.queue()->read([](SqlConnection& db) { return RecordingRepository::count(std::nullopt, db); });
    // Each write carries at most 1000 rows, which bounds the texts held in memory.
    for (int start = int(present); start < recordings; start += 1000) {
        std::vector<RecordingTable> rows;
        for (int i = start; i < std::min(recordings, start + 1000); ++i) {
            auto row = test::makeRow(QString::number(base + qint64(i) * 60), makeText(vocabulary, random, 200));
            rows.push_back(std::move(row));
        }
        manager.queue()->write([&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(rows, db); });
    }
    std::printf("filled %d recordings of 200 words in %.1f s\n", recordings, double(timer.elapsed()) / 1000.0);
    std::fflush(stdout);

    // A frequent word (several thousand matches to sort by date) and a rarer one.
    const int runs = 100;
    // Ranks are indexes into the vocabulary and must stay below its size. In texts of 200 words,
    // word 400 turns up in roughly 5% of the recordings and word 4000 in roughly 0.5%.
    for (const int rank : {400, 4000, 15000}) {
        const QString match = makeFTSMatchQuery(vocabulary[rank]);
        const qint64 matches = manager.queue()->read([&](SqlConnection& db) {
            return RecordingRepository::countMatching(match, RecordingKindText::dictation, db);
        });
        // The shell runs the statement the application chose.
        const bool walk = manager.queue()->read(
            [&](SqlConnection& db) { return RecordingRepository::shouldWalkDateIndex(match, 51, 0, db); });
        // Kind, order, limit and offset must equal those of the timed searchPage call below, or
        // the ratio would compare different statements.
        const QString sql = literalStatement(
            RecordingRepository::searchPageQuery(match, RecordingKindText::dictation, true, 51, 0, walk));
        // Rounds alternate between the two, so that the load of a shared
        // machine falls on both alike.
        std::vector<double> ours;
        std::vector<double> shellTimes;
        // Ten rounds of ten runs give 100 timings for each side.
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < runs / 10; ++i) {
                QElapsedTimer one;
                // The time covers the whole call, with the passage through the queue and the
                // building of the page.
                one.start();
                const auto page = manager.queue()->read([&](SqlConnection& db) {
                    return RecordingRepository::searchPage(match, RecordingKindText::dictation, true, 51, 0, db);
                });
                ours.push_back(double(one.nsecsElapsed()) / 1e6);
                if (page.empty())
                    std::printf("search returned nothing\n");
            }
            // A new shell starts in each round, but its start-up is not counted, since only the
            // times per statement are read.
            for (const double time : shellTimesMs(file, sql, runs / 10))
                shellTimes.push_back(time);
        }
        // This is 0 when the shell could not run, and the ratio is then printed as 0 instead of
        // dividing by it.
        const double shell = median(shellTimes);
        std::printf("search %s (%lld matches, %s), first page of 51: median %.2f ms (p95 %.2f ms); sqlite3 shell, same "
                    "statement and file: median %.2f ms; ratio %.2f\n",
                    qPrintable(match), matches, walk ? "date index walk" : "match lookups", median(ours),
                    percentile(ours, 0.95), shell, shell > 0 ? median(ours) / shell : 0.0);
        velm::bench::benchFigure(("search " + match.toStdString() + " first page median").c_str(), median(ours), "ms");
    }
    std::vector<double> pages;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer one;
        one.start();
        manager.queue()->read([&](SqlConnection& db) {
            return RecordingRepository::fetchPage(RecordingKindText::dictation, true, 51, 0, db);
        });
        pages.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    std::printf("history first page of 51 without search: median %.2f ms\n", median(pages));
    velm::bench::benchFigure("history-first-page-median", median(pages), "ms");
    std::fflush(stdout);

    std::vector<double> saves;
    for (int i = 0; i < 200; ++i) {
        // Numbering goes on after the filled rows, so these are newer recordings under other
        // names. The text is made before the clock starts.
        auto row =
            test::makeRow(QString::number(base + qint64(recordings + i) * 60), makeText(vocabulary, random, 200));
        const QString folder = QStringLiteral("/recordings/") + row.folderName;
        QElapsedTimer one;
        one.start();
        repository.saveRecording(row, {row.id, folder});
        saves.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    std::printf("save one recording (into %d rows): median %.2f ms, p95 %.2f ms\n", recordings, median(saves),
                percentile(saves, 0.95));
    velm::bench::benchFigure("save-one-recording-median", median(saves), "ms");

    const QString recordingsFolder = dir.filePath(QStringLiteral("recordings"));
    // A kept directory may hold the results of an earlier run; with them the first pass would not
    // start from nothing.
    QFile::remove(dir.filePath(QStringLiteral("sync.sqlite")));
    QDir(recordingsFolder).removeRecursively();
    QDir().mkpath(recordingsFolder);
    for (int i = 0; i < folders; ++i) {
        // The folder name and the date in its metadata come from the same second. Writing the
        // folders is not timed, as the timer restarts just before the sync.
        const QDateTime date = QDateTime::fromSecsSinceEpoch(base + qint64(i) * 60, QTimeZone::utc());
        test::writeRecordingFolder(recordingsFolder, QString::number(date.toSecsSinceEpoch()),
                                   test::metaJson(date, makeText(vocabulary, random, 200)));
    }
    DatabaseManager syncDatabase(dir.filePath(QStringLiteral("sync.sqlite")));
    syncDatabase.open();
    RecordingRepository syncRepository(syncDatabase, nullptr);
    test::JsonFolderReader reader;
    RecordingFolderSync sync(syncRepository, reader, [recordingsFolder] { return recordingsFolder; });
    timer.restart();
    const bool synced = sync.syncAllRecordings();
    const double full = double(timer.elapsed()) / 1000.0;
    // The second full pass and the incremental one meet folders that have not changed, so they
    // show the cost of finding nothing new.
    timer.restart();
    sync.syncAllRecordings();
    const double again = double(timer.elapsed()) / 1000.0;
    timer.restart();
    sync.incrementalSync();
    std::printf("full folder sync of %d folders: %.2f s (%s); repeated: %.2f s; incremental pass: %.2f s\n", folders,
                full, synced ? "ok" : "failed", again, double(timer.elapsed()) / 1000.0);
    velm::bench::benchFigure("full-folder-sync", full, "s");
    velm::bench::benchFigure("repeated-folder-sync", again, "s");
    return 0;
}
