/*
 * Rewrites English dates spoken in words, such as "the third of may two thousand", in the form
 * "May 3, 2000". Word lists for months, ordinals and cardinals supply both the alternatives of the
 * patterns and the lookup tables that turn captured words into numbers. transform makes three
 * passes, from the most specific phrase to the least: day of month, then month with day and year,
 * then month with day. Each pass works on the result of the one before. Years have a reader of
 * their own, readYear, which knows the spoken forms of the 1900s and 2000s.
 */
#include "DateTransformer.h"

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/uchar.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace velmotransform {

namespace {

using NumberTable = std::unordered_map<icu::UnicodeString, int, UnicodeStringHash>;
using Entries = std::vector<std::pair<const char16_t*, int>>;

// emplace keeps the first value when a word is listed twice, so a later duplicate has no effect.
NumberTable tableOf(const Entries& entries)
{
    NumberTable table;
    for (const auto& [word, value] : entries) {
        table.emplace(icu::UnicodeString(word), value);
    }
    return table;
}

// Full and short names share one list, so "sept", "sep" and "september" all give 9. The order is
// free here, because alternation sorts the words by length before they enter a pattern.
const Entries& monthEntries()
{
    static const Entries entries = {
        {u"january", 1}, {u"february", 2}, {u"march", 3},     {u"april", 4},    {u"may", 5},       {u"june", 6},
        {u"july", 7},    {u"august", 8},   {u"september", 9}, {u"october", 10}, {u"november", 11}, {u"december", 12},
        {u"jan", 1},     {u"feb", 2},      {u"mar", 3},       {u"apr", 4},      {u"jun", 6},       {u"jul", 7},
        {u"aug", 8},     {u"sep", 9},      {u"sept", 9},      {u"oct", 10},     {u"nov", 11},      {u"dec", 12}};
    return entries;
}

// Compound days are spelled with a hyphen and so stay one word, which lets readDate take the day
// from a single token.
const Entries& ordinalEntries()
{
    static const Entries entries = {
        {u"first", 1},         {u"second", 2},         {u"third", 3},           {u"fourth", 4},
        {u"fifth", 5},         {u"sixth", 6},          {u"seventh", 7},         {u"eighth", 8},
        {u"ninth", 9},         {u"tenth", 10},         {u"eleventh", 11},       {u"twelfth", 12},
        {u"thirteenth", 13},   {u"fourteenth", 14},    {u"fifteenth", 15},      {u"sixteenth", 16},
        {u"seventeenth", 17},  {u"eighteenth", 18},    {u"nineteenth", 19},     {u"twentieth", 20},
        {u"twenty-first", 21}, {u"twenty-second", 22}, {u"twenty-third", 23},   {u"twenty-fourth", 24},
        {u"twenty-fifth", 25}, {u"twenty-sixth", 26},  {u"twenty-seventh", 27}, {u"twenty-eighth", 28},
        {u"twenty-ninth", 29}, {u"thirtieth", 30},     {u"thirty-first", 31}};
    return entries;
}

// Keep the ascending order without gaps: DateTables cuts the first 25 entries off this list by
// position, and an entry inserted among them would push "twenty-five" out.
const Entries& cardinalEntries()
{
    static const Entries entries = {
        {u"one", 1},         {u"two", 2},           {u"three", 3},         {u"four", 4},         {u"five", 5},
        {u"six", 6},         {u"seven", 7},         {u"eight", 8},         {u"nine", 9},         {u"ten", 10},
        {u"eleven", 11},     {u"twelve", 12},       {u"thirteen", 13},     {u"fourteen", 14},    {u"fifteen", 15},
        {u"sixteen", 16},    {u"seventeen", 17},    {u"eighteen", 18},     {u"nineteen", 19},    {u"twenty", 20},
        {u"twenty-one", 21}, {u"twenty-two", 22},   {u"twenty-three", 23}, {u"twenty-four", 24}, {u"twenty-five", 25},
        {u"twenty-six", 26}, {u"twenty-seven", 27}, {u"twenty-eight", 28}, {u"twenty-nine", 29}, {u"thirty", 30},
        {u"thirty-one", 31}};
    return entries;
}

// The tables for months and days come from the same lists as the patterns, so a captured month or
// day word has a value. The year tables are kept apart because a year is read piece by piece:
// century, tens, units.
struct DateTables {
    NumberTable months = tableOf(monthEntries());
    NumberTable ordinals = tableOf(ordinalEntries());
    NumberTable cardinals = tableOf(cardinalEntries());
    // The year reader's own tables.
    NumberTable yearUnits = tableOf({{u"", 0},
                                     {u"one", 1},
                                     {u"two", 2},
                                     {u"three", 3},
                                     {u"four", 4},
                                     {u"five", 5},
                                     {u"six", 6},
                                     {u"seven", 7},
                                     {u"eight", 8},
                                     {u"nine", 9}});
    // The bound of twenty-five matches the words that the "two thousand" pattern (y2) accepts
    // after it; change both together.
    NumberTable twoThousand = [] {
        Entries entries(cardinalEntries().begin(), cardinalEntries().begin() + 25); // one … twenty-five
        return tableOf(entries);
    }();
    // Vectors rather than hash tables, because these words are tested as prefixes of a phrase and
    // walked in order, not looked up whole.
    std::vector<std::pair<icu::UnicodeString, int>> centuries = {{u"nineteen", 1900}, {u"twenty", 2000}};
    std::vector<std::pair<icu::UnicodeString, int>> tens = {
        {u"ten", 10},     {u"eleven", 11},    {u"twelve", 12},   {u"thirteen", 13}, {u"fourteen", 14}, {u"fifteen", 15},
        {u"sixteen", 16}, {u"seventeen", 17}, {u"eighteen", 18}, {u"nineteen", 19}, {u"twenty", 20},   {u"thirty", 30},
        {u"forty", 40},   {u"fifty", 50},     {u"sixty", 60},    {u"seventy", 70},  {u"eighty", 80},   {u"ninety", 90}};
    NumberTable units = tableOf({{u"one", 1},
                                 {u"two", 2},
                                 {u"three", 3},
                                 {u"four", 4},
                                 {u"five", 5},
                                 {u"six", 6},
                                 {u"seven", 7},
                                 {u"eight", 8},
                                 {u"nine", 9}});
};

const DateTables& dateTables()
{
    static const DateTables instance;
    return instance;
}

// The first slot is a filler, so a month number from 1 to 12 is its own index.
const std::array<const char16_t*, 13> kDateMonthNames = {u"",        u"January",  u"February", u"March",  u"April",
                                                         u"May",     u"June",     u"July",     u"August", u"September",
                                                         u"October", u"November", u"December"};

icu::UnicodeString alternationOf(const Entries& entries)
{
    std::vector<icu::UnicodeString> keys;
    for (const auto& [word, value] : entries) {
        keys.emplace_back(word);
    }
    return alternation(keys);
}

// The capture groups differ between the patterns: month is group 1 and day group 2 in the first
// two, while dayOfMonth has the day in group 1, the month in group 2 and an optional year in group
// 3.
struct DatePatterns {
    CompiledPattern monthDayYear;
    CompiledPattern monthDay;
    CompiledPattern dayOfMonth;
};

const DatePatterns& datePatterns()
{
    static const DatePatterns compiled = [] {
        const icu::UnicodeString months = alternationOf(monthEntries());
        const icu::UnicodeString ordinals = alternationOf(ordinalEntries());
        // A copy, so that adding the cardinals leaves the shared ordinal list as it is. The two
        // end up in one alternation, where "fourteenth" is tried before "fourteen" and that before
        // "four".
        Entries dayEntries = ordinalEntries();
        dayEntries.insert(dayEntries.end(), cardinalEntries().begin(), cardinalEntries().end());
        const icu::UnicodeString days = alternationOf(dayEntries);
        // The three year forms and y1Long use non-capturing groups throughout. A capturing one
        // would shift the group numbers that transform reads.
        const icu::UnicodeString y1(
            u"(?:twenty\\s+)?(?:twenty-one|twenty-two|twenty-three|twenty-four|twenty-five|twenty-six|twenty-seven|"
            u"twenty-eight|twenty-nine|twenty|thirty)(?:\\s+(?:one|two|three|four|five|six|seven|eight|nine))?");
        const icu::UnicodeString y2(
            u"two\\s+thousand(?:\\s+(?:and\\s+)?(?:twenty-one|twenty-two|twenty-three|twenty-four|twenty-five|"
            u"seventeen|thirteen|fourteen|fifteen|sixteen|eighteen|nineteen|eleven|twelve|twenty|three|seven|eight|"
            u"four|five|nine|one|two|six|ten))?");
        const icu::UnicodeString y3(
            u"(?:nineteen|twenty)\\s+(?:oh\\s+)?(?:seventeen|thirteen|fourteen|fifteen|sixteen|eighteen|nineteen|"
            u"seventy|eleven|twelve|twenty|thirty|eighty|ninety|forty|fifty|sixty|three|seven|eight|four|five|nine|"
            u"one|two|six|ten)(?:[- ](?:one|two|three|four|five|six|seven|eight|nine))?");
        // The one phrase of Y1 longer than what Y3 takes at the same place:
        // "twenty twenty-one five" against Y3's "twenty twenty-one".
        const icu::UnicodeString y1Long(
            u"twenty\\s+(?:twenty-one|twenty-two|twenty-three|twenty-four|twenty-five|twenty-six|twenty-seven|"
            u"twenty-eight|twenty-nine)\\s+(?:one|two|three|four|five|six|seven|eight|nine)");
        // The longest year phrase wins: Y3 ("twenty fifteen") is tried before Y1 ("twenty").
        const icu::UnicodeString years = y1Long + u"|" + y3 + u"|" + y1 + u"|" + y2;
        DatePatterns out;
        out.monthDayYear =
            CompiledPattern(icu::UnicodeString(u"(?i)\\b(") + months + u")\\s+(" + days + u")\\s+(" + years + u")\\b");
        out.monthDay = CompiledPattern(icu::UnicodeString(u"(?i)\\b(") + months + u")\\s+(" + days + u")\\b");
        // Just ordinals are accepted for the day here, unlike in the other two patterns. The white
        // space before the year sits inside the optional part, so a phrase without a year ends
        // right after the month.
        out.dayOfMonth = CompiledPattern(icu::UnicodeString(u"(?i)\\bthe\\s+(") + ordinals + u")\\s+of\\s+(" + months +
                                         u")(?:\\s+(" + years + u"))?\\b");
        return out;
    }();
    return compiled;
}

// The search regions are built from these characters, so whatever a date pattern can match must be
// accepted here; a missing character would cut a date in two.
bool isDateCharacter(UChar32 c)
{
    return u_isalpha(c) || u_isUWhiteSpace(c) || c == u'-';
}

// Month words that no other month word contains ("jan" stands for "january").
const std::vector<icu::UnicodeString>& monthKeywords()
{
    // An occurrence inside another word, such as "mar" in "market", merely adds a region to
    // search; the pattern still decides whether a date is there.
    static const std::vector<icu::UnicodeString> keywords = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                             u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    return keywords;
}

std::optional<int> dateValueIn(const NumberTable& table, const icu::UnicodeString& key)
{
    auto it = table.find(key);
    return it == table.end() ? std::nullopt : std::optional<int>(it->second);
}

// No word is in both tables, so the order of the two lookups does not affect the value.
std::optional<int> dayValue(const icu::UnicodeString& word)
{
    if (auto day = dateValueIn(dateTables().ordinals, word)) {
        return day;
    }
    return dateValueIn(dateTables().cardinals, word);
}

// The month must lie between 1 and 12, since it indexes the name array directly. The callers take
// it from the months table, which holds no other values.
icu::UnicodeString monthAndDay(int month, int day)
{
    return icu::UnicodeString(kDateMonthNames[static_cast<size_t>(month)]) + u" " + decimal(day);
}

// Reads what follows the century: a whole word ("fifteen"), a ten with a unit ("eighty-four" or
// "eighty four"), or "oh" with a unit ("oh five" is 5). A bare unit gives none, so "twenty five"
// is not taken for 2005.
std::optional<int> readTwoDigits(const icu::UnicodeString& words)
{
    const icu::UnicodeString text = lowerCased(words);
    const DateTables& t = dateTables();
    for (const auto& [word, value] : t.tens) {
        if (text == word) {
            return value;
        }
    }
    for (const auto& [word, value] : t.tens) {
        // Teens and ten take no unit. Without this test "nineteen five" would add up to 24.
        if (value < 20 || !startsWith(text, word)) {
            continue;
        }
        // Trimming the hyphen along with the white space makes "-four" and " four" the same key.
        const icu::UnicodeString rest =
            trimHorizontalAnd(icu::UnicodeString(text, word.length(), text.length() - word.length()), u'-');
        if (rest.isEmpty()) {
            return value;
        }
        if (auto unit = dateValueIn(t.units, rest)) {
            return value + *unit;
        }
    }
    if (startsWith(text, u"oh ")) {
        return dateValueIn(t.units, icu::UnicodeString(text, 3, text.length() - 3));
    }
    return std::nullopt;
}

// Year words as spoken, in any case and spacing.
std::optional<int> yearOfWords(const std::vector<icu::UnicodeString>& tokens, size_t from)
{
    // Tells a phrase with no words after the day from one with a year, so readDate can pass i + 2
    // without checking it.
    if (from >= tokens.size()) {
        return std::nullopt;
    }
    // The patterns allow any run of white space between words, but readYear compares with "two
    // thousand" and "twenty twenty" written with one space. Joining the tokens again gives it that
    // form.
    icu::UnicodeString yearWords;
    for (size_t k = from; k < tokens.size(); ++k) {
        if (k > from) {
            yearWords.append(u' ');
        }
        yearWords.append(tokens[k]);
    }
    return DateTransformer::readYear(yearWords);
}

// Finds the first month word, takes the next token as the day and the rest as the year. "march
// fourth twenty fifteen" splits into four tokens: month 3, day 4, and "twenty fifteen" for the
// year, giving "March 4, 2015".
std::optional<icu::UnicodeString> readDate(const icu::UnicodeString& phrase)
{
    const std::vector<icu::UnicodeString> tokens = splitHorizontal(lowerCased(phrase));
    if (tokens.size() < 2) {
        return std::nullopt;
    }
    const DateTables& t = dateTables();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto month = dateValueIn(t.months, tokens[i]);
        if (!month) {
            continue;
        }
        if (i + 1 >= tokens.size()) {
            return std::nullopt;
        }
        const auto day = dayValue(tokens[i + 1]);
        if (!day) {
            return std::nullopt;
        }
        icu::UnicodeString result = monthAndDay(*month, *day);
        if (const auto year = yearOfWords(tokens, i + 2)) {
            result.append(u", ").append(decimal(*year));
        }
        return result;
    }
    return std::nullopt;
}

} // namespace

