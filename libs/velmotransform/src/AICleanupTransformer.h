#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Removes the typographic habits of language-model output: dashes as sentence glue, ellipses, repeated marks, loose spacing.
class AICleanupTransformer final : public TextTransformer {
public:
    static constexpr std::string_view kId = "aic";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
