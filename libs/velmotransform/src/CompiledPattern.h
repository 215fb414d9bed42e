#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmotransform {

/// One match: the range of the whole match and of each capture group (UTF-16
/// offsets; -1 for a group that took no part).
struct PatternMatch {
    std::vector<std::pair<int32_t, int32_t>> groups;

    int32_t start() const { return groups[0].first; }
    int32_t end() const { return groups[0].second; }
    bool hasGroup(size_t index) const { return index < groups.size() && groups[index].first >= 0; }
    icu::UnicodeString group(const icu::UnicodeString& text, size_t index) const;
};

/// One replacement, in the offsets of the text before it.
struct TextEdit {
    int32_t start;
    int32_t oldLength;
    int32_t newLength;
};

/// An ICU regular expression compiled once. A pattern that does not compile is
/// kept as invalid: it finds nothing and every pass through it leaves the text
/// unchanged. Immutable after construction, so one instance may be shared by
/// threads.
class CompiledPattern {
public:
    CompiledPattern() = default;
    explicit CompiledPattern(const icu::UnicodeString& pattern, uint32_t flags = 0);

    bool isValid() const { return m_pattern != nullptr; }

    using Regions = std::vector<std::pair<int32_t, int32_t>>;

    std::vector<PatternMatch> matches(const icu::UnicodeString& text) const;
    /// Matches inside the given ascending, disjoint regions only; the text
    /// around a region stays visible to "\b" and look-around. Equals the matches
    /// over the whole text when no match can lie outside the regions.
    std::vector<PatternMatch> matches(const icu::UnicodeString& text, const Regions& regions) const;

    using Replacement = std::function<std::optional<icu::UnicodeString>(const PatternMatch&)>;
    /// The match-and-replace pass: all matches over the text, walked from the last
    /// to the first; each whole match is replaced when `replacement` gives a text.
    icu::UnicodeString replace(const icu::UnicodeString& text, const Replacement& replacement) const;
    /// The same pass over the matches inside `regions`; `edits`, when given,
    /// receives the replacements made, ascending.
    icu::UnicodeString replace(const icu::UnicodeString& text, const Regions& regions, const Replacement& replacement,
                               std::vector<TextEdit>* edits = nullptr) const;

private:
    std::shared_ptr<const icu::RegexPattern> m_pattern;
};

/// The regions around each case-insensitive occurrence of one of the
/// (case-folded) `keywords`, stretched backwards over characters for which
/// `before` holds and forwards over those for which `after` holds. Where every
/// match of a pattern is such a stretch around one of its keywords, its
/// matches all lie in these regions, and the rest of the text need not be searched.
CompiledPattern::Regions keywordRuns(const icu::UnicodeString& text, const std::vector<icu::UnicodeString>& keywords,
                                     bool (*before)(UChar32), bool (*after)(UChar32));
/// The same with one character class both ways.
inline CompiledPattern::Regions keywordRuns(const icu::UnicodeString& text,
                                            const std::vector<icu::UnicodeString>& keywords, bool (*inRun)(UChar32))
{
    return keywordRuns(text, keywords, inRun, inRun);
}

/// The regions in ascending order, overlapping or touching ones joined: the
/// form the region-limited matches take.
CompiledPattern::Regions mergedRegions(CompiledPattern::Regions regions);

/// The literal text escaped for use inside a pattern.
icu::UnicodeString escapedPattern(const icu::UnicodeString& literal);

/// The words escaped and joined with "|", longer words first so that an
/// alternative that begins another is tried after it.
icu::UnicodeString alternation(std::vector<icu::UnicodeString> words);

} // namespace velmotransform
