/*
 * Replaces swear words by milder ones from a table for the language, with the capitals of the
 * matched text carried over. The table is compiled once into anchored phrases. transform picks the
 * language, collects the matches of all its phrases against the unchanged input, sorts them by
 * position and then builds the result in one pass from left to right. Collecting first and writing
 * later lets overlaps be settled before anything is replaced.
 */
#include "ProfanitySoftener.h"

#include "TextSupport.h"
#include "WordIndex.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmotransform {

namespace {

using WordPairs = std::vector<std::pair<const char*, const char*>>;

// Swear word (lower case) to its milder word, language by language.
const std::map<std::string, WordPairs, std::less<>> kSofteningTable = {
    {"en", {{"fuck", "heck"},       {"fucking", "hecking"}, {"fucked", "hecked"},   {"fucker", "jerk"},
            {"shit", "crap"},       {"shitty", "crappy"},   {"bullshit", "nonsense"}, {"damn", "darn"},
            {"damned", "darned"},   {"goddamn", "goshdarn"}, {"ass", "butt"},       {"asshole", "jerk"},
            {"badass", "awesome"},  {"bitch", "witch"},     {"bitchy", "moody"},    {"bastard", "jerk"},
            {"crap", "crud"},       {"crappy", "lousy"},    {"hell", "heck"},       {"piss", "ticked"},
            {"pissed", "ticked"},   {"pissing", "annoying"}}},
    {"es", {{"mierda", "rayos"},   {"mierdas", "rayos"},   {"joder", "jolín"},      {"jodido", "fastidiado"},
            {"jodidos", "fastidiados"}, {"puta", "tonta"},  {"puto", "tonto"},       {"coño", "caramba"},
            {"cojones", "narices"}, {"cabrón", "tonto"},    {"cabrona", "tonta"},    {"culo", "trasero"},
            {"carajo", "caracoles"}, {"chingada", "fregada"}, {"chingar", "fregar"}}},
    {"fr", {{"merde", "zut"},      {"merdes", "zut"},      {"putain", "punaise"},   {"pute", "idiote"},
            {"bordel", "bazar"},   {"connard", "idiot"},   {"connasse", "idiote"},  {"foutre", "ficher"},
            {"fous", "fiches"},    {"enculé", "imbécile"}, {"salaud", "crétin"},    {"salope", "peste"},
            {"chier", "zut"},      {"fait chier", "c'est embêtant"}}},
    {"de", {{"scheiße", "mist"},   {"scheisse", "mist"},   {"scheiß", "mist"},      {"fick", "verdammt"},
            {"ficken", "verflixt"}, {"arsch", "hintern"},  {"arschloch", "idiot"},  {"verdammt", "verflixt"},
            {"kacke", "mist"},     {"hurensohn", "trottel"}, {"wichser", "trottel"}, {"fotze", "blödmann"}}},
    {"it", {{"cazzo", "cavolo"},   {"cazzi", "cavoli"},    {"merda", "accidenti"},  {"merde", "accidenti"},
            {"stronzo", "stupido"}, {"stronza", "stupida"}, {"minchia", "accipicchia"}, {"puttana", "stupida"},
            {"vaffanculo", "vai via"}, {"culo", "sedere"}, {"coglione", "stupido"}}},
    {"pt", {{"merda", "droga"},    {"merdas", "drogas"},   {"porra", "puxa"},       {"porras", "puxa"},
            {"caralho", "caramba"}, {"foda", "droga"},     {"fodido", "ferrado"},   {"puta", "boba"},
            {"puto", "chateado"},  {"cu", "traseiro"},     {"cacete", "caramba"}}},
    {"nl", {{"kut", "stom"},       {"kutzooi", "rommel"},  {"godverdomme", "gossie"}, {"verdomme", "verdorie"},
            {"shit", "stront"},    {"klootzak", "sukkel"}, {"lul", "sukkel"},       {"tering", "jeetje"},
            {"kanker", "rot"}}},
    {"ru", {{"блядь", "блин"},     {"бля", "блин"},        {"сука", "плохой"},      {"суки", "плохие"},
            {"хуй", "фиг"},        {"хуя", "фига"},        {"пиздец", "капец"},     {"пизда", "фигня"},
            {"ебать", "блин"},     {"ебаный", "чертов"},   {"дерьмо", "фигня"},     {"жопа", "попа"}}},
    {"pl", {{"kurwa", "kurczę"},   {"kurwy", "kurczę"},    {"cholera", "licho"},    {"dupa", "tyłek"},
            {"dupek", "głupek"},   {"gówno", "bzdura"},    {"pierdolić", "pieprzyć"}, {"pierdol", "pieprz"},
            {"skurwysyn", "łajdak"}, {"chuj", "głupek"}}},
    {"sv", {{"fan", "tusan"},      {"jävla", "förbaskat"}, {"jävlar", "tusan"},     {"helvete", "jösses"},
            {"skit", "strunt"},    {"skita", "strunta"},   {"fitta", "idiot"},      {"kuk", "tok"},
            {"hora", "dumskalle"}}},
    {"tr", {{"siktir", "defol"},   {"siktiğimin", "lanet"}, {"amına", "kahretsin"}, {"orospu", "aptal"},
            {"göt", "kıç"},        {"bok", "saçmalık"},    {"piç", "serseri"}}},
};

// A phrase ready for searching, with its replacement already converted from UTF-8 so that
// transform does no conversion for each match.
struct CompiledWord {
    AnchoredPhrase phrase;
    icu::UnicodeString replacement;
};

using CompiledTable = std::map<std::string, std::vector<CompiledWord>, std::less<>>;

const CompiledTable& compiledTable()
{
    // Built by the first call; the language guarantees that concurrent first calls wait for it,
    // and later calls only read.
    static const CompiledTable table = [] {
        CompiledTable out;
        for (const auto& [code, pairs] : kSofteningTable) {
            // Creates the entry for the language even if none of its phrases compiles, so the
            // lookup in transform still finds the code and doesn't fall back to English.
            std::vector<CompiledWord>& words = out[code];
            for (const auto& [word, replacement] : pairs) {
                AnchoredPhrase phrase(fromUtf8(word));
                // A phrase that doesn't compile is left out, and the rest of the table stays
                // usable.
                if (phrase.isValid()) {
                    words.push_back({std::move(phrase), fromUtf8(replacement)});
                }
            }
        }
        return out;
    }();
    return table;
}

// Carries the case of the match over in three steps: "DAMN" gives "DARN", "Damn" gives "Darn", and
// "damn" or "dAMN" gives "darn".
icu::UnicodeString inCaseOf(const icu::UnicodeString& matched, const icu::UnicodeString& replacement)
{
    // One capital letter alone doesn't show that the speaker meant all capitals, so a match of a
    // single character goes on to the first-letter rule.
    if (matched.countChar32() > 1 && matched == upperCased(matched)) {
        return upperCased(replacement);
    }
    if (!matched.isEmpty() && u_isupper(matched.char32At(0))) {
        // Steps over a whole code point, so a first character stored as two UTF-16 units isn't cut
        // in half. Only that character is raised; the rest keeps the table's spelling, as in "Vai
        // via".
        const int32_t second = replacement.moveIndex32(0, 1);
        return upperCased(icu::UnicodeString(replacement, 0, second)) + icu::UnicodeString(replacement, second);
    }
    return replacement;
}

// A replacement waiting to be applied. Both offsets refer to the unchanged input, in UTF-16 units,
// and end is exclusive.
struct Found {
    int32_t start;
    int32_t end;
    icu::UnicodeString replacement;
};

} // namespace

