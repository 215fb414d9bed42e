/*
 * Wraps ICU formatting for one locale, which the constructor settles and nothing changes
 * afterwards. The date and time methods that name a skeleton go through formatSkeleton, which
 * builds a formatter on first use and keeps it in m_formats, while the medium date, the weekday
 * data and the name list create their ICU objects on each call. ICU reports errors through status
 * codes, so a failure ends in an empty string or a plain default rather than an exception.
 */
#include "ui/tour/scenes/MockCalendarDates.h"

#include <QLocale>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <vector>

namespace velm {

namespace {

QString fromIcu(const icu::UnicodeString& text)
{
    // The length is passed because ICU's buffer need not end in a null character.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text)
{
    // This constructor copies the characters, so the result may outlive `text`.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

/// ICU answers for any name, falling back to its root data without a word;
/// a language it has no data for is taken as unknown.
bool icuKnowsLanguage(const icu::Locale& locale)
{
    if (locale.isBogus() || !*locale.getLanguage())
        return false;
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        // Just the language part is compared, so a known language passes with whatever region
        // follows it.
        if (qstrcmp(available[i].getLanguage(), locale.getLanguage()) == 0)
            return true;
    }
    return false;
}

UDate udate(const QDateTime& date)
{
    // A UDate is a bare instant: the zone of `date` is lost here, and the formatters show it in
    // ICU's default time zone.
    return UDate(date.toMSecsSinceEpoch());
}

} // namespace

MockCalendarDates::MockCalendarDates(const QString& localeName)
{
    const QString name = localeName.isEmpty() ? QLocale().name() : localeName;
    QByteArray icuName = name.toUtf8();
    // Turns "de-DE" into "de_DE", so both spellings reach ICU in the same form.
    icuName.replace('-', '_');
    auto locale = std::make_unique<icu::Locale>(icu::Locale::createCanonical(icuName.constData()));
    if (!icuKnowsLanguage(*locale))
        locale = std::make_unique<icu::Locale>("en", "US");
    m_locale = std::move(locale);
}

// Defined here because the header only forward-declares the ICU classes, and the unique_ptr
// members need the complete types to delete them.
MockCalendarDates::~MockCalendarDates() = default;

QString MockCalendarDates::localeName() const
{
    return QString::fromLatin1(m_locale->getName());
}

bool MockCalendarDates::isRightToLeft() const
{
    return m_locale->isRightToLeft();
}

QString MockCalendarDates::formatSkeleton(const char* skeleton, const QDateTime& date) const
{
    auto found = m_formats.find(skeleton);
    if (found == m_formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(*m_locale, status));
        std::unique_ptr<icu::SimpleDateFormat> formatter;
        if (U_SUCCESS(status) && generator) {
            // A failed status carries on into the formatter's constructor, so the single check
            // after it covers both steps.
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
            formatter = std::make_unique<icu::SimpleDateFormat>(pattern, *m_locale, status);
            if (U_FAILURE(status))
                formatter.reset();
        }
        // A null formatter is stored too, so a skeleton that failed once returns an empty string
        // from then on without being tried again.
        found = m_formats.emplace(skeleton, std::move(formatter)).first;
    }
    if (!found->second)
        return {};
    icu::UnicodeString text;
    found->second->format(udate(date), text);
    return fromIcu(text);
}

QString MockCalendarDates::monthAndDay(const QDateTime& date) const
{
    return formatSkeleton("MMMMd", date);
}

QString MockCalendarDates::year(const QDateTime& date) const
{
    return formatSkeleton("y", date);
}

QString MockCalendarDates::weekday(const QDateTime& date) const
{
    return formatSkeleton("EEEE", date);
}

QString MockCalendarDates::weekdayMonthAndDay(const QDateTime& date) const
{
    return formatSkeleton("EEEEMMMd", date);
}

QString MockCalendarDates::hour(const QDateTime& date) const
{
    // "j" is valid in a skeleton but not in a finished pattern, so it has to go through the
    // pattern generator.
    return formatSkeleton("j", date);
}

QString MockCalendarDates::shortTime(const QDateTime& date) const
{
    return formatSkeleton("jm", date);
}

QString MockCalendarDates::dayNumber(const QDateTime& date) const
{
    return formatSkeleton("d", date);
}

QString MockCalendarDates::abbreviatedDate(const QDateTime& date) const
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, *m_locale));
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(udate(date), text);
    return fromIcu(text);
}

int MockCalendarDates::firstWeekday() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(*m_locale, status));
    if (U_FAILURE(status) || !calendar)
        return 7;
    // ICU counts from Sunday = 1; QDate from Monday = 1.
    const int icuDay = int(calendar->getFirstDayOfWeek(status));
    // Monday goes from 2 to 1 and Saturday from 7 to 6, while Sunday goes from 1 to 7.
    return icuDay == UCAL_SUNDAY ? 7 : icuDay - 1;
}

QStringList MockCalendarDates::narrowWeekdays() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(*m_locale, status);
    int32_t count = 0;
    // The array belongs to `symbols`, which must stay alive while it is read.
    const icu::UnicodeString* days =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    QStringList mondayFirst;
    // ICU's array is indexed by its day numbers, Sunday = 1.
    for (int day = 1; day <= 7; ++day) {
        const int icuIndex = day == 7 ? UCAL_SUNDAY : day + 1;
        // A missing symbol becomes an empty string, so the list keeps seven entries and the
        // rotation below stays in range.
        mondayFirst << (U_SUCCESS(status) && icuIndex < count ? fromIcu(days[icuIndex]) : QString());
    }
    QStringList rotated;
    const int first = firstWeekday();
    // With Sunday first, `first` is 7 and the indexes run 6, 0, 1 up to 5.
    for (int i = 0; i < 7; ++i)
        rotated << mondayFirst.at((first - 1 + i) % 7);
    return rotated;
}

QString MockCalendarDates::narrowList(const QStringList& names) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(*m_locale, ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_NARROW, status));
    if (U_FAILURE(status) || !formatter)
        return names.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> items;
    items.reserve(size_t(names.size()));
    for (const QString& name : names)
        items.push_back(toIcu(name));
    icu::UnicodeString text;
    formatter->format(items.data(), int32_t(items.size()), text, status);
    // A failed format falls back to the same comma-joined list as a missing formatter.
    return U_SUCCESS(status) ? fromIcu(text) : names.join(QStringLiteral(", "));
}

} // namespace velm