const LanguageSet& DateTransformer::languages()
{
    static const LanguageSet set;
    return set;
}

// Tries the fixed openings first and the centuries last. The comparisons are with lower-case
// words, and the callers here pass lower-cased text. None means that the words are no year this
// reader knows.
std::optional<int> DateTransformer::readYear(const icu::UnicodeString& words)
{
    const DateTables& t = dateTables();
    const icu::UnicodeString& phrase = words;
    auto restAfter = [&phrase](int32_t length) {
        return trimHorizontal(icu::UnicodeString(phrase, length, phrase.length() - length));
    };
    const icu::UnicodeString twentyTwenty(u"twenty twenty");
    if (startsWith(phrase, twentyTwenty)) {
        // "twenty twenty five" leaves "five" and gives 2025. "twenty twenty-five" leaves "-five",
        // which is no key, so it falls through to the century loop and is read there as 2000 + 25.
        if (auto unit = dateValueIn(t.yearUnits, restAfter(twentyTwenty.length()))) {
            return 2020 + *unit;
        }
    }
    const icu::UnicodeString twoThousand(u"two thousand");
    if (startsWith(phrase, twoThousand)) {
        icu::UnicodeString rest = restAfter(twoThousand.length());
        // Drops the four characters of "and ", so "two thousand and five" and "two thousand five"
        // both look up "five" and give 2005.
        if (startsWith(rest, u"and ")) {
            rest.remove(0, 4);
        }
        if (auto value = dateValueIn(t.twoThousand, lowerCased(rest))) {
            return 2000 + *value;
        }
        if (rest.isEmpty()) {
            return 2000;
        }
    }
    // "nineteen eighty-four" is 1900 + 84 and "nineteen oh five" is 1900 + 5. A century word alone
    // leaves nothing to read and gives no year.
    for (const auto& [word, century] : t.centuries) {
        if (!startsWith(phrase, word)) {
            continue;
        }
        if (auto value = readTwoDigits(restAfter(word.length()))) {
            return century + *value;
        }
    }
    return std::nullopt;
}

