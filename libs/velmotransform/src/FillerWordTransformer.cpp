/*
 * Splits the text into lines, and each line into runs of non-white-space characters. It drops the
 * runs found in the filler list of the context's language and joins the rest with single spaces.
 * The lists are built once into hash sets and picked by language code, with a fallback from
 * regional to base code. A language without a list still has its lines re-spaced. Line breaks are
 * copied over by the line loop, so the number of lines stays the same even when a line loses all
 * its words.
 */
#include "FillerWordTransformer.h"

#include "TextSupport.h"

#include <unicode/uchar.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmotransform {

namespace {

using FillerSet = std::unordered_set<icu::UnicodeString, UnicodeStringHash>;

// Keys are the codes used for lookup, and the words must be lower case because the text is
// lower-cased before it is compared. The transparent comparator lets a string_view be looked up
// without building a string.
const std::map<std::string, FillerSet, std::less<>>& fillerLists()
{
    // Built on the first call and not changed afterwards, so pointers into the map stay valid for
    // the callers.
    static const auto lists = [] {
        const std::map<std::string, std::vector<const char*>> words = {
            {"en", {"uh",   "um", "uhh", "umm",  "uhhh", "ummm", "uhm",  "uhmm", "er",   "err", "errr", "erm",
                    "ermm", "ah", "ahh", "ahhh", "hm",   "hmm",  "hmmm", "mhm",  "mhmm", "mm",  "mmm",  "mmhmm"}},
            {"es", {"eh", "ehh", "ehhh", "em", "emm", "emmm", "ah", "ahh", "mm", "mmm", "hm", "hmm"}},
            {"fr", {"euh", "euhh", "euhhh", "hum", "humm", "hummm", "ah", "ahh", "hm", "hmm", "mm", "mmm"}},
            {"de", {"äh", "ähh", "ähhh", "ähm", "ähmm", "ähmmm", "öh", "öhh", "öhm", "hm", "hmm", "mm", "mmm", "mhm"}},
            {"it", {"eh", "ehh", "ehm", "ehmm", "ehmmm", "uhm", "uhmm", "ah", "ahh", "hm", "hmm", "mm", "mmm"}},
            {"pt", {"uh", "uhh", "uhm", "uhmm", "eh", "ehh", "ehm", "ah", "ahh", "hm", "hmm", "mm", "mmm"}},
            {"zh", {"嗯", "嗯嗯", "额", "呃", "呃呃", "啊", "啊啊"}},
            {"ja", {"えー", "えーと", "えっと", "あー", "あのー", "うーん", "んー", "んーと"}},
            {"ko", {"음", "음음", "어", "어어", "아", "아아", "으음"}},
            {"nl", {"uh", "uhh", "uhm", "uhmm", "eh", "ehh", "ehm", "hm", "hmm", "mm", "mmm"}},
            {"ru", {"э", "ээ", "эээ", "эм", "эмм", "м", "мм", "ммм"}},
            {"ar", {"اه", "آه", "اهه", "امم", "ام", "هم", "همم"}},
            {"hi", {"अं", "उम", "उमम", "हम्म", "आ", "आह", "म्म"}},
            {"tr", {"ee", "eee", "eeee", "ıı", "ııı", "hım", "hımm", "hımmm", "aa", "aaa"}},
            {"pl", {"yyy", "yyyy", "eee", "eeee", "hmm", "hm", "mmm", "mm"}},
            {"sv", {"eh", "ehh", "öh", "öhh", "hm", "hmm", "mm", "mmm", "ah", "ahh"}},
        };
        std::map<std::string, FillerSet, std::less<>> out;
        for (const auto& [code, list] : words) {
            FillerSet& set = out[code];
            for (const char* word : list) {
                set.insert(fromUtf8(word));
            }
        }
        return out;
    }();
    return lists;
}

// The list of a language: Chinese in any script or region uses "zh"; a regional
// code ("de-CH", "nl-BE") falls back to its base language.
const FillerSet* fillerList(std::string_view language)
{
    const auto& lists = fillerLists();
    // Without a separator find_first_of gives npos, and the base is then the whole code.
    const std::string_view base = language.substr(0, language.find_first_of("-_"));
    // The result of find is dereferenced unchecked here, so the "zh" entry must stay in the table.
    if (base == "zh") {
        return &lists.find("zh")->second;
    }
    if (auto it = lists.find(language); it != lists.end()) {
        return &it->second;
    }
    if (auto it = lists.find(base); it != lists.end()) {
        return &it->second;
    }
    // Null means that no word is removed. Codes are compared with their case, so "EN" ends here
    // too.
    return nullptr;
}

bool isWhitespace(UChar32 c)
{
    return u_isUWhiteSpace(c) != 0;
}

icu::UnicodeString cleanedLine(const icu::UnicodeString& line, const FillerSet* fillers)
{
    icu::UnicodeString out;
    int32_t i = 0;
    const int32_t n = line.length();
    while (i < n) {
        while (i < n && isWhitespace(line.char32At(i))) {
            i = line.moveIndex32(i, 1);
        }
        const int32_t start = i;
        while (i < n && !isWhitespace(line.char32At(i))) {
            i = line.moveIndex32(i, 1);
        }
        // No word was found, which happens only when white space ran up to the end of the line.
        if (i == start) {
            break;
        }
        icu::UnicodeString word(line, start, i - start);
        // Only the lower-cased copy is compared, so "Um" is dropped while a kept "So" retains its
        // capital. The whole run has to match: "um," with its comma is not "um".
        if (fillers != nullptr && fillers->count(lowerCased(word)) > 0) {
            continue;
        }
        // The space is written before a kept word, not after it, so a dropped filler leaves
        // neither a double space nor one at the end.
        if (!out.isEmpty()) {
            out.append(u' ');
        }
        out.append(word);
    }
    return out;
}

} // namespace

