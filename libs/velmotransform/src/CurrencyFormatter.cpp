/*
 * Rewrites amounts of money spelled in English number words as a sign and digits, so that "five
 * dollars and twenty cents" becomes "$5.20". One word table feeds both the patterns and the number
 * reader, so the reader can value each word the patterns accept as a number. transform works in a
 * fixed order: first the amounts with a smaller unit, then one pass per currency row, each on the
 * text the pass before it left. A match whose amount does not read stays as it was. Tables and
 * patterns are built on first use and only read afterwards.
 */
#include "CurrencyFormatter.h"

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/uchar.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace velmotransform {

namespace {

// The initialisation of a local static is thread-safe in C++, so concurrent first calls are fine.
// The map has no defined order; numberPhrase leaves the ordering of the words to alternation.
const std::unordered_map<icu::UnicodeString, long long, UnicodeStringHash>& numberWords()
{
    static const auto table = [] {
        std::unordered_map<icu::UnicodeString, long long, UnicodeStringHash> out;
        const std::vector<std::pair<const char16_t*, long long>> words = {
            {u"zero", 0},      {u"one", 1},         {u"two", 2},           {u"three", 3},
            {u"four", 4},      {u"five", 5},        {u"six", 6},           {u"seven", 7},
            {u"eight", 8},     {u"nine", 9},        {u"ten", 10},          {u"eleven", 11},
            {u"twelve", 12},   {u"thirteen", 13},   {u"fourteen", 14},     {u"fifteen", 15},
            {u"sixteen", 16},  {u"seventeen", 17},  {u"eighteen", 18},     {u"nineteen", 19},
            {u"twenty", 20},   {u"thirty", 30},     {u"forty", 40},        {u"fifty", 50},
            {u"sixty", 60},    {u"seventy", 70},    {u"eighty", 80},       {u"ninety", 90},
            {u"hundred", 100}, {u"thousand", 1000}, {u"million", 1000000}, {u"billion", 1000000000}};
        for (const auto& [word, value] : words) {
            out.emplace(icu::UnicodeString(word), value);
        }
        return out;
    }();
    return table;
}

// The words serve twice: as alternatives put unescaped into a pattern, and as keywords for
// keywordRuns, which takes them case-folded. A new word must be lower case and free of regular
// expression metacharacters.
struct CurrencyRow {
    std::vector<const char16_t*> words;
    const char16_t* sign;
};

// The position of a row matters: patterns() compiles one pattern per row in this order, and
// transform pairs the two by index.
const std::array<CurrencyRow, 4>& currencyRows()
{
    static const std::array<CurrencyRow, 4> rows = {{
        {{u"dollar", u"dollars", u"usd", u"bucks"}, u"$"},
        {{u"euro", u"euros", u"eur"}, u"€"},
        {{u"pound", u"pounds", u"gbp", u"quid"}, u"£"},
        {{u"yen", u"jpy"}, u"¥"},
    }};
    return rows;
}

// One or more number words joined by single hyphens or spaces.
const icu::UnicodeString& numberPhrase()
{
    static const icu::UnicodeString phrase = [] {
        std::vector<icu::UnicodeString> keys;
        for (const auto& [word, value] : numberWords()) {
            keys.push_back(word);
        }
        // With longer words first, "seventeen" is tried before "seven", which begins it.
        const icu::UnicodeString k = alternation(keys);
        // The groups do not capture, so a pattern that embeds the phrase counts just its own
        // parentheses: group 1 is the first amount, wherever the phrase is used.
        icu::UnicodeString n(u"(?:");
        n.append(k).append(u")(?:[- ](?:").append(k).append(u"))*");
        return n;
    }();
    return phrase;
}

struct Patterns {
    CompiledPattern dollarsAndCents;
    CompiledPattern poundsAndPence;
    std::vector<CompiledPattern> currencies;
};

const Patterns& patterns()
{
    static const Patterns compiled = [] {
        const icu::UnicodeString& n = numberPhrase();
        Patterns out;
        out.dollarsAndCents = CompiledPattern(icu::UnicodeString(u"(?i)\\b(") + n +
                                              u")\\s+(?:dollars?)\\s+(?:and\\s+)?(" + n + u")\\s+(?:cents?)\\b");
        // No word for the smaller unit is needed: "five pounds twenty" gives the groups "five" and
        // "twenty".
        out.poundsAndPence =
            CompiledPattern(icu::UnicodeString(u"(?i)\\b(") + n + u")\\s+(?:pounds?|quid)\\s+(" + n + u")\\b");
        for (const CurrencyRow& row : currencyRows()) {
            icu::UnicodeString words;
            for (size_t i = 0; i < row.words.size(); ++i) {
                if (i > 0) {
                    words.append(u'|');
                }
                words.append(row.words[i]);
            }
            // "dollar" is tried before "dollars", yet the plural still matches: the closing "\b"
            // fails between "dollar" and "s", and the engine goes on to the next alternative.
            out.currencies.emplace_back(icu::UnicodeString(u"(?i)\\b(") + n + u")\\s+(" + words + u")\\b");
        }
        return out;
    }();
    return compiled;
}

// Has to accept every character a match can contain. One refused here would end a search region
// early and hide the matches that run across it.
bool isAmountCharacter(UChar32 c)
{
    return u_isalpha(c) || u_isUWhiteSpace(c) || c == u'-';
}

// Splits at horizontal white space and hyphens.
std::vector<icu::UnicodeString> numberPieces(const icu::UnicodeString& text)
{
    std::vector<icu::UnicodeString> pieces;
    icu::UnicodeString piece;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (c == u'-' || isHorizontalWhitespace(c)) {
            // Neighbouring separators add no empty pieces, so an empty result means that the text
            // held nothing but separators.
            if (!piece.isEmpty()) {
                pieces.push_back(piece);
                piece.remove();
            }
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty()) {
        pieces.push_back(piece);
    }
    return pieces;
}

icu::UnicodeString amountWithCents(const char16_t* sign, long long whole, long long cents)
{
    return icu::UnicodeString(sign) + decimal(whole) + u"." + decimal(cents, 2);
}

// Splits `text` at every occurrence of `separator`.
std::vector<icu::UnicodeString> components(const icu::UnicodeString& text, const icu::UnicodeString& separator)
{
    std::vector<icu::UnicodeString> parts;
    int32_t start = 0;
    while (true) {
        const int32_t at = text.indexOf(separator, start);
        if (at < 0) {
            parts.emplace_back(text, start, text.length() - start);
            return parts;
        }
        parts.emplace_back(text, start, at - start);
        start = at + separator.length();
    }
}

// `text` without the whole-word occurrences of `word`: removing "and" as a
// substring would turn "thousand" into "thous" and read a thousand cents as one.
icu::UnicodeString withoutWord(const icu::UnicodeString& text, const icu::UnicodeString& word)
{
    icu::UnicodeString out;
    int32_t copied = 0;
    for (int32_t at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.length())) {
        const int32_t end = at + word.length();
        // In "thousand" the "and" follows a letter, so it is not whole: `copied` stays where it is
        // and the letters go out with a later append.
        const bool whole =
            (at == 0 || !u_isalpha(text.char32At(at - 1))) && (end == text.length() || !u_isalpha(text.char32At(end)));
        if (whole) {
            out.append(text, copied, at - copied);
            copied = end;
        }
    }
    out.append(text, copied, text.length() - copied);
    return out;
}

std::optional<icu::UnicodeString> readDollarsAndCents(const icu::UnicodeString& match)
{
    const icu::UnicodeString lower = lowerCased(match);
    icu::UnicodeString separator;
    // The plural is looked for first. "dollar" is found inside "dollars" too, and splitting there
    // would leave a stray "s" at the head of the cents.
    if (contains(lower, u"dollars")) {
        separator = u"dollars";
    } else if (contains(lower, u"dollar")) {
        separator = u"dollar";
    } else {
        return std::nullopt;
    }
    const auto parts = components(lower, separator);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const icu::UnicodeString dollarWords = trimHorizontal(parts[0]);
    icu::UnicodeString centWords = trimHorizontal(parts[1]);
    // For "five dollars and twenty cents" this turns "and twenty cents" into "twenty", once
    // trimmed.
    for (const char16_t* word : {u"and", u"cents", u"cent"}) {
        centWords = withoutWord(centWords, word);
    }
    centWords = trimHorizontal(centWords);
    const auto dollars = CurrencyFormatter::readNumber(dollarWords);
    const auto cents = CurrencyFormatter::readNumber(centWords);
    if (!dollars || !cents) {
        return std::nullopt;
    }
    return amountWithCents(u"$", *dollars, *cents);
}

} // namespace

