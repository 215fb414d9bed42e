#pragma once

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/unistr.h>

#include <unordered_map>
#include <utility>
#include <vector>

namespace velmotransform {

/// A table of whole words matched case-insensitively by one pattern (longer
/// words first) with the value of each word. Immutable; shareable by threads.
class WordTable {
 public:
  using Pairs = std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>>;

  explicit WordTable(const Pairs& pairs);

  const CompiledPattern& pattern() const { return m_pattern; }
  /// The value of a matched word, compared by case fold; null when absent.
  const icu::UnicodeString* valueFor(const icu::UnicodeString& word) const;

  /// Every table word replaced by its value as it stands.
  icu::UnicodeString replaceWords(const icu::UnicodeString& text) const;
  /// Every table word replaced by its value in the case of the word replaced.
  icu::UnicodeString replaceWordsFollowingCase(const icu::UnicodeString& text) const;

 private:
  CompiledPattern m_pattern;
  std::unordered_map<icu::UnicodeString, icu::UnicodeString, UnicodeStringHash> m_values;
};

/// `value` (lower case) in the case of `matched`: all capitals when the matched
/// word is all capitals and longer than one character, a capital first letter
/// when the matched word starts with one, else as it stands.
icu::UnicodeString followingCase(const icu::UnicodeString& matched, const icu::UnicodeString& value);

}  // namespace velmotransform
