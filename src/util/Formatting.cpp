/*
 * Turns dates, durations and lists into text for the user, with ICU for localized wording and
 * fixed forms for English. Stored date strings are first parsed as UTC and then shown in the
 * default time zone; text that is no date is returned unchanged. Some functions take a language
 * code, while the others follow Qt's default locale. Date formatters are cached per thread and set
 * to the current zone at each use, whereas number, list and relative-day formatters are made per
 * call. When ICU fails, each path falls back to a plainer text instead of reporting an error.
 */
#include "util/Formatting.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

namespace {

// Both libraries store UTF-16, so the code units are copied without conversion. The length is
// passed along because ICU's buffer need not end in a null.
QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// A missing or empty code counts as English here, but a regional one such as "en-GB" does not and
// takes the ICU path.
bool isEnglishCode(const std::optional<QString>& code)
{
    return !code || code->isEmpty() || *code == QLatin1String("en");
}

// Takes a language tag such as "pt-BR". None for a tag ICU rejects, upon which the callers use
// their English form.
std::optional<icu::Locale> localeForCode(const QString& code)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(code.toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus())
        return std::nullopt;
    return locale;
}

/// The locale the user's texts are formatted in: Qt's default locale.
icu::Locale currentLocale()
{
    return icu::Locale(QLocale().name().toLatin1().constData());
}

// Ignores the region, so British and American English are treated alike. Qt's C locale counts as
// English too.
bool currentLanguageIsEnglish()
{
    const QLocale::Language language = QLocale().language();
    return language == QLocale::English || language == QLocale::C;
}

// Picks the form by size: 999 gives "999ms", 1500 gives "1.5s", 90000 gives "1m 30s". For 3725000
// there are 3725 seconds and 1 hour; the 125 seconds left make 2 minutes, and 3725 - 62 * 60
// leaves 5, so the text is "1h 2m 5s".
QString englishDuration(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    const qint64 hours = milliseconds / 3600000;
    const qint64 minutes = (seconds - hours * 3600) / 60;
    const qint64 remainder = seconds - (milliseconds / 60000) * 60;
    if (milliseconds < 3600000 && seconds < 60) {
        if (milliseconds < 1000)
            return QStringLiteral("%1ms").arg(milliseconds);
        return QStringLiteral("%1s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
    }
    if (milliseconds < 3600000)
        return QStringLiteral("%1m %2s").arg(minutes).arg(remainder);
    return QStringLiteral("%1h %2m %3s").arg(hours).arg(minutes).arg(remainder);
}

// Same split as englishDuration(), worded by ICU. None on failure, so that formatDuration() can
// fall back. ICU calls do nothing once `status` holds an error, which is why one check at the end
// of each branch is enough.
std::optional<QString> localizedDuration(qint64 milliseconds, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    if (milliseconds < 60000) {
        using namespace icu::number;
        const auto formatter = NumberFormatter::withLocale(locale).unitWidth(UNUM_UNIT_WIDTH_SHORT);
        const FormattedNumber formatted = milliseconds >= 1000
                                              ? formatter.unit(icu::MeasureUnit::getSecond())
                                                    .precision(Precision::fixedFraction(1))
                                                    .formatDouble(double(milliseconds) / 1000.0, status)
                                              : formatter.unit(icu::MeasureUnit::getMillisecond())
                                                    .precision(Precision::integer())
                                                    .formatInt(milliseconds, status);
        const icu::UnicodeString text = formatted.toString(status);
        if (U_FAILURE(status) || text.isEmpty())
            return std::nullopt;
        return toQString(text);
    }

    const qint64 seconds = milliseconds / 1000;
    const qint64 values[] = {seconds / 3600, (seconds % 3600) / 60, seconds % 60};
    icu::MeasureUnit* (*const makers[])(UErrorCode&) = {&icu::MeasureUnit::createHour, &icu::MeasureUnit::createMinute,
                                                        &icu::MeasureUnit::createSecond};
    std::vector<icu::Measure> measures;
    for (int i = 0; i < 3; ++i) {
        // Zeros after the first unit stay: 3600000 gives 1, 0, 0 and all three are shown, while
        // 125000 drops the hours and shows 2 minutes 5 seconds.
        if (measures.empty() && values[i] == 0 && i < 2)
            continue; // leading zero units are left out
        // The Measure takes ownership of the unit that the maker allocates.
        measures.emplace_back(icu::Formattable(int64_t(values[i])), makers[i](status), status);
    }
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_SHORT, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    if (U_FAILURE(status) || text.isEmpty())
        return std::nullopt;
    return toQString(text);
}

/// The date formatters made so far on this thread. Making one loads the
/// locale's data and cost more than a tenth of a millisecond: a history page
/// of a hundred rows paid that three times per row. ICU formatters are not
/// shared between threads; each entry is remade when the locale changes.
class ThreadDateFormats {
public:
    /// The formatter `key` names for the current locale, made by `make`
    /// when missing (null when it cannot be made), set to the default zone.
    template <typename Make> static icu::DateFormat* find(const QString& key, Make make)
    {
        // One list per thread and per type of `make`, because a template's static variables belong
        // to each instantiation: formatPattern() and formatStyle() keep separate lists. Entries
        // are not removed, so returning to an earlier locale finds its formatter again.
        thread_local std::vector<Entry> entries;
        const QString localeName = QLocale().name();
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.key == key && entry.localeName == localeName;
        });
        if (found == entries.end()) {
            std::unique_ptr<icu::DateFormat> made = make(currentLocale());
            // A failure is not stored; the next call tries again.
            if (!made)
                return nullptr;
            entries.push_back({key, localeName, std::move(made)});
            found = entries.end() - 1;
        }
        // The default zone can change after a formatter was made.
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        if (zone && found->format->getTimeZone() != *zone)
            found->format->setTimeZone(*zone);
        // The pointer stays valid when the list grows, since the entry holds the formatter through
        // a unique_ptr. It must stay on this thread.
        return found->format.get();
    }

