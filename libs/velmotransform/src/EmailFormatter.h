#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Writes e-mail addresses spoken word by word: "anna at example dot com" gives "anna@example.com".
class EmailFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "email";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
