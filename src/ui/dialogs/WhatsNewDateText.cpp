#include "ui/dialogs/WhatsNewDateText.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucal.h>

#include <memory>

namespace velm::WhatsNewDateText {

QString format(const QDateTime& date, const QString& languageCode)
{
    // ICU reads the C and POSIX locales as English too: the same text, without
    // loading its calendar and locale data at launch.
    if (languageCode == QLatin1String("en") || languageCode == QLatin1String("c") ||
        languageCode == QLatin1String("posix") || languageCode.isEmpty())
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(date.date(), QStringLiteral("MMMM d, yyyy"));
    const icu::Locale locale(languageCode.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return QLocale(languageCode).toString(date.date(), QLocale::LongFormat);
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMMdyyyy"), status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status))
        return QLocale(languageCode).toString(date.date(), QLocale::LongFormat);
    // The calendar day as the date holds it, at noon UTC, read in UTC.
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    const QDateTime noon(date.date(), QTime(12, 0), QTimeZone::utc());
    icu::UnicodeString text;
    formatter.format(UDate(noon.toMSecsSinceEpoch()), text);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

QString preferredLanguageCode()
{
    const QStringList languages = QLocale().uiLanguages();
    if (languages.isEmpty())
        return QString();
    return languages.first().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

} // namespace velm::WhatsNewDateText
