#pragma once

#include <velmotransform/TextTransformer.h>

#include <optional>
#include <string_view>

namespace velmotransform {

/// Writes phone numbers dictated as runs of English digit words:
/// "five five five one two three four" → "555-1234".
class PhoneFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "phone";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;

    /// The written number of a matched run of digit words; none below seven digits.
    static std::optional<icu::UnicodeString> readPhoneNumber(const icu::UnicodeString& words);
};

} // namespace velmotransform