const LanguageSet& CurrencyFormatter::languages()
{
    static const LanguageSet set;
    return set;
}

// `group` collects the value since the last scale word, `total` the groups already scaled. "two
// thousand five hundred": two makes group 2, thousand moves 2000 into total and clears group, five
// makes 5, hundred makes 500, and the sum is 2500.
std::optional<long long> CurrencyFormatter::readNumber(const icu::UnicodeString& words)
{
    const auto pieces = numberPieces(lowerCased(words));
    if (pieces.empty()) {
        return std::nullopt;
    }
    const auto& table = numberWords();
    long long total = 0;
    long long group = 0;
    for (const icu::UnicodeString& piece : pieces) {
        auto it = table.find(piece);
        // A piece that is no number word is passed over, so "two thousand and five" reads as 2005.
        if (it == table.end()) {
            continue;
        }
        const long long value = it->second;
        // A scale word with nothing before it counts once: "hundred" is 100, "thousand" is 1000.
        const long long base = group == 0 ? 1 : group;
        long long product = 0;
        if (value == 100) {
            // Repeated words can outgrow 64 bits: "one" followed by ten times "hundred" would be
            // 10^20. The builtin reports this without undefined behaviour, and the wrapped value
            // is dropped by returning at once.
            if (__builtin_mul_overflow(base, 100LL, &group)) {
                return std::nullopt;
            }
        } else if (value >= 1000) {
            if (__builtin_mul_overflow(base, value, &product) || __builtin_add_overflow(total, product, &total)) {
                return std::nullopt;
            }
            // Without the reset the 2 of "two thousand five" would be added again, giving 2007.
            group = 0;
        } else if (__builtin_add_overflow(group, value, &group)) {
            return std::nullopt;
        }
    }
    long long result = 0;
    if (__builtin_add_overflow(total, group, &result)) {
        return std::nullopt;
    }
    return result;
}

