#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

namespace velm {

/// The stored-file form of a JSON value: two-space indentation, "key" : value,
/// keys sorted by code point, forward slashes escaped as "\/", non-ASCII text
/// as UTF-8, no trailing newline. Throws a DomainError for a number that is
/// not finite (JSON has no form for it). Any thread.
QByteArray prettyJSONData(const QJsonValue& value);

/// The one writer of every stored entity file: encodes with prettyJSONData and
/// writes atomically (temporary file in the same folder, then a rename).
/// Throws the encoding or writing error; a failed write leaves the previous
/// file intact. Any thread.
void writePrettyJSON(const QJsonValue& value, const QString& path);
void writePrettyJSON(const QJsonDocument& document, const QString& path);

/// Stored dates are seconds since 2001-01-01 00:00:00 UTC.
double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

} // namespace velm
