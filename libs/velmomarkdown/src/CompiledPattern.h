#pragma once

#include "velmomarkdown/TextRange.h"

#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace velmomarkdown {

/// One match: the range of the whole match (group 0) and of each capture
/// group; a group that took no part has location -1.
struct PatternMatch {
    std::vector<TextRange> groups;

    TextRange range() const { return groups[0]; }
    bool hasGroup(size_t index) const { return index < groups.size() && groups[index].location >= 0; }
    TextRange group(size_t index) const { return hasGroup(index) ? groups[index] : TextRange{-1, 0}; }
};

/// An ICU regular expression compiled once, for the patterns whose classes
/// (\s, \w, \d) must keep their ICU meaning rather than PCRE2's. Immutable
/// after construction, so one instance may be shared by threads. The patterns
/// are fixed: one that does not compile is a programming error and aborts.
class CompiledPattern {
public:
    explicit CompiledPattern(const char16_t* pattern, uint32_t flags = 0);
    ~CompiledPattern();

    /// The first match in `text` from `from` on.
    std::optional<PatternMatch> firstMatch(QStringView text, int from = 0) const;
    /// Whether the pattern matches the whole text.
    bool matchesWhole(QStringView text) const;

private:
    std::shared_ptr<const icu::RegexPattern> m_pattern;
};

} // namespace velmomarkdown
