#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Writes web addresses spoken in words ("w w w dot example dot com").
class URLFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "url";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
