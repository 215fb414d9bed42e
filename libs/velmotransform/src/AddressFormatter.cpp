/*
 * Finds spoken street addresses with one large pattern and rewrites them in short written form.
 * The word tables feed both the pattern and the lookup maps, which are built together once and
 * shared by later calls. `transform` narrows the text to runs around street types, lets the
 * pattern pick candidates there and hands each match to `readStreetAddress`. That reader does not
 * use the pattern's groups: it walks the lower-cased tokens again from left to right and may still
 * turn a match down, which leaves that stretch of text as it was.
 */
#include "AddressFormatter.h"

#include "CompiledPattern.h"
#include "TextSupport.h"
#include "WordIndex.h"

#include <unicode/uchar.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmotransform {

namespace {

using Table = std::vector<std::pair<const char*, const char*>>;

// Keys must be lower case, because tokens are lower-cased before the lookup. Abbreviations stay
// abbreviations: "st" gives "St", not "Street".
const Table kStreetTypes = {
    {"street", "Street"},   {"st", "St"},         {"avenue", "Avenue"},   {"ave", "Ave"},   {"road", "Road"},
    {"rd", "Rd"},           {"drive", "Drive"},   {"dr", "Dr"},           {"lane", "Lane"}, {"ln", "Ln"},
    {"boulevard", "Boulevard"}, {"blvd", "Blvd"}, {"court", "Court"},     {"ct", "Ct"},     {"place", "Place"},
    {"pl", "Pl"},           {"circle", "Circle"}, {"cir", "Cir"},         {"way", "Way"},   {"highway", "Highway"},
    {"hwy", "Hwy"},         {"parkway", "Parkway"}, {"pkwy", "Pkwy"},     {"terrace", "Terrace"}, {"ter", "Ter"},
    {"trail", "Trail"},     {"trl", "Trl"},
};

const Table kDirections = {
    {"north", "N"},      {"south", "S"},      {"east", "E"},       {"west", "W"},
    {"northeast", "NE"}, {"northwest", "NW"}, {"southeast", "SE"}, {"southwest", "SW"},
};

const Table kAddressUnits = {
    {"apartment", "Apt"}, {"apt", "Apt"},   {"suite", "Suite"}, {"ste", "Suite"}, {"unit", "Unit"},
    {"floor", "Floor"},   {"fl", "Floor"},  {"room", "Room"},   {"rm", "Room"},   {"building", "Bldg"},
    {"bldg", "Bldg"},     {"number", "#"},  {"pound", "#"},     {"hash", "#"},
};

// The values are strings because they are joined, not added: "one oh five" gives "105".
const Table kDigitWords = {
    {"zero", "0"},      {"oh", "0"},        {"o", "0"},          {"one", "1"},       {"two", "2"},
    {"three", "3"},     {"four", "4"},      {"five", "5"},       {"six", "6"},       {"seven", "7"},
    {"eight", "8"},     {"nine", "9"},      {"ten", "10"},       {"eleven", "11"},   {"twelve", "12"},
    {"thirteen", "13"}, {"fourteen", "14"}, {"fifteen", "15"},   {"sixteen", "16"},  {"seventeen", "17"},
    {"eighteen", "18"}, {"nineteen", "19"}, {"twenty", "20"},    {"thirty", "30"},   {"forty", "40"},
    {"fifty", "50"},    {"sixty", "60"},    {"seventy", "70"},   {"eighty", "80"},   {"ninety", "90"},
    {"hundred", "100"},
};

using Map = std::unordered_map<icu::UnicodeString, icu::UnicodeString, UnicodeStringHash>;

struct AddressTables {
    Map streetTypes;
    Map directions;
    Map units;
    Map digitWords;
    // The street type words in the same form as in the pattern, so that the search regions and the
    // pattern cannot drift apart.
    std::vector<icu::UnicodeString> streetTypeKeys;
    CompiledPattern pattern;
};

// Builds the regex alternatives from a table's keys and, when `keys` is given, also hands out the
// words themselves in table order.
icu::UnicodeString keysAlternation(const Table& table, std::vector<icu::UnicodeString>* keys = nullptr)
{
    std::vector<icu::UnicodeString> words;
    for (const auto& [key, value] : table) {
        words.push_back(fromUtf8(key));
    }
    if (keys != nullptr) {
        *keys = words;
    }
    return alternation(words);
}

Map mapOf(const Table& table)
{
    Map map;
    for (const auto& [key, value] : table) {
        map.emplace(fromUtf8(key), fromUtf8(value));
    }
    return map;
}

const AddressTables& addressTables()
{
    // Built on first use and then constant; the language makes the initialisation of a local
    // static happen once, even with several threads.
    static const AddressTables built = [] {
        AddressTables t;
        t.streetTypes = mapOf(kStreetTypes);
        t.directions = mapOf(kDirections);
        t.units = mapOf(kAddressUnits);
        t.digitWords = mapOf(kDigitWords);
        const icu::UnicodeString digits = keysAlternation(kDigitWords);
        const icu::UnicodeString number = u"(?:" + digits + u")(?:\\s+(?:" + digits + u"))*";
        // The groups are the house number, an optional direction, a name of one or two words, the
        // street type, and an optional unit with its number. The house number has to start with a
        // digit word, so "12 main street" is no match, while a unit number may also be plain
        // digits.
        const icu::UnicodeString pattern = u"(?i)\\b(" + number + u")\\s+(?:(" + keysAlternation(kDirections) +
                                           u")\\s+)?(\\w+(?:\\s+\\w+)?)\\s+(" +
                                           keysAlternation(kStreetTypes, &t.streetTypeKeys) + u")(?:\\s+(" +
                                           keysAlternation(kAddressUnits) + u")\\s+(" + number + u"|\\d+))?\\b";
        t.pattern = CompiledPattern(pattern);
        return t;
    }();
    return built;
}

// Accepts decimal digits of any script, stepping by code point; an empty token is not a number.
bool isDecimalInteger(const icu::UnicodeString& token)
{
    if (token.isEmpty()) {
        return false;
    }
    for (int32_t i = 0; i < token.length(); i = token.moveIndex32(i, 1)) {
        if (u_charType(token.char32At(i)) != U_DECIMAL_DIGIT_NUMBER) {
            return false;
        }
    }
    return true;
}

// Digit words and whole numbers from `at` on, concatenated without arithmetic.
icu::UnicodeString readNumber(const std::vector<icu::UnicodeString>& tokens, size_t& at)
{
    // `at` ends on the first token that is not a number, and does not move if there is none. Digit
    // tokens join in as they are: in "one 25 main street" the house number becomes "125".
    const Map& digits = addressTables().digitWords;
    icu::UnicodeString number;
    while (at < tokens.size()) {
        if (auto it = digits.find(tokens[at]); it != digits.end()) {
            number.append(it->second);
        } else if (isDecimalInteger(tokens[at])) {
            number.append(tokens[at]);
        } else {
            break;
        }
        ++at;
    }
    return number;
}

icu::UnicodeString capitalised(const icu::UnicodeString& word)
{
    if (word.isEmpty()) {
        return word;
    }
    // The end of the first code point, not of the first UTF-16 unit, so a surrogate pair is not
    // split.
    const int32_t second = word.moveIndex32(0, 1);
    return upperCased(icu::UnicodeString(word, 0, second)) + lowerCased(icu::UnicodeString(word, second));
}

// Returns the written form, or nothing if the tokens do not hold up as an address.
std::optional<icu::UnicodeString> readStreetAddress(const icu::UnicodeString& matched)
{
    const AddressTables& t = addressTables();
    const std::vector<icu::UnicodeString> tokens = splitHorizontal(lowerCased(matched));
    // The least that can form an address is a number, a name and a street type.
    if (tokens.size() < 3) {
        return std::nullopt;
    }
    size_t at = 0;
    std::vector<icu::UnicodeString> parts;
    const icu::UnicodeString house = readNumber(tokens, at);
    if (house.isEmpty()) {
        return std::nullopt;
    }
    parts.push_back(house);
    if (at < tokens.size()) {
        if (auto it = t.directions.find(tokens[at]); it != t.directions.end()) {
            parts.push_back(it->second);
            ++at;
        }
    }
    // The name runs up to the next street type or unit word, whichever comes first.
    size_t nameWords = 0;
    while (at < tokens.size() && t.streetTypes.count(tokens[at]) == 0 && t.units.count(tokens[at]) == 0) {
        parts.push_back(capitalised(tokens[at]));
        ++at;
        ++nameWords;
    }
    // The pattern can take a direction or a digit word for the name, this reader cannot. In "one
    // north street" the word "north" is used up as the direction, no name is left, and the text
    // stays unchanged.
    if (nameWords == 0) {
        return std::nullopt;
    }
    if (at < tokens.size()) {
        if (auto it = t.streetTypes.find(tokens[at]); it != t.streetTypes.end()) {
            parts.push_back(it->second);
            ++at;
        }
    }
    if (at < tokens.size()) {
        if (auto it = t.units.find(tokens[at]); it != t.units.end()) {
            ++at;
            const icu::UnicodeString unitNumber = readNumber(tokens, at);
            if (!unitNumber.isEmpty()) {
                parts.push_back(it->second);
                parts.push_back(unitNumber);
            }
        }
    }
    icu::UnicodeString result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result.append(u' ');
        }
        result.append(parts[i]);
    }
    return result;
}

} // namespace

const LanguageSet& AddressFormatter::languages()
{
    static const LanguageSet all;
    return all;
}

icu::UnicodeString AddressFormatter::transform(const icu::UnicodeString& text, TransformContext&) const
{
    const AddressTables& t = addressTables();
    // Every address is a run of word characters and white space around its
    // street type, so only such runs are searched.
    const WordIndex index(text);
    const CompiledPattern::Regions regions = wordRegions(text, index, t.streetTypeKeys, isWordOrSpace, isWordOrSpace);
    if (regions.empty()) {
        return text;
    }
    // An empty result from the reader tells `replace` to keep the matched text.
    return t.pattern.replace(text, regions, [&](const PatternMatch& match) {
        return readStreetAddress(icu::UnicodeString(text, match.start(), match.end() - match.start()));
    });
}

} // namespace velmotransform