const LanguageSet& FillerWordTransformer::languages()
{
    // "zh" is what callers pass for Chinese modes; without it those runs would
    // skip the formatter although the Chinese list exists.
    static const LanguageSet set = {"en", "es", "fr", "de", "it", "pt", "zh-Hans", "zh-Hant", "zh",
                                    "ja", "ko", "nl", "ru", "ar", "hi", "tr",      "pl",      "sv"};
    return set;
}

icu::UnicodeString FillerWordTransformer::transform(const icu::UnicodeString& text, TransformContext& context) const
{
    // The pointer leads into the static lists, not into the temporary language code, so it can be
    // used for the whole loop.
    const FillerSet* fillers = fillerList(context.language.value_or("en"));

    // Lines end at "\n"; a "\r\n" ending is a line break too and is kept as it was.
    icu::UnicodeString result;
    int32_t lineStart = 0;
    while (true) {
        int32_t newline = text.indexOf(u'\n', lineStart);
        const int32_t lineEnd = newline < 0 ? text.length() : newline;
        // In "um a\r\nb" the newline is at 5 and the "\r" at 4, so the content ends at 4 and the
        // line gives "a". The "\r" counts as white space and would be lost in cleanedLine, so it
        // is cut off here and written back with the newline.
        const bool crlf = newline >= 0 && lineEnd > lineStart && text.charAt(lineEnd - 1) == u'\r';
        const int32_t contentEnd = crlf ? lineEnd - 1 : lineEnd;
        result.append(cleanedLine(icu::UnicodeString(text, lineStart, contentEnd - lineStart), fillers));
        // The last line has no newline. For a text ending in "\n" it is empty, which keeps that
        // final newline and adds nothing.
        if (newline < 0) {
            break;
        }
        result.append(crlf ? icu::UnicodeString(u"\r\n") : icu::UnicodeString(u'\n'));
        lineStart = newline + 1;
    }
    return result;
}

} // namespace velmotransform