private:
    // A formatter and what it was made for. Both strings must match, so a change of Qt's default
    // locale leads to a new entry even for the English patterns.
    struct Entry {
        QString key;
        QString localeName;
        std::unique_ptr<icu::DateFormat> format;
    };
};

/// Formats with an exact pattern, or with the locale's best pattern for a
/// skeleton when `isSkeleton`. The exact patterns are English ones ("MMM d,
/// yyyy 'at' h:mm a"): their month and day names are English too, never the
/// current locale's in an English sentence.
QString formatPattern(const QDateTime& date, const QString& pattern, bool isSkeleton)
{
    // The prefix keeps a pattern and a skeleton with the same letters apart, as they need
    // different formatters.
    const QString key = (isSkeleton ? QStringLiteral("skeleton:") : QStringLiteral("pattern:")) + pattern;
    icu::DateFormat* format = ThreadDateFormats::find(key, [&](const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString resolved = toUnicode(pattern);
        if (isSkeleton) {
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(locale, status));
            // On failure the generator may be null, so it must not be touched before this check.
            if (U_SUCCESS(status))
                resolved = generator->getBestPattern(resolved, status);
        }
        auto made =
            std::make_unique<icu::SimpleDateFormat>(resolved, isSkeleton ? locale : icu::Locale::getUS(), status);
        return U_SUCCESS(status) ? std::unique_ptr<icu::DateFormat>(std::move(made)) : nullptr;
    });
    if (!format)
        return date.toString(Qt::ISODate);
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch, so the zone of `date` itself has no influence:
    // the text shows the zone that find() has set.
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

// Formats with the locale's own styles; kNone leaves out that half, as relativeDayLabel() does
// with the time. Falls back to the ISO form when ICU has no formatter.
QString formatStyle(const QDateTime& date, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle)
{
    const QString key = QStringLiteral("style:%1:%2").arg(int(dateStyle)).arg(int(timeStyle));
    icu::DateFormat* format = ThreadDateFormats::find(key, [&](const icu::Locale& locale) {
        return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, locale));
    });
    if (!format)
        return date.toString(Qt::ISODate);
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

