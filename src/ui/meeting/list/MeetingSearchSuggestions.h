#pragma once

#include "database/RecordingFilters.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace velm {

/// The completions the meetings search offers for the key:value word being
/// typed at the end of its text: date ranges for "date", days for "after"
/// and "before", lengths for "duration"; narrowed to those whose label or
/// value holds the typed value (any letter case), none once the only one
/// left is the value typed, at most `kLimit`. Any thread.
namespace MeetingSearchSuggestions {

inline constexpr qsizetype kLimit = 8;

QList<MeetingSearchSuggestion> forText(const QString& searchText, const QDateTime& now,
                                       const QTimeZone& zone = QTimeZone::systemTimeZone());

/// The text with its last word completed to key ":" value and a space.
QString applying(const QString& searchText, const MeetingSearchSuggestion& suggestion);

} // namespace MeetingSearchSuggestions

} // namespace velm
