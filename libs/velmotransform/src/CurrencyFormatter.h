#pragma once

#include <velmotransform/TextTransformer.h>

#include <optional>
#include <string_view>

namespace velmotransform {

/// Writes amounts of money spoken in English number words with a currency sign.
class CurrencyFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "currency";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;

    /// Whole number of spoken number words ("two thousand five hundred"); none
    /// when there are no words or the value leaves the signed 64-bit range.
    static std::optional<long long> readNumber(const icu::UnicodeString& words);
};

} // namespace velmotransform
