/*
 * Turns the text of a search box into filters and an FTS5 query, and offers completions while it
 * is being typed. tokenize splits the text into words and spots known keys; parse hands keyed
 * values to apply and the rest to ftsTerms, and matchExpression later joins text, attendees and
 * speakers into one query. Dates and durations become bounds instead, and effectiveAfter and
 * effectiveBefore narrow the date bounds by the chosen coarse range. activeToken and
 * completeActiveToken work on the typed text itself, not on a parsed result. The current time and
 * the zone come in as arguments, so equal input gives equal ranges.
 */
#include "database/RecordingFilters.h"
#include "util/ControlCharacters.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <limits>

namespace velm {

namespace {

/// Trims white space other than line breaks from both ends.
QString trimSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // A line break stops the trimming: blanks before it go, the break and what follows it stay.
    while (start < end && text[start].isSpace() && !isLineBreak(text[start]))
        ++start;
    while (end > start && text[end - 1].isSpace() && !isLineBreak(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Removes every quote, not just an enclosing pair, so with:An"na L"ee still yields the value Anna
// Lee.
QString withoutQuotes(QString text)
{
    return text.remove(QLatin1Char('"'));
}

/// An integer with an optional sign, nothing else; none on overflow.
std::optional<qint64> parseInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Catches the empty text and a lone sign, which would otherwise come out as 0.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. For a last digit of 7 the
        // largest value let through is 922337203685477580, which gives exactly the qint64 maximum;
        // with an 8 the same value is refused.
        if (value > (std::numeric_limits<qint64>::max() - (u - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (u - u'0');
    }
    return negative ? -value : value;
}

// The date depends on the zone: 23:30 UTC on 1 May is already 2 May in a zone two hours ahead, and
// the result is the start of that 2 May.
QDateTime startOfDay(const QDateTime& now, const QTimeZone& zone)
{
    return now.toTimeZone(zone).date().startOfDay(zone);
}

QDateTime startOfDay(const QDate& day, const QTimeZone& zone)
{
    return day.startOfDay(zone);
}

QString doubledQuotes(QString text)
{
    return text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

bool hasLetterOrNumber(const QString& word)
{
    // Goes by code points, not QChars, because a letter outside the basic plane is two surrogates,
    // and neither half counts as a letter.
    for (const char32_t codePoint : word.toUcs4())
        if (QChar::isLetterOrNumber(codePoint))
            return true;
    return false;
}

// The context string is part of the lookup key, so it has to match the context the translations
// are filed under.
QString translated(const char* text)
{
    return QCoreApplication::translate("MeetingSearchSuggestion", text);
}

} // namespace

std::optional<DateRange> dateRangeOf(DateRangeFilter filter, const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime dayStart = startOfDay(now, zone);
    const QDate today = now.toTimeZone(zone).date();
    // The end is the start of the next calendar day, not 24 hours later, because a day with a
    // clock change lasts 23 or 25 hours.
    const QDateTime end = startOfDay(today.addDays(1), zone);
    switch (filter) {
    case DateRangeFilter::anyTime: return std::nullopt;
    case DateRangeFilter::today: return DateRange{dayStart, end};
    // Today counts as one of the days, hence 6 and not 7: on 10 May the range runs from 4 May
    // 00:00 to 11 May 00:00.
    case DateRangeFilter::last7Days: return DateRange{startOfDay(today.addDays(-6), zone), end};
    case DateRangeFilter::last30Days: return DateRange{startOfDay(today.addDays(-29), zone), end};
    case DateRangeFilter::thisYear: return DateRange{startOfDay(QDate(today.year(), 1, 1), zone), end};
    }
    return std::nullopt;
}

std::optional<QString> RecordingFilters::canonicalKey(const QString& typedKey)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("attendee"), QStringLiteral("attendee")},
        {QStringLiteral("attendees"), QStringLiteral("attendee")},
        {QStringLiteral("with"), QStringLiteral("attendee")},
        {QStringLiteral("invited"), QStringLiteral("attendee")},
        {QStringLiteral("speaker"), QStringLiteral("speaker")},
        {QStringLiteral("speakers"), QStringLiteral("speaker")},
        {QStringLiteral("spoke"), QStringLiteral("speaker")},
        {QStringLiteral("template"), QStringLiteral("template")},
        {QStringLiteral("date"), QStringLiteral("date")},
        {QStringLiteral("on"), QStringLiteral("date")},
        {QStringLiteral("after"), QStringLiteral("after")},
        {QStringLiteral("since"), QStringLiteral("after")},
        {QStringLiteral("before"), QStringLiteral("before")},
        {QStringLiteral("until"), QStringLiteral("before")},
        {QStringLiteral("duration"), QStringLiteral("duration")},
        {QStringLiteral("length"), QStringLiteral("duration")},
    };
    // Lower-casing here lets With: and WITH: work too; the aliases in the table must therefore be
    // written in lower case.
    const auto found = aliases.constFind(typedKey.toLower());
    if (found == aliases.constEnd())
        return std::nullopt;
    return *found;
}

// Works in two passes: first words, split at white space outside quotes, then keys. The text
// with:"Anna Lee" notes gives an attendee token with the value Anna Lee and a keyless token notes.
std::vector<RecordingFilters::Token> RecordingFilters::tokenize(const QString& text)
{
    QStringList words;
    QString current;
    bool inQuotes = false;
    for (const QChar c : text) {
        // The quote only switches the mode and is still added to the word, so that raw keeps the
        // typed form. An unclosed quote runs to the end of the text.
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (c.isSpace() && !inQuotes) {
            if (!current.isEmpty())
                words << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        words << current;

    std::vector<Token> tokens;
    for (const auto& word : words) {
        const qsizetype colon = word.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            if (const auto key = canonicalKey(word.left(colon))) {
                tokens.push_back({*key, trimSpaces(withoutQuotes(word.mid(colon + 1))), word});
                continue;
            }
        }
        tokens.push_back({std::nullopt, trimSpaces(withoutQuotes(word)), word});
    }
    return tokens;
}

RecordingFilters RecordingFilters::parse(const QString& text, const QDateTime& now, const QTimeZone& zone)
{
    RecordingFilters filters;
    QStringList freeWords;
    for (const auto& token : tokenize(text)) {
        if (!token.key) {
            freeWords << token.value;
        } else if (token.value.isEmpty()) {
            // A key without a value, as in with: while the name is still to be typed, is dropped
            // rather than searched for.
            continue;
        } else if (!filters.apply(*token.key, token.value, now, zone)) {
            // The raw word is searched, key included, so date:foo becomes the term "date:foo"* and
            // the user's input is not lost.
            freeWords << token.raw;
        }
    }
    filters.searchText = ftsTerms(freeWords);
    return filters;
}

// Names and templates pile up, while date and duration bounds only ever tighten: a second after:
// keeps the later start, a second before: the earlier end. The key must be canonical, as
// canonicalKey returns it; an alias such as since gives false.
bool RecordingFilters::apply(const QString& key, const QString& value, const QDateTime& now, const QTimeZone& zone)
{
    if (key == QLatin1String("attendee")) {
        attendees << value;
        return true;
    }
    if (key == QLatin1String("speaker")) {
        speakers << value;
        return true;
    }
    if (key == QLatin1String("template")) {
        templates << value;
        return true;
    }
    if (key == QLatin1String("date") || key == QLatin1String("after") || key == QLatin1String("before")) {
        const auto range = parseDateValue(value, now, zone);
        if (!range)
            return false;
        // date: sets both bounds and after: only the lower one, each from the start of the range.
        // So after:2024-05-01 includes 1 May.
        if (key != QLatin1String("before"))
            after = after ? std::max(*after, range->first) : range->first;
        // before: takes the start of the named day as its exclusive end, so before:2024-05-01
        // leaves 1 May out, whereas date:2024-05-01 ends at the start of 2 May.
        if (key == QLatin1String("date"))
            before = before ? std::min(*before, range->second) : range->second;
        else if (key == QLatin1String("before"))
            before = before ? std::min(*before, range->first) : range->first;
        return true;
    }
    if (key == QLatin1String("duration")) {
        QString rest = value;
        const bool below = rest.startsWith(QLatin1Char('<'));
        if (below || rest.startsWith(QLatin1Char('>')))
            rest.remove(0, 1);
        if (rest.startsWith(QLatin1Char('=')))
            rest.remove(0, 1);
        const auto milliseconds = parseDuration(rest);
        if (!milliseconds)
            return false;
        // Only < sets the upper bound; > and a bare value both set the lower one, so duration:15m
        // means at least 900000 milliseconds.
        if (below)
            maxDuration = maxDuration ? std::min(*maxDuration, *milliseconds) : *milliseconds;
        else
            minDuration = minDuration ? std::max(*minDuration, *milliseconds) : *milliseconds;
        return true;
    }
    return false;
}

std::optional<DateRange> RecordingFilters::parseDateValue(const QString& rawValue, const QDateTime& now,
                                                          const QTimeZone& zone)
{
    const QString value = rawValue.toLower();
    const QDate today = now.toTimeZone(zone).date();
    const QDateTime dayStart = startOfDay(today, zone);
    const QDateTime tomorrow = startOfDay(today.addDays(1), zone);
    if (value == QLatin1String("today"))
        return DateRange{dayStart, tomorrow};
    if (value == QLatin1String("yesterday"))
        return DateRange{startOfDay(today.addDays(-1), zone), dayStart};
    // Counts today, as dateRangeOf does: 7d starts six days back and 1d equals today. A count of 0
    // or less falls through and ends as none, since 0d holds no date numbers.
    if (value.endsWith(QLatin1Char('d'))) {
        const auto days = parseInteger(value.chopped(1));
        if (days && *days > 0 && *days < 1'000'000)
            return DateRange{startOfDay(today.addDays(-(*days - 1)), zone), tomorrow};
    }
    std::vector<qint64> numbers;
    for (const auto& piece : value.split(QLatin1Char('-'), Qt::SkipEmptyParts))
        if (const auto number = parseInteger(piece))
            numbers.push_back(*number);
    if (numbers.size() != 3)
        return std::nullopt;
    const qint64 year = numbers[0];
    const qint64 month = numbers[1];
    const qint64 day = numbers[2];
    // Checked while still 64 bits wide, because the casts to int below would cut a larger number.
    if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // Like a lenient calendar, 31 February runs on into March.
    const QDate date = QDate(int(year), int(month), 1).addDays(day - 1);
    // The day was added to the first of the month, so 2024-02-31 is 1 February plus 30 days, the
    // range of 2 March 2024. Shorter forms such as 2024-5-1 work as well.
    return DateRange{startOfDay(date, zone), startOfDay(date.addDays(1), zone)};
}

// Tries the whole text as minutes first, then as groups of digits and a unit: 90 and 1h30m both
// give 5400000. The groups may come in any order, and equal units add up.
std::optional<qint64> RecordingFilters::parseDuration(const QString& rawValue)
{
    const QString value = rawValue.toLower();
    if (value.isEmpty())
        return std::nullopt;
    if (const auto minutes = parseInteger(value)) {
        if (*minutes > std::numeric_limits<qint64>::max() / 60'000 ||
            *minutes < std::numeric_limits<qint64>::min() / 60'000)
            return std::nullopt;
        return *minutes * 60'000;
    }
    qint64 total = 0;
    qint64 digits = 0;
    bool haveDigits = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            if (digits > (std::numeric_limits<qint64>::max() - (u - u'0')) / 10)
                return std::nullopt;
            digits = digits * 10 + (u - u'0');
            haveDigits = true;
            continue;
        }
        qint64 unit = 0;
        if (u == u'h')
            unit = 3'600'000;
        else if (u == u'm')
            unit = 60'000;
        else if (u == u's')
            unit = 1'000;
        // A unit needs digits before it, so h or 1hm is refused, as is any other character, a
        // space or a decimal point included.
        if (unit == 0 || !haveDigits)
            return std::nullopt;
        // Dividing the room that is left by the unit keeps both the product and the sum below
        // within qint64.
        if (digits > (std::numeric_limits<qint64>::max() - total) / unit)
            return std::nullopt;
        total += digits * unit;
        digits = 0;
        haveDigits = false;
    }
    // Digits left without a unit make the text invalid: 1h30 gives none, not 90 minutes.
    if (haveDigits)
        return std::nullopt;
    return total;
}

// The column goes in unescaped and must be a plain FTS5 column name; the names are quoted with
// their quotes doubled. The trailing star makes each a prefix, so ann also finds Anna.
std::optional<QString> RecordingFilters::columnFilter(const QString& column, const QStringList& names)
{
    if (names.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const auto& name : names)
        parts << column + QStringLiteral(" : \"") + doubledQuotes(name) + QStringLiteral("\"*");
    if (parts.size() == 1)
        return parts.first();
    // AND binds tighter than OR in FTS5, so without the parentheses the list would break apart
    // once matchExpression joins it with other parts.
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// For budget with:anna speaker:bob, parsed before, the result is ("budget"*) AND attendees :
// "anna"* AND speakers : "bob"*. Templates, dates and durations are not part of it; a caller has
// to apply those separately.
std::optional<QString> RecordingFilters::matchExpression() const
{
    QStringList parts;
    const QString trimmed = searchText.trimmed();
    // An empty pair of parentheses is an FTS5 syntax error, so blank text adds no part.
    if (!trimmed.isEmpty())
        parts << QLatin1Char('(') + trimmed + QLatin1Char(')');
    if (const auto filter = columnFilter(QStringLiteral("attendees"), attendees))
        parts << *filter;
    if (const auto filter = columnFilter(QStringLiteral("speakers"), speakers))
        parts << *filter;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" AND "));
}

// The coarse range and the typed bound both have to hold, so the later start wins; effectiveBefore
// mirrors this with the earlier end. Both should get the same now, or the two bounds may belong to
// different days.
std::optional<QDateTime> RecordingFilters::effectiveAfter(const QDateTime& now, const QTimeZone& zone) const
{
    const auto range = dateRangeOf(dateRange, now, zone);
    if (range && after)
        return std::max(range->first, *after);
    if (range)
        return range->first;
    return after;
}

std::optional<QDateTime> RecordingFilters::effectiveBefore(const QDateTime& now, const QTimeZone& zone) const
{
    const auto range = dateRangeOf(dateRange, now, zone);
    if (range && before)
        return std::min(range->second, *before);
    if (range)
        return range->second;
    return before;
}

// Looks only at the last word: start moves behind each space outside quotes. For notes with:An it
// is 6, with the key attendee and the partial value An. A trailing space leaves an empty word and
// thus no token.
std::optional<ActiveSearchToken> RecordingFilters::activeToken(const QString& text)
{
    qsizetype start = 0;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (text[i] == QLatin1Char(' ') && !inQuotes)
            start = i + 1;
    }
    const QString word = text.mid(start);
    const qsizetype colon = word.indexOf(QLatin1Char(':'));
    if (word.isEmpty() || colon < 0)
        return std::nullopt;
    const auto key = canonicalKey(word.left(colon));
    if (!key)
        return std::nullopt;
    // Quotes go from both ends, so that a value still being typed, as in with:"An, can be compared
    // with plain names.
    QString partial = word.mid(colon + 1);
    while (partial.startsWith(QLatin1Char('"')))
        partial.remove(0, 1);
    while (partial.endsWith(QLatin1Char('"')))
        partial.chop(1);
    return ActiveSearchToken{*key, partial, start};
}

