#pragma once

#include <velmotransform/TransformContext.h>

#include <unicode/unistr.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace velmotransform {

/// Language codes a formatter supports; empty means every language.
using LanguageSet = std::set<std::string, std::less<>>;

/// Contract of every formatter. Implementations are stateless; each also has a
/// static `kId` (registry key) and a static `languages()`.
class TextTransformer {
public:
    virtual ~TextTransformer() = default;
    /// Synchronous, never fails; returns the input when there is nothing to do.
    virtual icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const = 0;
};

using TransformerFactory = std::function<std::unique_ptr<TextTransformer>()>;

} // namespace velmotransform
