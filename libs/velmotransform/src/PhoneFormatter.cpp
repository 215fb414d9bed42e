/*
 * Rewrites runs of English digit words as grouped phone numbers. candidateRegions narrows the text
 * to chains of digit words, phonePattern matches within those regions, and readPhoneNumber turns a
 * match into digits and picks a layout by their count. All three steps draw on the same table of
 * digit words, so a word added there reaches each of them. The tables and patterns are
 * function-local statics, built on first use and only read afterwards.
 */
#include "PhoneFormatter.h"

#include "CompiledPattern.h"
#include "TextSupport.h"
#include "WordTable.h"

#include <unicode/uchar.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace velmotransform {

namespace {

using DigitTable = std::unordered_map<icu::UnicodeString, icu::UnicodeString, UnicodeStringHash>;

constexpr std::array<const char16_t*, 12> kRepeatWords = {u"zero", u"oh",   u"o",   u"one",   u"two",   u"three",
                                                          u"four", u"five", u"six", u"seven", u"eight", u"nine"};

const DigitTable& digitWords()
{
    // "double" and "triple" map to an empty string: they have to be keys so that the pattern and
    // the regions accept them, but they add no digit of their own when the reader meets them.
    static const DigitTable table = {{u"zero", u"0"},  {u"oh", u"0"},    {u"o", u"0"},     {u"one", u"1"},
                                     {u"two", u"2"},   {u"three", u"3"}, {u"four", u"4"},  {u"five", u"5"},
                                     {u"six", u"6"},   {u"seven", u"7"}, {u"eight", u"8"}, {u"nine", u"9"},
                                     {u"double", u""}, {u"triple", u""}};
    return table;
}

// Word groups read as a whole. The five toll-free entries never reach the
// reader (the pattern admits digit words only) and are kept for completeness.
const std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>>& phrases()
{
    static const auto table = [] {
        std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>> out = {
            {u"double zero", u"00"},        {u"triple zero", u"000"},   {u"eight hundred number", u"800"},
            {u"eight hundred and", u"800"}, {u"eight hundred", u"800"}, {u"toll free", u"800"},
            {u"nine hundred", u"900"}};
        const std::array<const char16_t*, 9> units = {u"one", u"two",   u"three", u"four", u"five",
                                                      u"six", u"seven", u"eight", u"nine"};
        for (size_t i = 0; i < units.size(); ++i) {
            // Adds i to the code of u'1', so i = 4 gives "5" and the entry "triple five" → "555".
            // This holds only while units lists the words in the order one to nine.
            const icu::UnicodeString digit(static_cast<UChar32>(u'1' + i));
            out.emplace_back(icu::UnicodeString(u"triple ") + units[i], digit + digit + digit);
        }
        return out;
    }();
    return table;
}

// The two patterns for one digit word, kept with the word itself because the replacement is that
// word written out two or three times.
struct RepeatPatterns {
    CompiledPattern twice;
    CompiledPattern thrice;
    icu::UnicodeString word;
};

const std::vector<RepeatPatterns>& repeatPatterns()
{
    static const auto patterns = [] {
        std::vector<RepeatPatterns> out;
        for (const char16_t* word : kRepeatWords) {
            const icu::UnicodeString w(word);
            // The closing \b keeps "double o" from matching the start of "double oh" or "double
            // one", which would leave stray letters behind.
            out.push_back({CompiledPattern(icu::UnicodeString(u"double ") + w + u"\\b", UREGEX_CASE_INSENSITIVE),
                           CompiledPattern(icu::UnicodeString(u"triple ") + w + u"\\b", UREGEX_CASE_INSENSITIVE), w});
        }
        return out;
    }();
    return patterns;
}

const CompiledPattern& phonePattern()
{
    // One digit word plus 6 to 14 more gives 7 to 15 words. The lower bound must agree with the
    // chain length that candidateRegions asks for.
    static const CompiledPattern pattern = [] {
        std::vector<icu::UnicodeString> words;
        for (const auto& [word, digits] : digitWords()) {
            words.push_back(word);
        }
        const icu::UnicodeString digits = alternation(words);
        return CompiledPattern(icu::UnicodeString(u"(?i)\\b(plus\\s+)?(") + digits + u")(?:\\s+(" + digits +
                               u")){6,14}\\b");
    }();
    return pattern;
}

bool isBlank(const icu::UnicodeString& text, int32_t from, int32_t to)
{
    // An empty gap is not blank: the pattern wants at least one white space character between
    // words, so words that touch must not be joined.
    if (from >= to) {
        return false;
    }
    for (int32_t i = from; i < to; i = text.moveIndex32(i, 1)) {
        if (!u_isUWhiteSpace(text.char32At(i))) {
            return false;
        }
    }
    return true;
}

// Every match is a chain of at least seven whole digit words separated by
// white space, perhaps after "plus": only such chains are searched.
CompiledPattern::Regions candidateRegions(const icu::UnicodeString& text)
{
    CompiledPattern::Regions regions;
    const DigitTable& table = digitWords();
    int32_t chainStart = -1;
    int32_t chainEnd = -1;
    int chainLength = 0;
    int32_t plusStart = -1;
    int32_t previousWordStart = -1;
    int32_t previousWordEnd = -1;
    bool previousIsPlus = false;
    // Stores the chain if it is long enough and resets the state. It reads chainStart, chainEnd
    // and plusStart, so it has to run before a new chain overwrites them.
    auto closeChain = [&] {
        if (chainLength >= 7) {
            regions.emplace_back(plusStart >= 0 ? plusStart : chainStart, chainEnd);
        }
        chainLength = 0;
        plusStart = -1;
    };
    forEachWord(text, [&](int32_t start, int32_t end) {
        icu::UnicodeString word(text, start, end - start);
        word.foldCase();
        // A comma or any other character that is not white space between two words ends the chain:
        // "five, five" starts a second one at the second word.
        const bool joined = previousWordEnd >= 0 && isBlank(text, previousWordEnd, start);
        if (table.count(word) > 0) {
            if (chainLength > 0 && joined) {
                ++chainLength;
            } else {
                closeChain();
                chainStart = start;
                chainLength = 1;
                // "plus" is no digit word, so it closes the chain before it and is remembered only
                // for the next word. In "call plus one five five five one two three" the region
                // starts at "plus".
                plusStart = previousIsPlus && joined ? previousWordStart : -1;
            }
            chainEnd = end;
        } else {
            closeChain();
        }
        previousIsPlus = word == icu::UnicodeString(u"plus");
        previousWordStart = start;
        previousWordEnd = end;
    });
    // A chain that runs to the end of the text meets no later word that would close it.
    closeChain();
    return regions;
}

bool allNumeric(const icu::UnicodeString& piece)
{
    // Accepts the digit groups that the phrase replacement has already put in the text, such as
    // "00"; an empty piece is refused.
    for (int32_t i = 0; i < piece.length(); i = piece.moveIndex32(i, 1)) {
        if (!u_isdigit(piece.char32At(i))) {
            return false;
        }
    }
    return !piece.isEmpty();
}

icu::UnicodeString grouped(const icu::UnicodeString& digits)
{
    icu::UnicodeString out;
    int32_t at = 0;
    const int32_t n = digits.length();
    // Cuts groups of three while more than four digits remain, so the last group has two to four:
    // "12345678" becomes "123-456-78".
    while (n - at > 4) {
        out.append(digits, at, 3).append(u'-');
        at += 3;
    }
    out.append(digits, at, n - at);
    return out;
}

// Positions count from 1 and both ends are included: slice(digits, 5, 7) takes three digits from
// index 4.
icu::UnicodeString slice(const icu::UnicodeString& digits, int32_t from, int32_t to)
{
    return icu::UnicodeString(digits, from - 1, to - from + 1);
}

} // namespace