// Replaces the last word with the canonical key and the chosen value: notes with:An becomes notes
// attendee:"Anna Lee" and a space. That space ends the word, so no token is active afterwards.
QString RecordingFilters::completeActiveToken(const QString& text, const QString& value)
{
    const auto token = activeToken(text);
    if (!token)
        return text;
    // Without the quotes tokenize would split the value at its space and take only the first part
    // as the name.
    const QString shown = value.contains(QLatin1Char(' ')) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
    return text.left(token->start) + token->key + QLatin1Char(':') + shown + QLatin1Char(' ');
}

// Leaves out every word with a known key, even one whose value parse would reject and search for
// as text.
QString RecordingFilters::freeText(const QString& text)
{
    QStringList words;
    for (const auto& token : tokenize(text))
        if (!token.key)
            words << token.value;
    return words.join(QLatin1Char(' '));
}

// The quotes turn FTS5 operators such as AND, NEAR or a minus sign into plain text. A word with a
// space inside, which tokenize makes from a quoted part, becomes a phrase. Joined by spaces, the
// phrases must all match. If no word qualifies the result is empty, which is not a valid MATCH
// expression.
QString ftsTerms(const QStringList& words)
{
    QStringList phrases;
    for (const auto& word : words)
        if (hasLetterOrNumber(word))
            phrases << QLatin1Char('"') + doubledQuotes(word.toLower()) + QStringLiteral("\"*");
    return phrases.join(QLatin1Char(' '));
}

