/*
 * Checks how a Recording is built from a folder's meta.json or from a database row, and what is
 * derived from it: labels, private notes, day groups and export text. Both sources end in the same
 * type, so the first test holds their ids, metadata and label strings against each other. The
 * label test also measures resident memory through /proc/self/smaps, so it needs Linux, and it
 * changes the process-wide default locale while it runs. The export tests fill the metadata by
 * hand and need neither folder nor row.
 */
#include "history/Recording.h"

#include "database/RecordingTable.h"
#include "support/TempDir.h"
#include "util/Formatting.h"

#include <QFile>
#include <QLocale>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

namespace velm {
namespace {

// The folder name is a parameter because fromRow joins it to the base directory to get folderPath.
// The duration of 61000 is in milliseconds: 61 s, shown as "1m 1s".
RecordingTable row(const QString& folder, const QDateTime& when)
{
    RecordingTable table;
    table.id = QUuid::createUuid();
    table.folderName = folder;
    table.datetime = when;
    table.duration = 61000;
    table.rawResult = "raw";
    table.kind = "Meeting";
    return table;
}

TEST(RecordingTest, EntriesFromFoldersAndRows)
{
    test::TempDir dir;
    dir.write("1/meta.json",
              R"({"datetime": "2024-05-01T09:30:00", "duration": 1500, "languageModelProcessingTime": 0})");
    // The same folder is read twice on purpose: each read makes a new id, so ids cannot match up
    // entries across reads. Only a row brings an id that lasts.
    const auto first = Recording::fromFolder(dir.filePath("1"));
    const auto second = Recording::fromFolder(dir.filePath("1"));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.durationString, "1.5s");
    // A stored processing time of 0 still gets a label; zero is a value here, not an absence.
    EXPECT_TRUE(first.languageModelProcessingTimeString);
    EXPECT_FALSE(first.datetimeISOString.isEmpty());

    // Unparsable JSON does not make fromFolder fail. It returns an entry with default metadata, so
    // metadata can be dereferenced, and with an empty duration label.
    dir.write("2/meta.json", "{ broken");
    const auto placeholder = Recording::fromFolder(dir.filePath("2"));
    EXPECT_EQ(placeholder.metadata->modelKey, "small");
    EXPECT_EQ(placeholder.metadata->languageSelected, "en");
    EXPECT_TRUE(placeholder.durationString.isEmpty());

    // The folder name is the row's own time in epoch seconds: 1714521600 is midnight UTC on 1 May
    // 2024, and 9 h 30 min add 34200, which gives 1714555800.
    const auto table = row("1714555800", QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc()));
    const auto summary = Recording::fromRow(table, dir.path());
    EXPECT_EQ(summary.id, table.id);
    EXPECT_EQ(summary.folderPath, dir.filePath("1714555800"));
    EXPECT_EQ(summary.metadata->result, "raw");
    // The row does carry a kind, yet the summary shows none.
    EXPECT_FALSE(summary.metadata->kind);
    EXPECT_FALSE(summary.languageModelProcessingTimeString);
    EXPECT_EQ(summary.durationString, "1m 1s");
    // The row's time is 09:30 UTC and the file's is 09:30 without an offset; both must come out as
    // the same string.
    EXPECT_EQ(summary.datetimeISOString, first.datetimeISOString);
    const auto full = Recording::fromFullRow(table, dir.path());
    // The same row read in full has the processing time label that the summary lacks.
    EXPECT_TRUE(full.languageModelProcessingTimeString);

    // Copies share the metadata.
    auto copy = summary;
    copy.metadata->title = "Shared";
    EXPECT_EQ(summary.metadata->title, "Shared");
}

/// Kilobytes of ICU's data library mapped into this process.
double icuDataResidentKb()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    // The -1 for an unreadable file and the 0 for a library that is not mapped both fail the
    // caller's check for a value above 0.
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    double kb = 0;
    bool icuData = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        // A mapping starts with a line such as "7f10-7f20 r--p …", hexadecimal digits up to the
        // dash. A field line such as "Rss:  12 kB" has no dash before a space and fails the test.
        const bool mapping = dash > 0 && space > dash &&
                             std::all_of(line.begin(), line.begin() + dash, [](char c) { return std::isxdigit(c); });
        // The flag holds until the next mapping's line, so the Rss line further down is credited
        // to the right library. The library has several mappings, hence the sum.
        if (mapping)
            icuData = line.contains("/libicudata.so");
        else if (icuData && line.startsWith("Rss:"))
            kb += line.mid(4).trimmed().split(' ').first().toDouble();
    }
    return kb;
}

