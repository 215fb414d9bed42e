#pragma once

#include "EnglishTagger.h"
#include "TextSupport.h"

#include <velmotransform/TransformContext.h>

#include <optional>
#include <ostream>
#include <string>

namespace velmotransform::testing {

/// Runs one formatter directly over UTF-8 text with a fresh context.
template <typename Formatter>
std::string apply(const std::string& text, std::optional<std::string> language = "en", bool digits = false)
{
    static EnglishTagger tagger;
    const icu::UnicodeString input = fromUtf8(text);
    tagger.setString(input);
    TransformContext context{tagger, digits, std::move(language), input};
    return toUtf8(Formatter().transform(input, context));
}

/// One row of a golden table.
struct Golden {
    std::string input;
    std::string expected;
};

inline std::ostream& operator<<(std::ostream& out, const Golden& golden)
{
    return out << '"' << golden.input << "\" -> \"" << golden.expected << '"';
}

} // namespace velmotransform::testing
