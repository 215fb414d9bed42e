#pragma once

#include "database/SqliteConnection.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace velm {

/// Stored date form: "yyyy-MM-dd HH:mm:ss.SSS" in UTC, so that comparing the
/// texts orders the dates.
QString formatDatabaseDate(const QDateTime& date);
/// Reads the stored date form (also without milliseconds, and a number as
/// seconds since 1970); none when unreadable.
std::optional<QDateTime> parseDatabaseDate(const SqlValue& value);
SqlValue databaseDate(const QDateTime& date);

/// An identifier is stored as its 16 bytes, in order.
SqlValue databaseUuid(const QUuid& id);

} // namespace velm