// A meeting's row joins the history at its end, on the GUI thread: what its
// labels need of the locale's data is loaded by then (in German: units and
// best patterns too).
TEST(RecordingTest, LabelsAfterPreparedFormatsLoadNoLocaleData)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    prepareRecordingLabelFormats();
    // Work still running on the global pool would load data after the first measurement and count
    // against the labels.
    QThreadPool::globalInstance()->waitForDone();
    const double prepared = icuDataResidentKb();
    ASSERT_GT(prepared, 0);

    test::TempDir dir;
    dir.write("1/meta.json", R"({"datetime": "2024-05-01T09:30:00", "duration": 61000, "processingTime": 1500})");
    const auto entry = Recording::fromFolder(dir.filePath("1"));
    const QString today = relativeDayLabel(QDateTime::currentDateTime());
    // The German forms, not the English fallback ("1m 1s").
    EXPECT_NE(entry.durationString, "1m 1s");
    EXPECT_FALSE(today.isEmpty());
    // Resident memory grows in whole pages, so 16 KB leaves room for four pages of 4 KB.
    EXPECT_LE(icuDataResidentKb() - prepared, 16.0);
    QLocale::setDefault(before);
}

TEST(RecordingTest, PrivateNotes)
{
    RecordingMetadata metadata;
    metadata.privateNotes = "old";
    metadata.privateNotesTitle = "Title";
    // The two arguments differ in what absence means: a null notes text clears the notes, while
    // nullopt leaves the title as it was.
    applyPrivateNotes(QString(), std::nullopt, metadata);
    EXPECT_FALSE(metadata.privateNotes);
    EXPECT_EQ(metadata.privateNotesTitle, "Title");
    // Blank notes are kept as typed, without trimming. A title that is given but empty clears the
    // stored one.
    applyPrivateNotes(QString("  "), QString(), metadata);
    EXPECT_EQ(metadata.privateNotes, "  ");
    EXPECT_FALSE(metadata.privateNotesTitle);
}

TEST(RecordingTest, DateGroupsNewestFirst)
{
    const QTimeZone zone("America/New_York");
    auto make = [](const QString& datetime) {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>();
        recording.metadata->datetime = datetime;
        return recording;
    };
    // The oldest valid time comes first in the input, so the expected order can only come from the
    // grouping. An unparsable time is not dropped: it gets a group of its own at the end.
    const QList<Recording> recordings = {make("2024-05-01T03:00:00"), make("2024-05-02T15:00:00Z"),
                                         make("2024-05-01T05:00:00"), make("garbage")};
    const auto groups = makeRecordingDateGroups(recordings, zone);
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].date, QDate(2024, 5, 2));
    EXPECT_EQ(groups[1].date, QDate(2024, 5, 1));  // 05:00 UTC is 1 May in New York
    EXPECT_EQ(groups[2].date, QDate(2024, 4, 30)); // 03:00 UTC is still 30 April there
    EXPECT_EQ(groups[3].recordings.first().metadata->datetime, "garbage");

    // A group's identity is the start of its local day: in UTC+1 the day
    // begins at 23:00 UTC the day before.
    const RecordingDateGroup day{QDate(2024, 5, 2), {}};
    // 1714608000 is 2 May 00:00 UTC; an offset of 3600 s moves the start of the day back to
    // 1714604400. The same date thus has different ids in different zones.
    EXPECT_EQ(day.id(QTimeZone(3600)), "1714604400.0");
    EXPECT_EQ(day.id(QTimeZone::utc()), "1714608000.0");
}

} // namespace
} // namespace velm

#include "history/ConversationExport.h"

namespace velm {
namespace {

TEST(ConversationExportTest, TextsAndHeaders)
{
    Recording recording;
    recording.metadata = std::make_shared<RecordingMetadata>();
    // A text of nothing but white space counts as missing, so the choice falls through to result,
    // which is trimmed. With result empty as well, rawResult is used.
    recording.metadata->llmResult = " \n ";
    recording.metadata->result = " final ";
    recording.metadata->rawResult = "raw";
    EXPECT_EQ(exportText(recording), "final");
    recording.metadata->result.clear();
    EXPECT_EQ(exportText(recording), "raw");

    EXPECT_EQ(conversationExportText({}), "");
    // Separators stand between conversations only, and numbering starts at 1. Without a date the
    // header ends after the number.
    EXPECT_EQ(conversationExportText({{std::nullopt, "one"}, {std::nullopt, "two"}, {std::nullopt, "three"}}),
              "Conversation 1\none\n\n---\n\nConversation 2\ntwo\n\n---\n\nConversation 3\nthree");
    EXPECT_TRUE(conversationExportText({{QDateTime::currentDateTimeUtc(), "x"}}).startsWith("Conversation 1 - "));
}

} // namespace
} // namespace velm
