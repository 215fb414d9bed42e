#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Turns British spellings into American ones by a fixed word table.
class AmericanSpellingFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "american";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