icu::UnicodeString CurrencyFormatter::transform(const icu::UnicodeString& text, TransformContext&) const
{
    // The passes with a smaller unit must run before the plain ones, which would otherwise take
    // "five dollars" out of "five dollars and twenty cents" and leave the cents in words.
    const Patterns& compiled = patterns();

    // Every match is made of number words, white space and hyphens around a
    // currency word, so only the runs of such characters around one are searched.
    icu::UnicodeString current = compiled.dollarsAndCents.replace(
        text, keywordRuns(text, {u"dollar"}, isAmountCharacter),
        [&](const PatternMatch& match) { return readDollarsAndCents(match.group(text, 0)); });

    {
        // Match offsets belong to the text that was searched, so the callback slices `source`. The
        // regions are computed anew as well, because the pass before may have shortened the text.
        const icu::UnicodeString source = current;
        const auto regions = keywordRuns(source, {u"pound", u"quid"}, isAmountCharacter);
        current = compiled.poundsAndPence.replace(
            source, regions, [&](const PatternMatch& match) -> std::optional<icu::UnicodeString> {
                const auto pounds = readNumber(lowerCased(match.group(source, 1)));
                const auto pence = readNumber(lowerCased(match.group(source, 2)));
                if (!pounds || !pence) {
                    return std::nullopt;
                }
                return amountWithCents(u"£", *pounds, *pence);
            });
    }

    const auto& rows = currencyRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const icu::UnicodeString source = current;
        std::vector<icu::UnicodeString> keywords(rows[i].words.begin(), rows[i].words.end());
        const auto regions = keywordRuns(source, keywords, isAmountCharacter);
        // `rows[i]` supplies the keywords and the sign, `currencies[i]` the pattern; the three
        // agree only while both lists keep the same order.
        current = compiled.currencies[i].replace(source, regions,
                                                 [&](const PatternMatch& match) -> std::optional<icu::UnicodeString> {
                                                     const auto amount = readNumber(lowerCased(match.group(source, 1)));
                                                     if (!amount) {
                                                         return std::nullopt;
                                                     }
                                                     return icu::UnicodeString(rows[i].sign) + decimal(*amount);
                                                 });
    }
    return current;
}

} // namespace velmotransform
