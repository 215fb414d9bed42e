#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Writes street addresses spoken in words: "one two three north main street" gives "123 N Main Street".
class AddressFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "address";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
