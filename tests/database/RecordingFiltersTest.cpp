/*
 * Checks how search text becomes recording filters: keys with values, free words, date and
 * duration bounds, full-text expressions, completion of the word being typed, and suggestions. The
 * date cases share one fixed moment and time zone, so words such as today mean the same day on
 * each run. parse passes both to the parser, and day builds the expected midnights in that zone.
 */
#include "database/RecordingFilters.h"

#include "DatabaseTestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Berlin moves to summer time on 2024-03-31, which gives the date cases a day of 23 hours.
const QTimeZone kZone("Europe/Berlin");
const QDateTime kNow(QDate(2024, 3, 10), QTime(15, 0), kZone);

// startOfDay follows the zone's offset on that date: 31 March starts at 23:00 UTC the evening
// before, 1 April at 22:00 UTC.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDate(year, month, dayOfMonth).startOfDay(kZone);
}

RecordingFilters parse(const QString& text)
{
    return RecordingFilters::parse(text, kNow, kZone);
}

TEST(RecordingFiltersTest, ParsesKeysAndFreeWords)
{
    EXPECT_EQ(parse("   \t "), RecordingFilters{});

    // Keys match in either case, quotes hold a name with a space together, and the unknown key foo
    // stays a search word, colon included.
    const auto filters = parse("with:\"Jane Doe\" budget Speaker:Bob foo:bar");
    EXPECT_EQ(filters.attendees, QStringList{"Jane Doe"});
    EXPECT_EQ(filters.speakers, QStringList{"Bob"});
    EXPECT_EQ(filters.searchText, "\"budget\"* \"foo:bar\"*");
    EXPECT_EQ(filters.matchExpression(),
              "(\"budget\"* \"foo:bar\"*) AND attendees : \"Jane Doe\"* AND speakers : \"Bob\"*");

    // A date key without a value is dropped, whereas one with an unusable value is kept as a word
    // to search for.
    EXPECT_EQ(parse("date:").searchText, "");
    EXPECT_EQ(parse("date:").after, std::nullopt);
    EXPECT_EQ(parse("date:someday").searchText, "\"date:someday\"*");
    // Values of the same key are joined with OR, different keys with AND as above.
    EXPECT_EQ(parse("with:a with:b").matchExpression(), "(attendees : \"a\"* OR attendees : \"b\"*)");
    EXPECT_EQ(parse("say \"hello there").searchText, "\"say\"* \"hello there\"*");
}

TEST(RecordingFiltersTest, DatesAreHalfOpenCalendarDays)
{
    // The before bound is the first moment outside the range, so one day ends at the next
    // midnight. 7d includes today: 4 to 10 March, ending at midnight on the 11th. Repeated keys
    // narrow the range, and a day past the month's end rolls over, so 31 February 2024 becomes 2
    // March.
    const struct {
        const char* text;
        std::optional<QDateTime> after;
        std::optional<QDateTime> before;
    } cases[] = {
        {"after:2024-03-05 before:2024-03-10", day(2024, 3, 5), day(2024, 3, 10)},
        {"after:2024-3-5", day(2024, 3, 5), std::nullopt},
        {"date:2024-03-31", day(2024, 3, 31), day(2024, 4, 1)}, // the day of the clock change lasts 23 hours
        {"date:today", day(2024, 3, 10), day(2024, 3, 11)},
        {"date:yesterday", day(2024, 3, 9), day(2024, 3, 10)},
        {"date:7d", day(2024, 3, 4), day(2024, 3, 11)},
        {"date:7d date:today", day(2024, 3, 10), day(2024, 3, 11)},
        {"after:2024-01-01 after:2024-02-01", day(2024, 2, 1), std::nullopt},
        {"since:2024-03-05-x", day(2024, 3, 5), std::nullopt},
        {"date:2024-02-31", day(2024, 3, 2), day(2024, 3, 3)},
    };
    for (const auto& entry : cases) {
        const auto filters = parse(entry.text);
        EXPECT_EQ(filters.after, entry.after) << entry.text;
        EXPECT_EQ(filters.before, entry.before) << entry.text;
        EXPECT_EQ(filters.searchText, "") << entry.text;
    }
    // Unlike a day that is too large, month 13 gives no bound, and neither do a zero or negative
    // count, a three-digit year or a missing day.
    for (const char* notADate : {"date:0d", "date:-3d", "date:999-01-01", "date:2024-13-01", "date:2024-03"})
        EXPECT_EQ(parse(notADate).after, std::nullopt) << notADate;
    // Checks the day helper itself, so that the 31 March case above really spans the clock change.
    EXPECT_EQ(day(2024, 4, 1).toSecsSinceEpoch() - day(2024, 3, 31).toSecsSinceEpoch(), 23 * 3600);
}

