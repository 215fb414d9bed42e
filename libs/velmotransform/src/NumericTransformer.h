#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Rewrites number words word by word: ordinals to short written forms, ten and
/// above to digits, zero to nine spelled out or as digits (the context's `digits`).
class NumericTransformer final : public TextTransformer {
public:
    static constexpr std::string_view kId = "num";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
