#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Removes hesitation sounds that stand as whole words and re-spaces every line.
class FillerWordTransformer final : public TextTransformer {
public:
    static constexpr std::string_view kId = "fwt";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
