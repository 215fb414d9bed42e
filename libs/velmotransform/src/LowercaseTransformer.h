#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Lower-cases the text but keeps names, the pronoun I and words with an inner capital.
class LowercaseTransformer final : public TextTransformer {
public:
    static constexpr std::string_view kId = "lct";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
