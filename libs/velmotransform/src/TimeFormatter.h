#pragma once

#include <velmotransform/TextTransformer.h>

#include <optional>
#include <string_view>

namespace velmotransform {

/// Writes clock times spoken in English words: "five thirty pm" → "5:30 PM",
/// "seven o'clock" → "7:00", "quarter to five" → "4:45".
class TimeFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "time";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;

    /// Minutes of spoken minute words ("oh five", "forty-five"); none when unreadable.
    static std::optional<int> readMinutes(const icu::UnicodeString& words);
};

} // namespace velmotransform
