#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// A recording duration. English (no code, or "en"): "999ms", "1.0s",
/// "1m 1s", "1h 1m 1s". Other languages: under a minute the seconds (one
/// fraction digit) or milliseconds with the language's short unit; from a
/// minute on hours, minutes and seconds with short units, leading zero units
/// left out. Any thread.
QString formatDuration(qint64 milliseconds, const std::optional<QString>& languageCode = std::nullopt);

/// A meeting time: m:ss below an hour, else h:mm:ss, the seconds truncated;
/// negative and non-finite values give 0:00. Any thread.
QString formatMeetingDuration(double seconds);

/// Reformat a stored metadata date ("yyyy-MM-ddTHH:mm:ss", UTC); text in any
/// other form comes back unchanged. In the current locale and time zone:
/// formatDateTime medium date and short time, formatDayMonth day and month
/// name ("5 March" in English), reformatDateString the time in lower case
/// ("3:05 pm" in English). Any thread.
QString formatDateTime(const QString& dateText);
QString formatDayMonth(const QString& dateText);
QString reformatDateString(const QString& dateText);

/// A date in the current locale and time zone: with the fixed `format` when
/// `languageCode` is exactly "en", else with the locale's best pattern for
/// `skeleton` ("MMMM d, yyyy" with "MMMMdyyyy"). Any thread.
QString formatDate(const QDateTime& date, const QString& skeleton, const QString& format,
                   const std::optional<QString>& languageCode);

/// The parser of stored metadata dates; invalid when the text has another form.
QDateTime parseMetadataDate(const QString& dateText);

/// A date heading: "Today", "Yesterday", "3 days ago" within the current
/// year (counted in calendar days), else the medium date, in the current
/// locale and time zone; a day after `now`'s is named by its date, never
/// "Tomorrow". Any thread.
QString relativeDayLabel(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

/// Items joined with ", " for English (no code, or "en"); the language's
/// list pattern ("a, b und c") otherwise. Any thread.
QString formatList(const QStringList& items, const std::optional<QString>& languageCode = std::nullopt);

} // namespace velm
