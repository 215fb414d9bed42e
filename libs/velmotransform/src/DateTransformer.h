#pragma once

#include <velmotransform/TextTransformer.h>

#include <optional>
#include <string_view>

namespace velmotransform {

/// Writes spoken English dates: "march fifteenth" → "March 15",
/// "january fifth twenty twenty four" → "January 5, 2024", "the third of may" → "May 3".
class DateTransformer final : public TextTransformer {
public:
    static constexpr std::string_view kId = "date";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;

    /// Year of spoken year words ("twenty twenty four", "nineteen oh five"); none when unreadable.
    static std::optional<int> readYear(const icu::UnicodeString& words);
};

} // namespace velmotransform