/// "yyyy-MM-ddTHH:mm:ss" read by hand: Qt's format parser took most of a
/// history page's conversion time. Null for any other shape.
std::optional<QDateTime> parseCanonicalDate(const QString& text)
{
    // The length is tested first, which keeps the fixed positions below in range.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    // Reads a run of digits, or gives -1 at the first other character. At most four digits are
    // read, so the value cannot overflow.
    const auto number = [&text](qsizetype at, qsizetype length) {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Right shape but impossible value, such as "2024-02-30T10:00:00": an invalid date instead of
    // none, so the caller does not try the slow parser as well.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

QString formatDate(const QDateTime& date, const QString& skeleton, const QString& format,
                   const std::optional<QString>& languageCode)
{
    // Unlike in isEnglishCode(), a missing code does not mean English here. Any code other than
    // "en" merely selects the skeleton; the language then comes from Qt's default locale, not from
    // the code.
    const bool fixed = languageCode && *languageCode == QLatin1String("en");
    return fixed ? formatPattern(date, format, false) : formatPattern(date, skeleton, true);
}

// Clock style with the fraction cut off: 65.9 gives "1:05" and 3725 gives "1:02:05". The leading
// unit is not padded. Negative input gives "0:00".
QString formatMeetingDuration(double seconds)
{
    // Truncating a value beyond qint64 is undefined: such values, like NaN,
    // count as nothing.
    if (!(seconds > 0) || !(seconds < 9.2e18))
        seconds = 0;
    const auto whole = static_cast<qint64>(seconds);
    const QChar zero(u'0');
    if (whole < 3600)
        return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg((whole % 3600) / 60, 2, 10, zero)
        .arg(whole % 60, 2, 10, zero);
}

// An unknown language or an ICU failure ends in the English form, so there is a text in every
// case.
QString formatDuration(qint64 milliseconds, const std::optional<QString>& languageCode)
{
    if (!isEnglishCode(languageCode)) {
        if (const auto locale = localeForCode(*languageCode)) {
            if (auto text = localizedDuration(milliseconds, *locale))
                return *text;
        }
    }
    return englishDuration(milliseconds);
}

QDateTime parseMetadataDate(const QString& dateText)
{
    if (std::optional<QDateTime> canonical = parseCanonicalDate(dateText))
        return *canonical;
    QDateTime date = QDateTime::fromString(dateText, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    // Keeps the clock reading and relabels it as UTC; converting from local time would shift the
    // hour.
    if (date.isValid())
        date.setTimeZone(QTimeZone::utc());
    // Invalid when the text could not be parsed; callers must check isValid().
    return date;
}

QString formatDateTime(const QString& dateText)
{
    const QDateTime date = parseMetadataDate(dateText);
    return date.isValid() ? formatStyle(date, icu::DateFormat::kMedium, icu::DateFormat::kShort) : dateText;
}

// With 5 March, English gives "5 March" whatever the region, while other languages get their own
// order and punctuation, such as "5. März" in German.
QString formatDayMonth(const QString& dateText)
{
    const QDateTime date = parseMetadataDate(dateText);
    if (!date.isValid())
        return dateText;
    return currentLanguageIsEnglish() ? formatPattern(date, QStringLiteral("d MMMM"), false)
                                      : formatPattern(date, QStringLiteral("dMMMM"), true);
}

QString reformatDateString(const QString& dateText)
{
    const QDateTime date = parseMetadataDate(dateText);
    if (!date.isValid())
        return dateText;
    // Yields the time of day alone. The "j" in the skeleton asks for the hour cycle the locale
    // prefers, so 14:07 reads "2:07 PM" in English and "14:07" in German.
    const QString text = currentLanguageIsEnglish() ? formatPattern(date, QStringLiteral("h:mm a"), false)
                                                    : formatPattern(date, QStringLiteral("jmm"), true);
    // Turns the day-period marker into "pm".
    return text.toLower();
}

QString relativeDayLabel(const QDateTime& date, const QDateTime& now)
{
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    // Positive for the past. From 10 March 23:50 to 12 March 00:10 is little more than 24 hours
    // but counts as 2.
    const qint64 daysAgo = day.daysTo(today);
    // A day after today comes from a clock that was set back since (or a
    // copy from a machine ahead of this one): what happened cannot be
    // "Tomorrow", so it is named by its date.
    if (daysAgo >= 0 && (daysAgo <= 1 || day.year() == today.year())) {
        // Reached for today, for yesterday even across New Year, and for earlier days of the
        // current year. An older date goes to the dated form below.
        UErrorCode status = U_ZERO_ERROR;
        icu::RelativeDateTimeFormatter formatter(currentLocale(), nullptr, UDAT_STYLE_LONG,
                                                 UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
        icu::UnicodeString text;
        // Calendar days, so a late date two days back never reads as yesterday.
        formatter.format(double(-daysAgo), UDAT_REL_UNIT_DAY, text, status);
        // On failure control falls through to the dated form.
        if (U_SUCCESS(status) && !text.isEmpty())
            return toQString(text);
    }
    return formatStyle(date, icu::DateFormat::kMedium, icu::DateFormat::kNone);
}

QString formatList(const QStringList& items, const std::optional<QString>& languageCode)
{
    // Made first because it serves both as the English result, which has no "and", and as the
    // fallback for each ICU failure below.
    const QString joined = items.join(QStringLiteral(", "));
    if (isEnglishCode(languageCode))
        return joined;
    const auto locale = localeForCode(*languageCode);
    if (!locale)
        return joined;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(*locale, status));
    if (U_FAILURE(status) || !formatter)
        return joined;
    std::vector<icu::UnicodeString> unicodeItems;
    unicodeItems.reserve(size_t(items.size()));
    for (const QString& item : items)
        unicodeItems.push_back(toUnicode(item));
    icu::UnicodeString text;
    formatter->format(unicodeItems.data(), int32_t(unicodeItems.size()), text, status);
    // An empty text is right for an empty list; for a list with items it counts as a failure.
    return U_FAILURE(status) || (text.isEmpty() && !items.isEmpty()) ? joined : toQString(text);
}

} // namespace velm
