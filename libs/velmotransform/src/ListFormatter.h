#pragma once

#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

/// Turns spoken list markers ("number one ... number two") into a lead-in line and bullet lines.
class ListFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "list";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;
};

} // namespace velmotransform
