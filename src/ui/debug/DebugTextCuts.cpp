#include "ui/debug/DebugTextCuts.h"

#include "util/Graphemes.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <limits>
#include <memory>

namespace velm::debugtext {

qsizetype characterCount(const QString& text)
{
    return graphemeBoundaries(text).size() - 1;
}

QString firstCharacters(const QString& text, qsizetype count)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    if (boundaries.size() - 1 <= count)
        return text;
    return text.left(boundaries[count]);
}

QString lastCharacters(const QString& text, qsizetype count)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    const qsizetype total = boundaries.size() - 1;
    if (total <= count)
        return text;
    return text.mid(boundaries[total - count]);
}

QString selectionShown(const QString& text)
{
    return firstCharacters(text, kSelectionShown);
}

QString valueShown(const QString& text)
{
    if (characterCount(text) <= kValueShown)
        return text;
    return firstCharacters(text, kValueShown) + QStringLiteral("...");
}

QString contentShown(const QString& text)
{
    if (characterCount(text) <= kContentShown)
        return text;
    return QStringLiteral("...") + lastCharacters(text, kContentShown);
}

bool contentIsOversized(const QString& text)
{
    return characterCount(text) > kContentWarning;
}

namespace {

QString truncated(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15)
        return QStringLiteral("?");
    return QString::number(qint64(std::trunc(value)));
}

} // namespace

QString frameBadge(const QRectF& frame)
{
    return QStringLiteral("x=%1, y=%2, w=%3, h=%4")
        .arg(truncated(frame.x()), truncated(frame.y()), truncated(frame.width()), truncated(frame.height()));
}

QString rangeBadge(qint64 location, qint64 length)
{
    return QStringLiteral("@%1\u00B1%2").arg(location).arg(length);
}

QString timeOfDay(const QDateTime& time, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("jms"), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    icu::UnicodeString text;
    format.format(UDate(time.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace velm::debugtext
