#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmotransform {

/// Word tables of the spoken-number normaliser, keyed by exact language code.
struct NumericTables {
    using WordList = std::vector<std::pair<const char*, const char*>>;

    /// Digit 0-9 to its word.
    static const std::map<std::string, std::array<const char*, 10>, std::less<>>& smallNumbers();
    /// Ordinal word to its written form.
    static const std::map<std::string, WordList, std::less<>>& ordinals();
    /// Word to its digit string.
    static const std::map<std::string, WordList, std::less<>>& largeNumbers();
};

} // namespace velmotransform
