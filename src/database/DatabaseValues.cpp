#include "database/DatabaseValues.h"

#include <QTimeZone>

namespace velm {

QString formatDatabaseDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> parseDatabaseDate(const SqlValue& value)
{
    if (const auto* integer = std::get_if<qint64>(&value))
        return QDateTime::fromSecsSinceEpoch(*integer, QTimeZone::utc());
    if (const auto* real = std::get_if<double>(&value))
        return QDateTime::fromMSecsSinceEpoch(qint64(*real * 1000.0), QTimeZone::utc());
    const auto text = sqlString(value);
    if (!text)
        return std::nullopt;
    // Date and time are read apart so that no local-time rule touches them.
    const qsizetype space = text->indexOf(QLatin1Char(' '));
    if (space < 0)
        return std::nullopt;
    const QDate day = QDate::fromString(text->left(space), QStringLiteral("yyyy-MM-dd"));
    const QString clock = text->mid(space + 1);
    QTime time;
    for (const auto* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        time = QTime::fromString(clock, QString::fromLatin1(format));
        if (time.isValid())
            break;
    }
    if (day.isValid() && time.isValid())
        return QDateTime(day, time, QTimeZone::utc());
    return std::nullopt;
}

SqlValue databaseDate(const QDateTime& date)
{
    return formatDatabaseDate(date);
}

SqlValue databaseUuid(const QUuid& id)
{
    return id.toRfc4122();
}

} // namespace velm