TEST(RecordingFiltersTest, Durations)
{
    // Bounds are in milliseconds. A bare number means minutes and a minimum: 30 * 60 * 1000 =
    // 1'800'000. Strict and inclusive comparisons give the same bound, and of repeated keys the
    // tighter one wins.
    const struct {
        const char* text;
        std::optional<qint64> minimum;
        std::optional<qint64> maximum;
    } cases[] = {
        {"duration:30", 1'800'000, std::nullopt},
        {"duration:<15m", std::nullopt, 900'000},
        {"duration:>=1h", 3'600'000, std::nullopt},
        {"length:1h30m", 5'400'000, std::nullopt},
        {"duration:>10 duration:>20", 1'200'000, std::nullopt},
        {"duration:<1h duration:<=30m", std::nullopt, 1'800'000},
    };
    for (const auto& entry : cases) {
        const auto filters = parse(entry.text);
        EXPECT_EQ(filters.minDuration, entry.minimum) << entry.text;
        EXPECT_EQ(filters.maxDuration, entry.maximum) << entry.text;
    }
    // 1h30 fails because its last number has no unit, and the long number because it does not fit
    // into 64 bits.
    for (const char* bad : {"1h30", "h", "1x", "", "99999999999999999999h"})
        EXPECT_EQ(RecordingFilters::parseDuration(bad), std::nullopt) << bad;
    EXPECT_EQ(parse("duration:1h30").searchText, "\"duration:1h30\"*");
}

TEST(RecordingFiltersTest, FullTextExpressionsQuoteEveryWord)
{
    EXPECT_EQ(makeFTSMatchQuery("... !!! --"), "");
    // Lower-casing and quoting turn NOT and OR into plain words instead of operators, and a quote
    // inside a word is doubled.
    EXPECT_EQ(makeFTSMatchQuery("say \"hi\"\nNOT OR"), "\"say\"* \"\"\"hi\"\"\"* \"not\"* \"or\"*");
    EXPECT_EQ(makeFTSMatchQuery("Größe 42"), "\"größe\"* \"42\"*");
    EXPECT_EQ(RecordingFilters::columnFilter("speakers", {"A \"B\""}), "speakers : \"A \"\"B\"\"\"*");
}

TEST(RecordingFiltersTest, EffectiveBoundsTakeTheNarrowerOfRangeAndKeys)
{
    RecordingFilters filters;
    filters.dateRange = DateRangeFilter::last7Days;
    EXPECT_EQ(filters.effectiveAfter(kNow, kZone), day(2024, 3, 4));
    EXPECT_EQ(filters.effectiveBefore(kNow, kZone), day(2024, 3, 11));
    // The later of the two starts wins: 8 March from the key over 4 March from the seven-day
    // range.
    filters.after = day(2024, 3, 8);
    EXPECT_EQ(filters.effectiveAfter(kNow, kZone), day(2024, 3, 8));
    filters.dateRange = DateRangeFilter::thisYear;
    filters.after.reset();
    EXPECT_EQ(filters.effectiveAfter(kNow, kZone), day(2024, 1, 1));
    EXPECT_EQ(RecordingFilters{}.effectiveAfter(kNow, kZone), std::nullopt);
}

TEST(RecordingFiltersTest, ActiveWordCompletionAndFreeText)
{
    // The last value is where the active word starts: "budget " is seven characters long, so with:
    // begins at 7. The alias is reported as attendee.
    EXPECT_EQ(RecordingFilters::activeToken("budget with:ja"), (ActiveSearchToken{"attendee", "ja", 7}));
    EXPECT_EQ(RecordingFilters::activeToken("with:\"Jane D"), (ActiveSearchToken{"attendee", "Jane D", 0}));
    EXPECT_EQ(RecordingFilters::activeToken("budget\twith:ja"), std::nullopt); // tabs do not separate here
    EXPECT_EQ(RecordingFilters::activeToken("budget "), std::nullopt);
    EXPECT_EQ(RecordingFilters::activeToken("foo:bar"), std::nullopt);
    // Completion replaces the active word, quotes a value containing a space, and adds a trailing
    // space that ends the word. Text without an active key comes back unchanged.
    EXPECT_EQ(RecordingFilters::completeActiveToken("budget with:ja", "Jane Doe"), "budget attendee:\"Jane Doe\" ");
    EXPECT_EQ(RecordingFilters::completeActiveToken("on:", "7d"), "date:7d ");
    EXPECT_EQ(RecordingFilters::completeActiveToken("plain", "x"), "plain");
    // Here a key with a bad value is dropped, while parse keeps it as a search word.
    EXPECT_EQ(RecordingFilters::freeText("budget with:Jane \"q3 plan\" date:nonsense"), "budget q3 plan");
}

TEST(RecordingFiltersTest, Suggestions)
{
    EXPECT_EQ(MeetingSearchSuggestion::dateSuggestions().size(), 4);
    EXPECT_EQ(MeetingSearchSuggestion::durationSuggestions()[2].value, ">1h");
    // Counted from 10 March, the values are seven days back, the first of the month and one month
    // back; each must also parse as a date.
    const auto relative = MeetingSearchSuggestion::relativeDateSuggestions(kNow, kZone);
    ASSERT_EQ(relative.size(), 3);
    EXPECT_EQ(relative[0].value, "2024-03-03");
    EXPECT_EQ(relative[1].value, "2024-03-01");
    EXPECT_EQ(relative[2].value, "2024-02-10");
    for (const auto& suggestion : relative)
        EXPECT_TRUE(RecordingFilters::parseDateValue(suggestion.value, kNow, kZone));
}

} // namespace
} // namespace velm