const LanguageSet& PhoneFormatter::languages()
{
    static const LanguageSet set;
    return set;
}

std::optional<icu::UnicodeString> PhoneFormatter::readPhoneNumber(const icu::UnicodeString& words)
{
    // The phrases and the digit table are in lower case and are compared exactly, so the words
    // must be lowered first.
    icu::UnicodeString text = lowerCased(words);
    bool plus = false;
    if (startsWith(text, u"plus")) {
        text = trimHorizontal(icu::UnicodeString(text, 4, text.length() - 4));
        plus = true;
    }
    for (const auto& [phrase, digits] : phrases()) {
        text.findAndReplace(phrase, digits + u" ");
    }
    // Writes repeats out as words: "five five five double one two three" becomes "five five five
    // one one two three", then 5551123 and at last "555-1123". The phrases have already taken
    // "triple" before zero and one to nine, so the triple pattern is left with "oh" and "o".
    for (const RepeatPatterns& repeat : repeatPatterns()) {
        const icu::UnicodeString twice = repeat.word + u" " + repeat.word;
        const icu::UnicodeString thrice = twice + u" " + repeat.word;
        text =
            repeat.twice.replace(text, [&](const PatternMatch&) { return std::optional<icu::UnicodeString>(twice); });
        text =
            repeat.thrice.replace(text, [&](const PatternMatch&) { return std::optional<icu::UnicodeString>(thrice); });
    }
    icu::UnicodeString digits;
    const DigitTable& table = digitWords();
    // Pieces that are neither a digit word nor a number are passed over without an error.
    for (const icu::UnicodeString& piece : splitHorizontal(text)) {
        if (auto it = table.find(piece); it != table.end()) {
            digits.append(it->second);
        } else if (allNumeric(piece)) {
            digits.append(piece);
        }
    }
    const int32_t n = digits.length();
    // Seven matched words can still give fewer digits: "double double one two three four five"
    // yields only 112345, since the first "double" finds no digit word after it.
    if (n < 7) {
        return std::nullopt;
    }
    // Eleven digits with a leading 1 are read as country code and ten-digit number: 15551234567
    // becomes "1-555-123-4567", or "+1 555-123-4567" after "plus".
    if (n == 11 && digits.charAt(0) == u'1') {
        icu::UnicodeString out(plus ? u"+1 " : u"1-");
        return out + slice(digits, 2, 4) + u"-" + slice(digits, 5, 7) + u"-" + slice(digits, 8, 11);
    }
    if (n == 10) {
        return slice(digits, 1, 3) + u"-" + slice(digits, 4, 6) + u"-" + slice(digits, 7, 10);
    }
    if (n == 7) {
        return slice(digits, 1, 3) + u"-" + slice(digits, 4, 7);
    }
    // Reached by any count other than 7 and 10, and by 11 digits that don't start with 1. After
    // "plus" the digits stay ungrouped.
    if (plus) {
        return icu::UnicodeString(u"+") + digits;
    }
    return grouped(digits);
}

icu::UnicodeString PhoneFormatter::transform(const icu::UnicodeString& text, TransformContext&) const
{
    return phonePattern().replace(text, candidateRegions(text),
                                  [&](const PatternMatch& match) { return readPhoneNumber(match.group(text, 0)); });
}

} // namespace velmotransform
