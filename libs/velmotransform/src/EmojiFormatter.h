#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Replaces spoken emoji and symbol names by the characters.
class EmojiFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "emoji";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
