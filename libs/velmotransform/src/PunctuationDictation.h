#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Replaces punctuation spoken aloud by its marks and tidies spaces and line ends.
class PunctuationDictation final : public TextTransformer {
public:
    static constexpr std::string_view kId = "punctuation";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
