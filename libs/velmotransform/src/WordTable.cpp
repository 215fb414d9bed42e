/*
 * Matches and replaces table words in a text by one of two routes, chosen when the table is built.
 * If every table word consists of word characters, forEachWord cuts the text into words and each
 * is looked up by its case fold; otherwise one regular expression made of all the words is run.
 * Either way the matches come in text order, which replace needs to rebuild the text in a single
 * pass.
 */
#include "WordTable.h"

#include <unicode/uchar.h>

namespace velmotransform {

bool isWordCharacter(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 || c == 0x200C || c == 0x200D;
}

namespace {

// An empty word fails, so a single empty entry sends the whole table to the pattern route.
bool allWordCharacters(const icu::UnicodeString& word)
{
    for (int32_t i = 0; i < word.length(); i = word.moveIndex32(i, 1)) {
        if (!isWordCharacter(word.char32At(i))) {
            return false;
        }
    }
    return !word.isEmpty();
}

bool isJoiner(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR;
}

} // namespace

void forEachWord(const icu::UnicodeString& text, const std::function<void(int32_t, int32_t)>& visit)
{
    const int32_t n = text.length();
    int32_t i = 0;
    while (i < n) {
        while (i < n && !(isWordCharacter(text.char32At(i)) || isJoiner(text.char32At(i)))) {
            i = text.moveIndex32(i, 1);
        }
        const int32_t runStart = i;
        while (i < n && (isWordCharacter(text.char32At(i)) || isJoiner(text.char32At(i)))) {
            i = text.moveIndex32(i, 1);
        }
        // Drops the joiners that open the run: a combining accent followed by "ab" is reported as
        // (1, 3). A run of joiners alone leaves start equal to i and is not reported.
        int32_t start = runStart;
        while (start < i && isJoiner(text.char32At(start))) {
            start = text.moveIndex32(start, 1);
        }
        if (start < i) {
            visit(start, i);
        }
    }
}

WordTable::WordTable(const Pairs& pairs)
{
    std::vector<icu::UnicodeString> words;
    words.reserve(pairs.size());
    for (const auto& [word, value] : pairs) {
        words.push_back(word);
        m_byWordRuns = m_byWordRuns && allWordCharacters(word);
        icu::UnicodeString folded(word);
        folded.foldCase();
        // emplace keeps the first value when two words fold alike, such as "Cat" and "cat".
        m_values.emplace(folded, value);
    }
    if (!m_byWordRuns) {
        icu::UnicodeString pattern(u"\\b(?:");
        pattern.append(alternation(words)).append(u")\\b");
        m_pattern = CompiledPattern(pattern, UREGEX_CASE_INSENSITIVE);
    }
}

const icu::UnicodeString* WordTable::valueFor(const icu::UnicodeString& word) const
{
    icu::UnicodeString folded(word);
    folded.foldCase();
    auto it = m_values.find(folded);
    return it == m_values.end() ? nullptr : &it->second;
}

std::vector<PatternMatch> WordTable::matches(const icu::UnicodeString& text) const
{
    if (!m_byWordRuns) {
        return m_pattern.matches(text);
    }
    std::vector<PatternMatch> found;
    forEachWord(text, [&](int32_t start, int32_t end) {
        if (valueFor(icu::UnicodeString(text, start, end - start)) != nullptr) {
            found.push_back(PatternMatch{{{start, end}}});
        }
    });
    return found;
}

icu::UnicodeString WordTable::replace(const icu::UnicodeString& text, bool followCase) const
{
    const std::vector<PatternMatch> found = matches(text);
    if (found.empty()) {
        return text;
    }
    icu::UnicodeString result;
    // End of the last replaced word in the input. With "cat" mapped to "dog", "the cat sat"
    // appends units 0 to 4, then the value, then the rest from 7.
    int32_t copied = 0;
    for (const PatternMatch& match : found) {
        const icu::UnicodeString word = match.group(text, 0);
        const icu::UnicodeString* value = valueFor(word);
        // copied does not advance here, so the matched text is carried over unchanged with the
        // next piece.
        if (value == nullptr) {
            continue;
        }
        result.append(text, copied, match.start() - copied);
        result.append(followCase ? followingCase(word, *value) : *value);
        copied = match.end();
    }
    result.append(text, copied, text.length() - copied);
    return result;
}

icu::UnicodeString WordTable::replaceWords(const icu::UnicodeString& text) const
{
    return replace(text, false);
}

icu::UnicodeString WordTable::replaceWordsFollowingCase(const icu::UnicodeString& text) const
{
    return replace(text, true);
}

icu::UnicodeString followingCase(const icu::UnicodeString& matched, const icu::UnicodeString& value)
{
    if (matched.isEmpty()) {
        return value;
    }
    // A single capital falls through to the next test: "A" with the value "one" gives "One", not
    // "ONE".
    if (matched == upperCased(matched) && graphemeCount(matched) > 1) {
        return upperCased(value);
    }
    if (u_isUUppercase(matched.char32At(0))) {
        return capitalisedFirst(value);
    }
    return value;
}

} // namespace velmotransform
