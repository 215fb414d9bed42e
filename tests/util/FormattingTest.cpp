/*
 * Checks how durations, dates, relative days and lists are written in several languages. The
 * results depend on two process-wide settings, ICU's default time zone and Qt's default locale, so
 * the fixture sets both to known values and resets them after each test. Tests change them on the
 * way to show that later calls follow. Many expected strings come from locale data, including its
 * special spaces, so newer data can change them without a change in the code.
 */
#include "util/Formatting.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <memory>

// Readable QString values in failure messages.
static void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

using namespace velm;

namespace {

/// Fixes the locale and the formatting time zone for one test.
class FormattingTest : public ::testing::Test {
protected:
    // createDefault returns a copy that the caller owns, so the saved zone stays valid when the
    // default is replaced in the body.
    FormattingTest() : m_savedZone(icu::TimeZone::createDefault())
    {
        // adoptDefault takes ownership of the new zone, so it must not be deleted here.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
        useLocale("en_US");
    }
    ~FormattingTest() override
    {
        // setDefault copies the zone, and the unique_ptr frees the original afterwards. Using
        // adoptDefault with the same pointer would free it twice.
        icu::TimeZone::setDefault(*m_savedZone);
        // Goes back to the system's locale, not to a default that may have been set before the
        // test.
        QLocale::setDefault(QLocale::system());
    }
    static void useLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }

private:
    std::unique_ptr<icu::TimeZone> m_savedZone;
};

QString text(const char16_t* utf16)
{
    return QString::fromUtf16(utf16);
}

TEST_F(FormattingTest, EnglishDurations)
{
    // The unit is chosen before rounding: 59950 ms is under a minute, so it is shown in seconds
    // and rounds to 60.0s. From a minute on, the rest is cut to whole seconds, so 3599999 gives
    // 59m 59s. Hours don't turn into days: 90061000 is 25 hours, one minute and one second.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0ms"},         {999, "999ms"},          {1000, "1.0s"},           {1049, "1.0s"},
        {59950, "60.0s"},   {60000, "1m 0s"},        {61000, "1m 1s"},         {3599999, "59m 59s"},
        {3600000, "1h 0m 0s"}, {3661000, "1h 1m 1s"}, {90061000, "25h 1m 1s"},
    };
    for (const auto& [milliseconds, expected] : cases) {
        EXPECT_EQ(formatDuration(milliseconds), QString::fromLatin1(expected)) << milliseconds;
        EXPECT_EQ(formatDuration(milliseconds, QStringLiteral("en")), QString::fromLatin1(expected)) << milliseconds;
    }
}

TEST_F(FormattingTest, LocalisedDurationsUseShortUnits)
{
    // German has a decimal comma and its own joining words. A zero between two units is kept:
    // 3605000 ms is 1 hour, 0 minutes and 5 seconds.
    const std::pair<qint64, QString> cases[] = {
        {500, text(u"500 ms")},
        {1500, text(u"1,5 Sek.")},
        {61000, text(u"1 Min., 1 Sek.")},
        {3661000, text(u"1 Std., 1 Min. und 1 Sek.")},
        {3605000, text(u"1 Std., 0 Min. und 5 Sek.")},
    };
    for (const auto& [milliseconds, expected] : cases)
        EXPECT_EQ(formatDuration(milliseconds, QStringLiteral("de")), expected) << milliseconds;
    // The spaces before the units are a no-break space and a narrow no-break space. They look like
    // ordinary ones but would not compare equal to them.
    EXPECT_EQ(formatDuration(61000, QStringLiteral("fr")), text(u"1\u00A0min et 1\u202Fs"));
}

