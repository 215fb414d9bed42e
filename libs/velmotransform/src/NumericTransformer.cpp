#include "NumericTransformer.h"

#include "NumericRegexCache.h"
#include "NumericTables.h"
#include "TextSupport.h"

namespace velmotransform {

const LanguageSet& NumericTransformer::languages() {
  static const LanguageSet set;
  return set;
}

icu::UnicodeString NumericTransformer::transform(const icu::UnicodeString& text, TransformContext& context) const {
  NumericRegexCache& cache = NumericRegexCache::shared();
  const std::string language = context.language.value_or("en");
  icu::UnicodeString current = text;

  if (context.digits) {
    if (auto ordinals = cache.ordinals(language)) {
      current = ordinals->replaceWords(current);
    }
    if (auto small = cache.smallWords(language)) {
      current = small->replaceWords(current);
    }
  } else {
    // Lone digits are spelled out before the ordinals are written, so that the
    // digit of a written ordinal ("1º", "1.", "2:a") is not spelled out again.
    const auto& table = NumericTables::smallNumbers();
    if (auto it = table.find(language); it != table.end()) {
      const auto& words = it->second;
      const icu::UnicodeString source = current;
      current = cache.singleDigit().replace(source, [&](const PatternMatch& match) -> std::optional<icu::UnicodeString> {
        const icu::UnicodeString digit = match.group(source, 1);
        if (digit.length() != 1) {
          return std::nullopt;
        }
        return fromUtf8(words[static_cast<size_t>(digit.charAt(0) - u'0')]);
      });
    }
    if (auto ordinals = cache.ordinals(language)) {
      current = ordinals->replaceWords(current);
    }
  }

  if (auto large = cache.largeNumbers(language)) {
    current = large->replaceWords(current);
  }
  return current;
}

}  // namespace velmotransform
