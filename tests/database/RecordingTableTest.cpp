/*
 * Decodes rows of literal SELECT statements with RecordingTable::fromRow, so odd column values can
 * be tried without a schema. The tests separate columns that fall back to a default from the id
 * and folder name, which fail the row, and then check the text form of stored dates in both
 * directions.
 */
#include "DatabaseTestSupport.h"

#include "database/DatabaseValues.h"
#include "database/RecordingTable.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// Decodes one row of `select` (a statement over literal values).
RecordingTable decode(const QString& select)
{
    SqlConnection db(QStringLiteral(":memory:"));
    auto statement = db.prepare(select);
    EXPECT_TRUE(statement.step());
    return RecordingTable::fromRow(statement);
}

TEST(RecordingTableTest, ForgivingColumnsFallBackToDefaults)
{
    const QUuid id = QUuid::fromString(QStringLiteral("6f1c2b3a-1111-4222-8333-444455556666"));
    // The real number is cut to 1234, not rounded, a flag of 2 counts as true, and the integer
    // title becomes empty rather than "7". Columns left out of the statement, such as rawResult,
    // behave like empty ones.
    const auto row =
        decode("SELECT '6f1c2b3a-1111-4222-8333-444455556666' AS id, 'f' AS folderName, NULL AS duration, "
               "1234.9 AS processingTime, NULL AS kind, 'not json' AS promptContext, 'garbage' AS datetime, "
               "'2024-05-01 09:30:00' AS createdAt, 2 AS fromFile, 7 AS title");
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.duration, 0);
    EXPECT_EQ(row.processingTime, 1234);
    EXPECT_EQ(row.kind, "dictation");
    EXPECT_TRUE(row.promptContext.isEmpty());
    // An unreadable datetime becomes the current time, hence the few seconds of tolerance.
    EXPECT_LE(qAbs(row.datetime.secsTo(QDateTime::currentDateTimeUtc())), 5);
    EXPECT_EQ(row.createdAt, QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc()));
    EXPECT_TRUE(row.fromFile);
    EXPECT_EQ(row.title, "");
    EXPECT_EQ(row.rawResult, "");
    // An empty kind is kept; only NULL turns into dictation. The id may also be a blob of 16
    // bytes.
    EXPECT_EQ(decode("SELECT X'00' AS id2, randomblob(16) AS id, 'f' AS folderName, '' AS kind").kind, "");
}

TEST(RecordingTableTest, MissingIdOrFolderFailsTheRow)
{
    const struct {
        const char* select;
        const char* column;
    } cases[] = {
        {"SELECT NULL AS id, 'f' AS folderName", "id"},
        {"SELECT 'f' AS folderName", "id"},
        {"SELECT randomblob(16) AS id, NULL AS folderName", "folderName"},
    };
    for (const auto& entry : cases) {
        try {
            decode(entry.select);
            ADD_FAILURE() << entry.select;
        } catch (const RecordingTableDecodeError& error) {
            EXPECT_EQ(error.column(), entry.column) << entry.select;
        }
    }
    // An id that is present but malformed raises a different error from a missing one.
    EXPECT_THROW(decode("SELECT randomblob(8) AS id, 'f' AS folderName"), SqliteError);
    EXPECT_THROW(decode("SELECT 'not a uuid at all, but 36 chars!!' AS id, 'f' AS folderName"), SqliteError);
}

TEST(RecordingTableTest, StoredDatesAreFixedWidthUtc)
{
    // Berlin is still at UTC+1 at this hour, before the clocks change, so 01:02 is stored as
    // 00:02. The 45 milliseconds are padded to three digits.
    const QDateTime date(QDate(2024, 3, 31), QTime(1, 2, 3, 45), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(formatDatabaseDate(date), "2024-03-31 00:02:03.045");
    EXPECT_EQ(parseDatabaseDate(SqlValue{QString("2024-03-31 00:02:03.045")}), date);
    // Refused are the T separator, month 13, a fourth fraction digit and empty text.
    for (const char* bad : {"2024-03-30T23:02:03", "2024-13-30 23:02:03", "2024-03-30 23:02:03.0451", ""})
        EXPECT_EQ(parseDatabaseDate(SqlValue{QString(bad)}), std::nullopt) << bad;
    // An integer is read as seconds since the epoch.
    EXPECT_EQ(parseDatabaseDate(SqlValue{qint64(0)}), QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
}

} // namespace
} // namespace velm
