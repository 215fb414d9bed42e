/*
 * Turns spoken names of punctuation into marks, one phrase after another, and then cleans up the
 * spacing. tableCode reduces the requested language to a key of the table, and compiledLanguage
 * returns its phrases sorted and compiled from a cache shared by the process. transform works on
 * one changing text and keeps the word index in step with it after each phrase, so later phrases
 * search what earlier ones left.
 */
#include "PunctuationDictation.h"

#include "SpokenPunctuationTable.h"
#include "TextSupport.h"
#include "WordIndex.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmotransform {

namespace {

struct CompiledMark {
    AnchoredPhrase phrase;
    icu::UnicodeString mark;
};

using CompiledLanguage = std::vector<CompiledMark>;

// The phrases of a language, longest first so that a phrase wins over the
// phrases it contains, each compiled once per process on first use.
const CompiledLanguage& compiledLanguage(const std::string& code)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const CompiledLanguage>, std::less<>> cache;
    // Held while compiling too, so two threads never build the same language twice. The returned
    // reference stays valid after the unlock because entries are never removed or replaced.
    std::lock_guard guard(mutex);
    if (auto it = cache.find(code); it != cache.end()) {
        return *it->second;
    }
    const SpokenPunctuationTable& table = spokenPunctuationTable();
    // The code must be a key of the table, as the result is used without a check; tableCode sees
    // to that.
    auto language = table.find(code);
    struct Pair {
        icu::UnicodeString phrase;
        icu::UnicodeString mark;
        int32_t length;
    };
    std::vector<Pair> pairs;
    for (const SpokenMark& entry : language->second) {
        for (std::string_view phrase : entry.phrases) {
            const icu::UnicodeString text = fromUtf8(phrase);
            pairs.push_back({text, fromUtf8(entry.mark), graphemeCount(text)});
        }
    }
    // The stable sort keeps phrases of equal length in the order of the table, so the outcome
    // doesn't vary between runs.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.length > b.length; });
    auto compiled = std::make_unique<CompiledLanguage>();
    for (const Pair& pair : pairs) {
        AnchoredPhrase phrase(pair.phrase, u"(\\s?)");
        if (phrase.isValid()) {
            compiled->push_back({std::move(phrase), pair.mark});
        }
    }
    return *cache.emplace(code, std::move(compiled)).first->second;
}

// The base language without script or region; Chinese of either script is
// "zh", Norwegian Bokmål "no"; languages without a table use English.
std::string tableCode(const std::optional<std::string>& language)
{
    std::string code = language.value_or("en");
    // "zh-Hant" becomes "zh", and "NB_no" first "NB", then "nb" and at last "no". The cut and the
    // lowering must come before the comparison with "nb".
    code = code.substr(0, code.find_first_of("-_"));
    for (char& c : code) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (code == "nb") {
        code = "no";
    }
    return spokenPunctuationTable().count(code) > 0 ? code : "en";
}

icu::UnicodeString tidied(icu::UnicodeString text)
{
    // One pass halves a run of spaces at best, so it repeats: five spaces become three, then two,
    // then one.
    while (text.indexOf(u"  ") >= 0) {
        text.findAndReplace(u"  ", u" ");
    }
    icu::UnicodeString result;
    int32_t lineStart = 0;
    while (true) {
        const int32_t newline = text.indexOf(u'\n', lineStart);
        const int32_t lineEnd = newline < 0 ? text.length() : newline;
        // Trims each line by itself, so spaces around a line break go while the break and any
        // empty lines stay.
        result.append(trimHorizontal(icu::UnicodeString(text, lineStart, lineEnd - lineStart)));
        if (newline < 0) {
            break;
        }
        result.append(u'\n');
        lineStart = newline + 1;
    }
    return result;
}

} // namespace

const LanguageSet& PunctuationDictation::languages()
{
    // "zh" and "no" are what callers pass for Chinese and Norwegian modes.
    static const LanguageSet set = {"en", "es", "fr", "de", "it", "pt", "nl", "ja", "zh-Hans", "zh-Hant", "zh", "ko",
                                    "ru", "pl", "sv", "tr", "ar", "hi", "da", "nb",      "no",      "fi", "cs", "el",
                                    "hu", "ro", "uk", "id", "vi", "th", "he", "ca",      "sk",      "hr", "bg", "ms",
                                    "et", "lv", "lt", "sl", "sr"};
    return set;
}

icu::UnicodeString PunctuationDictation::transform(const icu::UnicodeString& input, TransformContext& context) const
{
    icu::UnicodeString text = input;
    WordIndex index(text);
    const std::string code = tableCode(context.language);
    for (const CompiledMark& entry : compiledLanguage(code)) {
        const std::vector<PatternMatch> found = entry.phrase.matches(text, index);
        if (found.empty()) {
            continue;
        }
        std::vector<WordIndex::Edit> edits;
        edits.reserve(found.size());
        for (const PatternMatch& match : found) {
            // Start and old length refer to the text before the replacements below, followed by
            // the length of the mark.
            edits.push_back({match.start(), match.end() - match.start(), entry.mark.length()});
        }
        // Goes from last to first so that the remaining offsets stay right. Replacing six units by
        // one at 10 first would move a match at 30 to 25.
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            text.replace(it->start(), it->end() - it->start(), entry.mark);
        }
        // The index has to describe the changed text before the next phrase is searched.
        index.update(text, edits);
    }
    return tidied(text);
}

} // namespace velmotransform
