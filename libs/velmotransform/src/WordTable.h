#pragma once

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/unistr.h>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmotransform {

/// A table of whole words matched case-insensitively, as the pattern
/// "\b(?:word|...)\b" with longer words first would match them, with the value
/// of each word. Tables whose words are made of word characters only are
/// matched by looking up each run of word characters, which gives the same
/// matches without a regular-expression scan. Immutable; shareable by threads.
class WordTable {
public:
    using Pairs = std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>>;

    explicit WordTable(const Pairs& pairs);

    /// Every whole-word occurrence of a table word, in text order.
    std::vector<PatternMatch> matches(const icu::UnicodeString& text) const;
    /// The value of a matched word, compared by case fold; null when absent.
    const icu::UnicodeString* valueFor(const icu::UnicodeString& word) const;

    /// Every table word replaced by its value as it stands.
    icu::UnicodeString replaceWords(const icu::UnicodeString& text) const;
    /// Every table word replaced by its value in the case of the word replaced.
    icu::UnicodeString replaceWordsFollowingCase(const icu::UnicodeString& text) const;

private:
    icu::UnicodeString replace(const icu::UnicodeString& text, bool followCase) const;

    bool m_byWordRuns = true;
    CompiledPattern m_pattern;
    std::unordered_map<icu::UnicodeString, icu::UnicodeString, UnicodeStringHash> m_values;
};

/// Whether `c` is a word character of "\w" in the regular expressions.
bool isWordCharacter(UChar32 c);

/// Calls `visit(start, end)` for every word of the text as "\b" delimits
/// words in the regular expressions: combining and format characters never
/// stand at a boundary, so they join their neighbours, and those that open a
/// word are not part of it.
void forEachWord(const icu::UnicodeString& text, const std::function<void(int32_t, int32_t)>& visit);

/// `value` (lower case) in the case of `matched`: all capitals when the matched
/// word is all capitals and longer than one character, a capital first letter
/// when the matched word starts with one, else as it stands.
icu::UnicodeString followingCase(const icu::UnicodeString& matched, const icu::UnicodeString& value);

} // namespace velmotransform
