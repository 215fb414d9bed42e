/*
 * Turns clock times spoken in English into digits by a chain of regular-expression passes, each
 * reading the text that the one before it left. Word tables and patterns are built once, on first
 * use, and the hour table feeds both the patterns and the later lookups, so the two agree on what
 * an hour word is. A pass searches only the stretches around its key words and hands each match to
 * a reader, which looks the words up and returns the new text, or no value to leave the match
 * alone. The order of the passes matters where a shorter pattern fits inside a longer one.
 */
#include "TimeFormatter.h"

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/uchar.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace velmotransform {

namespace {

using NumberTable = std::unordered_map<icu::UnicodeString, int, UnicodeStringHash>;

// The index is the value. Entry 0 is blank, and the loops that read the table start at 1.
constexpr std::array<const char16_t*, 10> kTimeUnits = {u"",     u"one", u"two",   u"three", u"four",
                                                        u"five", u"six", u"seven", u"eight", u"nine"};
constexpr std::array<const char16_t*, 20> kUpToNineteen = {
    u"",         u"one",     u"two",     u"three",     u"four",     u"five",    u"six",
    u"seven",    u"eight",   u"nine",    u"ten",       u"eleven",   u"twelve",  u"thirteen",
    u"fourteen", u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
// Index t stands for t * 10, so entries 0 and 1 are blank and the loop over this table starts at
// 2.
constexpr std::array<const char16_t*, 6> kTens = {u"", u"", u"twenty", u"thirty", u"forty", u"fifty"};

// Keys are lower case and matched whole, so callers lower-case their text before a lookup.
struct TimeTables {
    NumberTable hours;
    NumberTable minutes;
    std::vector<std::pair<icu::UnicodeString, int>> tens;
    NumberTable units;
    NumberTable teens;

    TimeTables()
    {
        for (int h = 1; h <= 19; ++h) {
            hours.emplace(kUpToNineteen[static_cast<size_t>(h)], h);
        }
        // Compound hours are stored with a hyphen only, because readClock looks up its first word
        // alone: "twenty-one" is one word there, "twenty one" would be two.
        hours.emplace(u"twenty", 20);
        hours.emplace(u"twenty-one", 21);
        hours.emplace(u"twenty-two", 22);
        hours.emplace(u"twenty-three", 23);
        hours.emplace(u"twenty-four", 24);

        for (int m = 1; m <= 9; ++m) {
            minutes.emplace(icu::UnicodeString(u"oh ") + kTimeUnits[static_cast<size_t>(m)], m);
        }
        for (int m = 1; m <= 19; ++m) {
            minutes.emplace(kUpToNineteen[static_cast<size_t>(m)], m);
        }
        // Round tens go into both tables. The minutes map answers "forty" and "forty five"
        // directly; the tens list lets readMinutes try each word as a prefix, which is how the
        // hyphenated "forty-five" is read.
        for (int t = 2; t <= 5; ++t) {
            minutes.emplace(kTens[static_cast<size_t>(t)], t * 10);
            tens.emplace_back(kTens[static_cast<size_t>(t)], t * 10);
            for (int u = 1; u <= 9; ++u) {
                minutes.emplace(icu::UnicodeString(kTens[static_cast<size_t>(t)]) + u" " +
                                    kTimeUnits[static_cast<size_t>(u)],
                                t * 10 + u);
            }
        }
        for (int u = 1; u <= 9; ++u) {
            units.emplace(kTimeUnits[static_cast<size_t>(u)], u);
        }
        for (int t = 10; t <= 19; ++t) {
            teens.emplace(kUpToNineteen[static_cast<size_t>(t)], t);
        }
    }
};

const TimeTables& timeTables()
{
    // C++ runs this initialiser once even if several threads arrive together, and the tables are
    // constant from then on.
    static const TimeTables instance;
    return instance;
}

struct TimePatterns {
    CompiledPattern hourMinutesPeriod;
    CompiledPattern hourPeriod;
    CompiledPattern oclock;
    CompiledPattern halfPast;
    CompiledPattern quarterPast;
    CompiledPattern quarterTo;
};

const TimePatterns& timePatterns()
{
    // Takes the hour words from timeTables(), so a new hour added there reaches all the patterns
    // without a change here.
    static const TimePatterns compiled = [] {
        std::vector<icu::UnicodeString> hourWords;
        for (const auto& [word, hour] : timeTables().hours) {
            hourWords.push_back(word);
        }
        const icu::UnicodeString hours = alternation(hourWords);
        // The closing \b keeps "five amber" from being read as "five am".
        const icu::UnicodeString period(u"(a\\.?m\\.?|p\\.?m\\.?)\\b");
        TimePatterns out;
        // Group 1 is the hour. The minute part accepts "oh five", "thirty", "thirty five" and
        // "thirty-five"; readClock takes the whole match apart again instead of using the groups.
        out.hourMinutesPeriod = CompiledPattern(
            icu::UnicodeString(u"(?i)\\b(") + hours +
            u")\\s+((?:oh\\s+)?(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|"
            u"fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty)(?:[- ](?:one|two|three|four|five|"
            u"six|seven|eight|nine))?)\\s*" +
            period);
        out.hourPeriod = CompiledPattern(icu::UnicodeString(u"(?i)\\b(") + hours + u")\\s*" + period);
        out.oclock = CompiledPattern(icu::UnicodeString(u"(?i)\\b(") + hours + u")\\s+o'?clock\\b");
        out.halfPast = CompiledPattern(icu::UnicodeString(u"(?i)\\bhalf\\s+past\\s+(") + hours + u")\\b");
        out.quarterPast = CompiledPattern(icu::UnicodeString(u"(?i)\\bquarter\\s+past\\s+(") + hours + u")\\b");
        out.quarterTo = CompiledPattern(icu::UnicodeString(u"(?i)\\bquarter\\s+to\\s+(") + hours + u")\\b");
        return out;
    }();
    return compiled;
}

// The hyphen keeps "twenty-one" in one run and the apostrophe does the same for "o'clock". A digit
// or a comma ends the run.
bool isClockCharacter(UChar32 c)
{
    return u_isalpha(c) || u_isUWhiteSpace(c) || c == u'-' || c == u'\'';
}
bool isFullStop(UChar32 c)
{
    return c == u'.';
}
// Stops a run at the key word itself on the side where no part of a time can stand.
bool isNothing(UChar32)
{
    return false;
}

std::optional<int> timeValueIn(const NumberTable& table, const icu::UnicodeString& key)
{
    auto it = table.find(key);
    return it == table.end() ? std::nullopt : std::optional<int>(it->second);
}

// Reads a whole match that ends in a period. "five oh five pm" gives hour 5 and PM; without the
// mark and the first word "oh five" is left, which is 5 minutes, so the result is "5:05 PM".
std::optional<icu::UnicodeString> readClock(const icu::UnicodeString& phrase)
{
    const icu::UnicodeString lower = lowerCased(phrase);
    const std::vector<icu::UnicodeString> words = splitHorizontal(lower);
    // The patterns allow no space before the period, so "fivepm" can match. It is a single word
    // with no separate hour to look up, and the text stays as it is.
    if (words.size() < 2) {
        return std::nullopt;
    }
    const auto hour = timeValueIn(timeTables().hours, words[0]);
    if (!hour) {
        return std::nullopt;
    }
    const char16_t* period = nullptr;
    // A plain substring test is enough, since the phrase holds only number words and the period,
    // and no number word contains "am" or "pm".
    if (contains(lower, u"pm") || contains(lower, u"p.m")) {
        period = u"PM";
    } else if (contains(lower, u"am") || contains(lower, u"a.m")) {
        period = u"AM";
    }
    icu::UnicodeString rest = lower;
    // Longer marks come first; if "p.m" were removed before "p.m.", a stray full stop would stay
    // in the minute text.
    for (const char16_t* mark : {u"p.m.", u"a.m.", u"p.m", u"a.m", u"pm", u"am"}) {
        rest.findAndReplace(mark, u"");
    }
    rest = trimHorizontal(rest);
    // Drop the first word.
    int32_t i = 0;
    // Steps by code point, so the cut never falls inside a surrogate pair.
    while (i < rest.length() && !isHorizontalWhitespace(rest.char32At(i))) {
        i = rest.moveIndex32(i, 1);
    }
    const icu::UnicodeString minuteText = trimHorizontal(icu::UnicodeString(rest, i, rest.length() - i));
    const int minutes = minuteText.isEmpty() ? 0 : TimeFormatter::readMinutes(minuteText).value_or(0);
    // Minutes are padded to two digits and the hour is not; an hour with no minute words gets
    // "00".
    icu::UnicodeString result = decimal(*hour) + u":" + decimal(minutes, 2);
    if (period != nullptr) {
        result.append(u' ').append(period);
    }
    return result;
}

// Builds a time whose minutes are fixed by the phrase. With `previous` the hour steps back by one
// and 1 wraps to 12, so "quarter to one" becomes "12:45".
std::optional<icu::UnicodeString> hourWith(const icu::UnicodeString& word, const char16_t* suffix, bool previous)
{
    auto hour = timeValueIn(timeTables().hours, lowerCased(word));
    if (!hour) {
        return std::nullopt;
    }
    if (previous) {
        *hour = *hour == 1 ? 12 : *hour - 1;
    }
    return decimal(*hour) + suffix;
}

} // namespace

const LanguageSet& TimeFormatter::languages()
{
    // The set is left empty, which the registry takes as support for every language.
    static const LanguageSet set;
    return set;
}

// Tries the full phrase first and then a round ten as a prefix. "forty-five" is not a key of the
// minutes table, but it starts with "forty"; the rest "-five" loses its hyphen and adds 5, giving
// 45.
std::optional<int> TimeFormatter::readMinutes(const icu::UnicodeString& words)
{
    const icu::UnicodeString text = trimHorizontal(lowerCased(words));
    const TimeTables& t = timeTables();
    if (auto value = timeValueIn(t.minutes, text)) {
        return value;
    }
    for (const auto& [word, value] : t.tens) {
        if (!startsWith(text, word)) {
            continue;
        }
        const icu::UnicodeString rest =
            trimHorizontalAnd(icu::UnicodeString(text, word.length(), text.length() - word.length()), u'-');
        // Only a hyphen or white space followed the ten, so the round value stands.
        if (rest.isEmpty()) {
            return value;
        }
        if (auto unit = timeValueIn(t.units, rest)) {
            return value + *unit;
        }
    }
    if (auto value = timeValueIn(t.teens, text)) {
        return value;
    }
    return timeValueIn(t.units, text);
}

icu::UnicodeString TimeFormatter::transform(const icu::UnicodeString& text, TransformContext&) const
{
    const TimePatterns& compiled = timePatterns();
    // Every match is a run of words, white space and hyphens that ends in the
    // period ("pm", "a.m."), in "clock", or starts at "half" or "quarter"; only
    // those stretches of the text are searched.
    auto pass = [](const CompiledPattern& pattern, const icu::UnicodeString& source, auto&& read) {
        CompiledPattern::Regions regions;
        // The pattern is recognised by its address, so callers must pass the members of
        // timePatterns() themselves. A copy would fall into the last branch and be searched only
        // around "half" and "quarter".
        if (&pattern == &timePatterns().hourMinutesPeriod || &pattern == &timePatterns().hourPeriod) {
            regions = keywordRuns(source, {u"am", u"pm", u"a.m", u"p.m"}, isClockCharacter, isFullStop);
        } else if (&pattern == &timePatterns().oclock) {
            regions = keywordRuns(source, {u"clock"}, isClockCharacter, isNothing);
        } else {
            regions = keywordRuns(source, {u"half", u"quarter"}, isNothing, isClockCharacter);
        }
        // Match positions refer to the text of this pass, so the reader gets that same text and
        // not the original input.
        return pattern.replace(source, regions, [&](const PatternMatch& match) { return read(source, match); });
    };
    auto clock = [](const icu::UnicodeString& source, const PatternMatch& match) {
        return readClock(match.group(source, 0));
    };

    // Must run before the hour-only pass. In "five ten pm" that pass would take "ten pm" and leave
    // "five 10:00 PM"; in this order the result is "5:10 PM".
    icu::UnicodeString current = pass(compiled.hourMinutesPeriod, text, clock);
    current = pass(compiled.hourPeriod, current, clock);
    current = pass(compiled.oclock, current, [](const icu::UnicodeString& source, const PatternMatch& match) {
        return hourWith(match.group(source, 1), u":00", false);
    });
    current = pass(compiled.halfPast, current, [](const icu::UnicodeString& source, const PatternMatch& match) {
        return hourWith(match.group(source, 1), u":30", false);
    });
    current = pass(compiled.quarterPast, current, [](const icu::UnicodeString& source, const PatternMatch& match) {
        return hourWith(match.group(source, 1), u":15", false);
    });
    // The spoken hour is the coming one, hence the step back: "quarter to five" is "4:45".
    current = pass(compiled.quarterTo, current, [](const icu::UnicodeString& source, const PatternMatch& match) {
        return hourWith(match.group(source, 1), u":45", true);
    });
    return current;
}

} // namespace velmotransform
