#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>
#include <vector>

namespace velm {

/// The coarse date range chosen in the meetings list.
enum class DateRangeFilter { anyTime, today, last7Days, last30Days, thisYear };

/// A half-open range of instants: start included, end excluded.
using DateRange = std::pair<QDateTime, QDateTime>;

/// The start and end of a coarse range for `now` in `zone`; none for anyTime.
std::optional<DateRange> dateRangeOf(DateRangeFilter filter, const QDateTime& now, const QTimeZone& zone);

/// The key:value word being typed at the end of a search text.
struct ActiveSearchToken {
    QString key;
    QString partialValue;
    qsizetype start = 0; ///< UTF-16 position where the word begins.
    bool operator==(const ActiveSearchToken&) const = default;
};

/// What a search text of the history or meetings list asks for: free words
/// (already an FTS5 expression after `parse`) and key:value filters.
/// Every date rule uses the given time zone's calendar days.
struct RecordingFilters {
    struct Token {
        std::optional<QString> key; ///< Canonical key when the word starts with a known key and a colon.
        QString value;
        QString raw;
        bool operator==(const Token&) const = default;
    };

    std::optional<QString> kind; ///< "dictation" or "meeting"; set by the caller.
    QString searchText;
    QStringList attendees;
    QStringList speakers;
    DateRangeFilter dateRange = DateRangeFilter::anyTime;
    std::optional<QDateTime> after;    ///< Inclusive.
    std::optional<QDateTime> before;   ///< Exclusive.
    std::optional<qint64> minDuration; ///< Milliseconds, inclusive.
    std::optional<qint64> maxDuration; ///< Milliseconds, exclusive.
    QStringList templates;

    bool operator==(const RecordingFilters&) const = default;

    /// Typed key (lower case) to canonical key.
    static std::optional<QString> canonicalKey(const QString& typedKey);

    /// Never fails: whatever does not parse becomes full-text search.
    static RecordingFilters parse(const QString& text, const QDateTime& now,
                                  const QTimeZone& zone = QTimeZone::systemTimeZone());
    static std::vector<Token> tokenize(const QString& text);
    /// Applies one keyed value; false when the value does not fit the key.
    bool apply(const QString& key, const QString& value, const QDateTime& now, const QTimeZone& zone);

    /// The FTS5 MATCH expression, or none.
    std::optional<QString> matchExpression() const;
    std::optional<QDateTime> effectiveAfter(const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                            const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
    std::optional<QDateTime> effectiveBefore(const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                             const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    /// The calendar-day range a date value names, or none.
    static std::optional<DateRange> parseDateValue(const QString& value, const QDateTime& now, const QTimeZone& zone);
    /// Milliseconds of a duration text (plain minutes, or groups like 1h30m).
    static std::optional<qint64> parseDuration(const QString& value);
    /// `column : "name"*` per name, joined with OR; none for no names.
    static std::optional<QString> columnFilter(const QString& column, const QStringList& names);

    static std::optional<ActiveSearchToken> activeToken(const QString& text);
    static QString completeActiveToken(const QString& text, const QString& value);
    static QString freeText(const QString& text);
};

/// Prefix phrases of the words that hold a letter or digit, lower-cased and
/// quoted for FTS5 (double quotes doubled), joined by spaces.
QString ftsTerms(const QStringList& words);
/// `ftsTerms` of the whitespace-separated words of a free search text.
QString makeFTSMatchQuery(const QString& text);

/// A completion offered while a key:value word is typed.
struct MeetingSearchSuggestion {
    QString label;
    QString value;
    std::optional<QString> detail;
    bool operator==(const MeetingSearchSuggestion&) const = default;

    static const QList<MeetingSearchSuggestion>& dateSuggestions();
    static const QList<MeetingSearchSuggestion>& durationSuggestions();
    static QList<MeetingSearchSuggestion> relativeDateSuggestions(const QDateTime& now, const QTimeZone& zone);
};

} // namespace velm