// Knows neither keys nor quoted phrases: with:anna is searched as text, and "annual report" splits
// into two words that keep their quotes.
QString makeFTSMatchQuery(const QString& text)
{
    QStringList words;
    QString current;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                words << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        words << current;
    return ftsTerms(words);
}

const QList<MeetingSearchSuggestion>& MeetingSearchSuggestion::dateSuggestions()
{
    // Built on the first call and kept, so the labels are in the language active then. The values
    // must be forms that parseDateValue accepts.
    static const QList<MeetingSearchSuggestion> list = {
        {translated("Today"), QStringLiteral("today"), std::nullopt},
        {translated("Yesterday"), QStringLiteral("yesterday"), std::nullopt},
        {translated("Last 7 days"), QStringLiteral("7d"), std::nullopt},
        {translated("Last 30 days"), QStringLiteral("30d"), std::nullopt},
    };
    return list;
}

const QList<MeetingSearchSuggestion>& MeetingSearchSuggestion::durationSuggestions()
{
    // The sign is part of the value: completed to duration:>15m, it reaches apply, which picks the
    // bound by it.
    static const QList<MeetingSearchSuggestion> list = {
        {translated("Longer than 15 min"), QStringLiteral(">15m"), std::nullopt},
        {translated("Longer than 30 min"), QStringLiteral(">30m"), std::nullopt},
        {translated("Longer than an hour"), QStringLiteral(">1h"), std::nullopt},
        {translated("Shorter than 15 min"), QStringLiteral("<15m"), std::nullopt},
        {translated("Shorter than 30 min"), QStringLiteral("<30m"), std::nullopt},
    };
    return list;
}

// Built anew on each call because the dates follow now. The value uses the form parseDateValue
// reads, while the detail is for display in the user's locale.
QList<MeetingSearchSuggestion> MeetingSearchSuggestion::relativeDateSuggestions(const QDateTime& now,
                                                                                const QTimeZone& zone)
{
    const QDateTime local = now.toTimeZone(zone);
    const QDate weekAgo = local.addDays(-7).date();
    const QDate monthStart(local.date().year(), local.date().month(), 1);
    // Qt moves a day that the earlier month lacks to that month's last day: 31 March 2024 gives 29
    // February.
    const QDate monthAgo = local.addMonths(-1).date();
    QList<MeetingSearchSuggestion> list;
    const std::pair<const char*, QDate> entries[] = {
        {"A week ago", weekAgo}, {"Start of this month", monthStart}, {"A month ago", monthAgo}};
    for (const auto& [label, date] : entries) {
        if (!date.isValid())
            continue;
        list.append({translated(label), date.toString(QStringLiteral("yyyy-MM-dd")),
                     QLocale().toString(date, QStringLiteral("MMM d"))});
    }
    return list;
}

} // namespace velm
