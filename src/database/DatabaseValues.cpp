/*
 * Converts dates and ids between Qt types and the values stored in SQLite. Dates are written as
 * UTC text with milliseconds, and that fixed width makes text order equal time order. Reading is
 * more lenient: it also takes numbers and shorter text, and gives nullopt for what it cannot read.
 */
#include "database/DatabaseValues.h"

#include <QTimeZone>

namespace velm {

QString formatDatabaseDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> parseDatabaseDate(const SqlValue& value)
{
    // Numbers count seconds since 1970 in UTC; a real keeps its fraction, so 1700000000.5 becomes
    // 1700000000500 milliseconds.
    if (const auto* integer = std::get_if<qint64>(&value))
        return QDateTime::fromSecsSinceEpoch(*integer, QTimeZone::utc());
    if (const auto* real = std::get_if<double>(&value))
        return QDateTime::fromMSecsSinceEpoch(qint64(*real * 1000.0), QTimeZone::utc());
    const auto text = sqlString(value);
    if (!text)
        return std::nullopt;
    // "yyyy-MM-dd HH:mm[:ss[.SSS]]", read digit by digit: rows are decoded
    // by the page, and a format parser costs more than the rest of a row.
    const QString& t = *text;
    auto digits = [&t](qsizetype at, int count) -> int {
        // Returning -1 marks missing or non-digit characters, since a parsed field is never
        // negative.
        if (at + count > t.size())
            return -1;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = t[at + i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    auto at = [&t](qsizetype index, char16_t c) { return index < t.size() && t[index].unicode() == c; };
    if (!(at(4, u'-') && at(7, u'-') && at(10, u' ') && at(13, u':')))
        return std::nullopt;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2);
    int second = 0;
    int millisecond = 0;
    qsizetype length = 16;
    if (at(16, u':')) {
        second = digits(17, 2);
        length = 19;
        if (at(19, u'.')) {
            millisecond = digits(20, 3);
            length = 23;
        }
    }
    // The length must fit exactly, so trailing text such as a zone suffix is refused.
    if (t.size() != length || year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 ||
        millisecond < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    // Digits alone do not make a date: 2024-02-30 gets this far and is refused here.
    if (date.isValid() && time.isValid())
        return QDateTime(date, time, QTimeZone::utc());
    return std::nullopt;
}

SqlValue databaseDate(const QDateTime& date)
{
    return formatDatabaseDate(date);
}

SqlValue databaseUuid(const QUuid& id)
{
    // Stored as the 16 raw bytes, not as text, so a comparison with the text form finds nothing.
    return id.toRfc4122();
}

} // namespace velm
