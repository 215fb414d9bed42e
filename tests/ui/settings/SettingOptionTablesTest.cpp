/*
 * Checks the fixed option tables for delays and retention, and the readers that turn a loosely
 * typed stored value into seconds or a flag. Lookups go by exact duration: a value outside the
 * table gives no row, yet retention still has a label for it. The readers return nothing for a
 * wrong kind or range, so the caller can tell that from a real 0 or false.
 */
#include "ui/settings/SettingOptionTables.h"
#include "ui/settings/StoredSettingValues.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(SettingOptionTables, RowsOfStoredDurations)
{
    struct Case {
        double duration;
        std::optional<int> delayRow;
        std::optional<int> retentionRow;
        const char* retentionLabel;
    };
    // A duration can have a row in one table and none in the other: 60 is delay row 2 but no
    // retention row, so its retention label falls back to plain seconds.
    const Case cases[] = {
        {0, std::nullopt, 0, "Forever"},
        {10, 0, std::nullopt, "10 seconds"},
        {60, 2, std::nullopt, "60 seconds"},
        {45, std::nullopt, std::nullopt, "45 seconds"},
        {3600, 7, std::nullopt, "3600 seconds"},
        {86400, std::nullopt, 1, "1 day"},
        {604800, std::nullopt, 2, "1 week"},
        {15552000, std::nullopt, 5, "6 months"},
        {31536000, std::nullopt, 6, "1 year"},
        // Stored by another machine or an older version: shown as itself, never "Forever".
        {100000, std::nullopt, std::nullopt, "100000 seconds"},
        {1.5, std::nullopt, std::nullopt, "1.5 seconds"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.duration);
        EXPECT_EQ(TimeDelay::rowOf(row.duration), row.delayRow);
        EXPECT_EQ(RecordingRetentionOption::rowOf(row.duration), row.retentionRow);
        EXPECT_EQ(RecordingRetentionOption::labelOf(row.duration), QString::fromLatin1(row.retentionLabel));
    }
    EXPECT_EQ(TimeDelay::options().size(), 8);
    EXPECT_EQ(TimeDelay::options().at(TimeDelay::kDefaultRow).duration, 60);
    EXPECT_EQ(RecordingRetentionOption::options().size(), 7);
    // 30 days: 30 * 86400 = 2592000.
    EXPECT_EQ(RecordingRetentionOption::options().at(4).duration, 2592000);
}

TEST(SettingOptionTables, DelayRowsEqualOnlyThemselves)
{
    const TimeDelay& minute = TimeDelay::options().at(2);
    // Equality includes the id, so the copy equals its source only until its id is replaced.
    TimeDelay lookalike = minute;
    EXPECT_EQ(lookalike, minute);
    lookalike.id = QUuid::createUuid(); // the same label and duration from another table
    EXPECT_NE(lookalike, minute);
}

TEST(StoredSettingValues, WrongKindsAndRangesReadAsAbsent)
{
    struct Case {
        QVariant stored;
        std::optional<double> seconds;
        std::optional<bool> flag;
    };
    // Booleans and numbers do not stand in for each other: true gives no seconds, and 1 gives no
    // flag. Infinity has to be turned away explicitly, as Qt's conversion from text to double
    // accepts "inf".
    const Case cases[] = {
        {QVariant(604800.0), 604800, std::nullopt},
        {QVariant(QStringLiteral("604800")), 604800, std::nullopt}, // the settings file hands back text
        {QVariant(QStringLiteral("-5")), std::nullopt, std::nullopt},
        {QVariant(-1.0), std::nullopt, std::nullopt},
        {QVariant(QStringLiteral("a week")), std::nullopt, std::nullopt},
        {QVariant(QStringLiteral("inf")), std::nullopt, std::nullopt},
        {QVariant(true), std::nullopt, true},
        {QVariant(QStringLiteral("false")), std::nullopt, false},
        {QVariant(QStringLiteral("yes")), std::nullopt, std::nullopt},
        {QVariant(1), 1, std::nullopt},
        {QVariant(), std::nullopt, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        EXPECT_EQ(storedSetting::toSeconds(row.stored), row.seconds);
        EXPECT_EQ(storedSetting::toBool(row.stored), row.flag);
    }
}
