#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace velm {

/// UTC for QDateTime's constructors and factories. From Qt 6.5 on that is the
/// light UTC time zone (the Qt::TimeSpec overloads are deprecated in later
/// releases); before, Qt::UTC itself. Both make a date in UTC, so its ISO
/// text ends in "Z" on every Qt.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
inline QTimeZone utcZone()
{
    return QTimeZone(QTimeZone::UTC);
}
#else
inline Qt::TimeSpec utcZone()
{
    return Qt::UTC;
}
#endif

} // namespace velm