TEST_F(FormattingTest, MetadataDatesAreReformattedOrReturnedUnchanged)
{
    // The stored form has no zone and is read as UTC. The fixture's zone is UTC too, so the hour
    // stays the same here.
    const QString stored = QStringLiteral("2024-03-05T15:05:00");
    // The space before PM is the narrow U+202F, while reformatDateString below gives an ordinary
    // space and a lower-case pm.
    EXPECT_EQ(formatDateTime(stored), text(u"Mar 5, 2024, 3:05\u202FPM"));
    EXPECT_EQ(formatDayMonth(stored), QStringLiteral("5 March"));
    EXPECT_EQ(reformatDateString(stored), QStringLiteral("3:05 pm"));

    useLocale("de_DE");
    EXPECT_EQ(formatDayMonth(stored), text(u"5. März"));
    EXPECT_EQ(reformatDateString(stored), QStringLiteral("15:05"));
    EXPECT_EQ(formatDateTime(stored), QStringLiteral("05.03.2024, 15:05"));

    // Each of these departs from the stored form by a space for the T, a zone letter, a fraction,
    // or in full. Such text is handed back as it came, so the user still sees something.
    for (const QString& other : {QStringLiteral("2024-03-05 15:05:00"), QStringLiteral("2024-03-05T15:05:00Z"),
                                 QStringLiteral("2024-03-05T15:05:00.123"), QStringLiteral("yesterday"), QString()}) {
        EXPECT_EQ(formatDateTime(other), other);
        EXPECT_EQ(formatDayMonth(other), other);
        EXPECT_EQ(reformatDateString(other), other);
    }
}

TEST_F(FormattingTest, MetadataDatesParseAsUtcAndImpossibleOnesAreInvalid)
{
    EXPECT_EQ(parseMetadataDate(QStringLiteral("2024-03-05T15:05:09")),
              QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9), QTimeZone::utc()));
    // Comparing two QDateTime values compares the instants only, so the zone needs a check of its
    // own.
    EXPECT_EQ(parseMetadataDate(QStringLiteral("2024-03-05T15:05:09")).timeZone(), QTimeZone::utc());
    EXPECT_EQ(parseMetadataDate(QStringLiteral("2024-02-29T23:59:59")),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc()));
    // Fields are checked for range and form: 2023 has no 29 February, and hour 24 and minute 60
    // are refused. The year "+024" would pass an ordinary integer conversion, so each place must
    // hold a digit.
    for (const char* impossible : {"2023-02-29T10:00:00", "2024-13-01T10:00:00", "2024-03-05T24:00:00",
                                   "2024-03-05T15:60:00", "2024-03-05T15:05:0x", "2024-03-05X15:05:00",
                                   "+024-03-05T15:05:00", ""})
        EXPECT_FALSE(parseMetadataDate(QString::fromLatin1(impossible)).isValid()) << impossible;
}

TEST_F(FormattingTest, FormattersFollowTheDefaultZoneAndTheLocaleAsTheyChange)
{
    // Formatters are kept between calls; a later zone or locale still counts.
    const QString stored = QStringLiteral("2024-03-05T15:05:00");
    // These first calls fill the kept formatters, so the calls after each change would show a
    // stale one.
    EXPECT_EQ(reformatDateString(stored), QStringLiteral("3:05 pm"));
    EXPECT_EQ(formatDateTime(stored), text(u"Mar 5, 2024, 3:05\u202FPM"));
    // Berlin is one hour ahead of UTC in early March, so 15:05 becomes 16:05.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    EXPECT_EQ(reformatDateString(stored), QStringLiteral("4:05 pm"));
    EXPECT_EQ(formatDateTime(stored), text(u"Mar 5, 2024, 4:05\u202FPM"));
    useLocale("de_DE");
    EXPECT_EQ(reformatDateString(stored), QStringLiteral("16:05"));
    // Only the zone changes back, so the German 24-hour form has to stay.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    EXPECT_EQ(reformatDateString(stored), QStringLiteral("15:05"));
}

