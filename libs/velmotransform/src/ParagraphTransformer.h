#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Starts a new paragraph before a transition phrase and after every four sentences.
class ParagraphTransformer final : public TextTransformer {
public:
    static constexpr std::string_view kId = "para";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
