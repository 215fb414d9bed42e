#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Replaces swear words by milder words of the same language, keeping the case of what was said.
class ProfanitySoftener final : public TextTransformer {
public:
    static constexpr std::string_view kId = "profanity";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
