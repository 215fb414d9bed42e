#pragma once

#include "CompiledPattern.h"
#include "WordTable.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace velmotransform {

/// Process-wide cache of the compiled number patterns, built per language on
/// first use. Any thread.
class NumericRegexCache {
public:
    static NumericRegexCache& shared();

    /// None when the table has no entry for the language.
    std::shared_ptr<const WordTable> ordinals(std::string_view language);
    /// Small-number words to their digits.
    std::shared_ptr<const WordTable> smallWords(std::string_view language);
    std::shared_ptr<const WordTable> largeNumbers(std::string_view language);

private:
    NumericRegexCache() = default;

    using Cache = std::map<std::string, std::shared_ptr<const WordTable>, std::less<>>;
    template <typename Build>
    std::shared_ptr<const WordTable> lookup(Cache& cache, std::string_view language, Build build);

    std::mutex m_lock;
    Cache m_ordinalCache;
    Cache m_smallWordCache;
    Cache m_largeNumberCache;
};

} // namespace velmotransform
