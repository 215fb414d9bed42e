#pragma once

#include <unicode/unistr.h>

#include <optional>
#include <string>

namespace velmotransform {

/// The dominant language of a text as a language code ("en", "de", "zh-Hans",
/// "zh-Hant", "nb", "he"); none for a text without letters or when the
/// detector finds none. Any thread.
class LanguageRecognizer {
public:
    static std::optional<std::string> dominantLanguage(const icu::UnicodeString& text);
};

} // namespace velmotransform