icu::UnicodeString DateTransformer::transform(const icu::UnicodeString& text, TransformContext&) const
{
    const DatePatterns& compiled = datePatterns();
    const DateTables& t = dateTables();

    // Every match is made of words, white space and hyphens around a month word,
    // so only the runs of such characters around one are searched.
    // "the third of may two thousand": the day of the month goes first, so the
    // month-and-day reading cannot take "may two" out of it. A year is kept only
    // when it reads; otherwise its words stay as they were.
    icu::UnicodeString current = compiled.dayOfMonth.replace(
        text, keywordRuns(text, monthKeywords(), isDateCharacter),
        [&](const PatternMatch& match) -> std::optional<icu::UnicodeString> {
            const auto day = dateValueIn(t.ordinals, lowerCased(match.group(text, 1)));
            const auto month = dateValueIn(t.months, lowerCased(match.group(text, 2)));
            if (!day || !month) {
                return std::nullopt;
            }
            icu::UnicodeString result = monthAndDay(*month, *day);
            // Group 3 is absent when no year words follow the month; the phrase then becomes the
            // month and the day alone.
            if (!match.hasGroup(3)) {
                return result;
            }
            if (const auto year = yearOfWords(splitHorizontal(lowerCased(match.group(text, 3))), 0)) {
                return result.append(u", ").append(decimal(*year));
            }
            // Copies from the end of the month to the end of the match, white space included. In
            // "the third of may twenty" the last word matches as a year but does not read as one,
            // so the result is "May 3 twenty".
            const int32_t monthEnd = match.groups[2].second;
            return result.append(icu::UnicodeString(text, monthEnd, match.end() - monthEnd));
        });

    {
        // This pass must precede the month-and-day one, which would take "march fourth" out of
        // "march fourth twenty fifteen" and strand the year. Dates already written by the first
        // pass have their day in digits, which the patterns do not match.
        const icu::UnicodeString source = current;
        current =
            compiled.monthDayYear.replace(source, keywordRuns(source, monthKeywords(), isDateCharacter),
                                          [&](const PatternMatch& match) { return readDate(match.group(source, 0)); });
    }

    // The earlier passes may have changed the length of the text, so the regions are computed
    // again; old offsets would point at the wrong places.
    const icu::UnicodeString source = current;
    const auto regions = keywordRuns(source, monthKeywords(), isDateCharacter);
    return compiled.monthDay.replace(source, regions,
                                     [&](const PatternMatch& match) -> std::optional<icu::UnicodeString> {
                                         // Both groups are lower-cased because the pattern ignores
                                         // case while the table keys are lower case: "Sept Fourth"
                                         // becomes "September 4".
                                         const auto month = dateValueIn(t.months, lowerCased(match.group(source, 1)));
                                         const auto day = dayValue(lowerCased(match.group(source, 2)));
                                         if (!month || !day) {
                                             return std::nullopt;
                                         }
                                         return monthAndDay(*month, *day);
                                     });
}

} // namespace velmotransform
