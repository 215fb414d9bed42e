#include "WordTable.h"

#include <unicode/uchar.h>

namespace velmotransform {

WordTable::WordTable(const Pairs& pairs) {
  std::vector<icu::UnicodeString> words;
  words.reserve(pairs.size());
  for (const auto& [word, value] : pairs) {
    words.push_back(word);
    icu::UnicodeString folded(word);
    folded.foldCase();
    m_values.emplace(folded, value);
  }
  icu::UnicodeString pattern(u"\\b(?:");
  pattern.append(alternation(words)).append(u")\\b");
  m_pattern = CompiledPattern(pattern, UREGEX_CASE_INSENSITIVE);
}

const icu::UnicodeString* WordTable::valueFor(const icu::UnicodeString& word) const {
  icu::UnicodeString folded(word);
  folded.foldCase();
  auto it = m_values.find(folded);
  return it == m_values.end() ? nullptr : &it->second;
}

icu::UnicodeString WordTable::replaceWords(const icu::UnicodeString& text) const {
  return m_pattern.replace(text, [&](const PatternMatch& match) -> std::optional<icu::UnicodeString> {
    const icu::UnicodeString* value = valueFor(match.group(text, 0));
    return value ? std::optional<icu::UnicodeString>(*value) : std::nullopt;
  });
}

icu::UnicodeString WordTable::replaceWordsFollowingCase(const icu::UnicodeString& text) const {
  return m_pattern.replace(text, [&](const PatternMatch& match) -> std::optional<icu::UnicodeString> {
    const icu::UnicodeString word = match.group(text, 0);
    const icu::UnicodeString* value = valueFor(word);
    return value ? std::optional<icu::UnicodeString>(followingCase(word, *value)) : std::nullopt;
  });
}

icu::UnicodeString followingCase(const icu::UnicodeString& matched, const icu::UnicodeString& value) {
  if (matched.isEmpty()) {
    return value;
  }
  if (matched == upperCased(matched) && graphemeCount(matched) > 1) {
    return upperCased(value);
  }
  if (u_isUUppercase(matched.char32At(0))) {
    return capitalisedFirst(value);
  }
  return value;
}

}  // namespace velmotransform