TEST_F(FormattingTest, FixedFormatOnlyForEnglishOtherwiseTheLocalesPatternForTheSkeleton)
{
    const QDateTime date(QDate(2024, 3, 5), QTime(15, 5), QTimeZone::utc());
    // The j stands for the hour in the form the locale prefers, which is why German shows 15:05
    // without an AM or PM mark.
    const QString skeleton = QStringLiteral("MMMdyyyyjmm");
    const QString format = QStringLiteral("MMM d, yyyy 'at' h:mm a");
    EXPECT_EQ(formatDate(date, skeleton, format, QStringLiteral("en")), QStringLiteral("Mar 5, 2024 at 3:05 PM"));

    useLocale("de_DE");
    // No language, German and British English all lead to the pattern of the German desktop. The
    // fixed format is used for plain "en", not for each kind of English.
    for (const std::optional<QString>& other :
         {std::optional<QString>(), std::optional(QStringLiteral("de")), std::optional(QStringLiteral("en-GB"))})
        EXPECT_EQ(formatDate(date, skeleton, format, other), text(u"5. M\u00e4rz 2024, 15:05"));
    // English asked for on a German desktop: the English sentence names the
    // month in English, not "M\u00e4r 5, 2024 at 3:05 PM".
    EXPECT_EQ(formatDate(date, skeleton, format, QStringLiteral("en")), QStringLiteral("Mar 5, 2024 at 3:05 PM"));
}

TEST_F(FormattingTest, RelativeDayLabelsCountCalendarDays)
{
    // Days are counted and named in the machine's zone, as in the program,
    // whose formatters keep ICU's zone, the machine's.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    // Builds times in the machine's local zone, which is why ICU is set to that zone above; with
    // UTC a time near midnight could fall on another day.
    const auto at = [](int year, int month, int day, int hour, int minute = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    };
    const QDateTime now = at(2024, 6, 15, 10);
    struct Case {
        QDateTime date;
        QDateTime now;
        const char* english;
        QString german;
    };
    // Elapsed hours don't matter: from 23:30 on the 13th to 0:30 on the 15th are 25 hours but two
    // calendar days. A date only 15 minutes ahead, past midnight, is already written out as a
    // date.
    const Case cases[] = {
        {at(2024, 6, 15, 0, 5), now, "Today", QStringLiteral("Heute")},
        {at(2024, 6, 14, 23), now, "Yesterday", QStringLiteral("Gestern")},
        {at(2024, 6, 12, 12), now, "3 days ago", QStringLiteral("Vor 3 Tagen")},
        // Under 48 hours but two calendar days back.
        {at(2024, 6, 13, 23, 30), at(2024, 6, 15, 0, 30), "2 days ago", QStringLiteral("Vorgestern")},
        {at(2023, 12, 31, 22), at(2024, 1, 1, 9), "Yesterday", QStringLiteral("Gestern")},
        {at(2023, 5, 1, 12), now, "May 1, 2023", QStringLiteral("01.05.2023")},
        // Stored after the clock's today (the clock was set back since): the date, not "Tomorrow".
        {at(2024, 6, 16, 0, 10), at(2024, 6, 15, 23, 55), "Jun 16, 2024", QStringLiteral("16.06.2024")},
        {at(2024, 6, 20, 9), now, "Jun 20, 2024", QStringLiteral("20.06.2024")},
        {at(2025, 1, 1, 0, 5), at(2024, 12, 31, 23, 50), "Jan 1, 2025", QStringLiteral("01.01.2025")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relativeDayLabel(c.date, c.now), QString::fromLatin1(c.english)) << c.english;
    useLocale("de_DE");
    // The same rows run again after the locale change. German has a word of its own for two days
    // ago, where English counts.
    for (const Case& c : cases)
        EXPECT_EQ(relativeDayLabel(c.date, c.now), c.german) << c.english;
}

TEST_F(FormattingTest, ListsUseTheLanguagesConjunction)
{
    const QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Without a language the list has plain commas, as it does for English, and no "and" before
    // the last item.
    EXPECT_EQ(formatList(items), QStringLiteral("a, b, c"));
    EXPECT_EQ(formatList(items, QStringLiteral("en")), QStringLiteral("a, b, c"));
    EXPECT_EQ(formatList(items, QStringLiteral("de")), QStringLiteral("a, b und c"));
    EXPECT_EQ(formatList(items, QStringLiteral("fr")), QStringLiteral("a, b et c"));
    // One item has nothing to join and comes back alone; an empty list gives an empty string.
    EXPECT_EQ(formatList({QStringLiteral("x")}, QStringLiteral("de")), QStringLiteral("x"));
    EXPECT_EQ(formatList({}, QStringLiteral("de")), QString());
}

} // namespace