const LanguageSet& ProfanitySoftener::languages()
{
    // The same eleven codes as the keys of kSofteningTable. A code added here without a table
    // there would be softened with the English words.
    static const LanguageSet set = {"en", "es", "fr", "de", "it", "pt", "nl", "ru", "pl", "sv", "tr"};
    return set;
}

icu::UnicodeString ProfanitySoftener::transform(const icu::UnicodeString& text, TransformContext& context) const
{
    // A regional code ("pt-BR") uses its base language's table.
    std::string code = context.language.value_or("en");
    // Without a separator find_first_of returns npos, and substr then keeps the whole code.
    code = code.substr(0, code.find_first_of("-_"));
    const CompiledTable& table = compiledTable();
    auto language = table.find(code);
    if (language == table.end()) {
        // Languages without a table use English. The result is dereferenced without a further
        // check, so the table must keep its "en" entry.
        language = table.find("en");
    }

    // Every match is taken from the unchanged input, so no softened word is
    // softened again.
    const WordIndex index(text);
    // The English table shows why this matters: it has "crap" as a replacement and also as a key
    // that leads to "crud". Replacing in place could therefore change one word twice, depending on
    // the order of the table. The index can also serve every phrase, because the text under it
    // stays the same.
    std::vector<Found> found;
    for (const CompiledWord& word : language->second) {
        for (const PatternMatch& match : word.phrase.matches(text, index)) {
            const icu::UnicodeString matched(text, match.start(), match.end() - match.start());
            found.push_back({match.start(), match.end(), inCaseOf(matched, word.replacement)});
        }
    }
    if (found.empty()) {
        return text;
    }
    // Overlapping matches ("fait chier" and "chier"): the one that starts
    // first, and of those the longer, is applied; the others are dropped.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    icu::UnicodeString result;
    int32_t copied = 0;
    for (const Found& match : found) {
        // copied is the end of the last match applied. In "oh fait chier" the long phrase covers 3
        // to 13 and "chier" 8 to 13; once the first is applied copied is 13, so the second is
        // skipped. A match that starts exactly at copied only touches the one before and is still
        // applied.
        if (match.start < copied) {
            continue;
        }
        // Copies the untouched text between the last applied match and this one; the append after
        // the loop does the same for the tail.
        result.append(text, copied, match.start - copied);
        result.append(match.replacement);
        copied = match.end;
    }
    result.append(text, copied, text.length() - copied);
    return result;
}

} // namespace velmotransform
