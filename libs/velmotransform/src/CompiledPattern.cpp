/*
 * Wraps an ICU pattern for searching and replacing within chosen regions of a text. `matches`
 * records every hit as group offsets into the original text, and `applied` then asks the callback
 * for replacements and assembles the result. The region helpers confine the search to stretches
 * around keywords, and the pattern helpers turn word lists into regex source. Regions must be
 * ascending and free of overlap, because the assembly copies the text once from front to back.
 */
#include "CompiledPattern.h"

#include <algorithm>

namespace velmotransform {

// A group that took no part in the match gives an empty string, the same as one that matched
// nothing.
icu::UnicodeString PatternMatch::group(const icu::UnicodeString& text, size_t index) const
{
    if (!hasGroup(index)) {
        return {};
    }
    const auto& [start, end] = groups[index];
    return icu::UnicodeString(text, start, end - start);
}

CompiledPattern::CompiledPattern(const icu::UnicodeString& pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, flags, parseError, status));
    // A pattern that does not compile leaves `m_pattern` null and raises no error; `matches` then
    // finds nothing and `replace` returns its text unchanged.
    if (U_SUCCESS(status) && compiled) {
        m_pattern = std::move(compiled);
    }
}

namespace {

// Appends to `found`, so the hits of several regions end up in one list. Entry 0 of each match is
// the whole match, and groups that took no part are stored as -1, -1.
void collect(icu::RegexMatcher& matcher, std::vector<PatternMatch>& found)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groupCount = matcher.groupCount();
    while (matcher.find(status) && U_SUCCESS(status)) {
        PatternMatch match;
        match.groups.reserve(static_cast<size_t>(groupCount) + 1);
        for (int32_t g = 0; g <= groupCount; ++g) {
            int32_t start = matcher.start(g, status);
            int32_t end = matcher.end(g, status);
            if (U_FAILURE(status)) {
                // ICU calls do nothing once the status holds an error, so without the reset all
                // later groups and matches would be lost.
                status = U_ZERO_ERROR;
                start = end = -1;
            }
            match.groups.emplace_back(start, end);
        }
        found.push_back(std::move(match));
    }
}

icu::UnicodeString applied(const icu::UnicodeString& text, const std::vector<PatternMatch>& found,
                           const CompiledPattern::Replacement& replacement, std::vector<TextEdit>* edits = nullptr)
{
    if (found.empty()) {
        return text;
    }
    // Matches do not overlap, so replacing from the last to the first equals
    // assembling the result from the front with the same replacements.
    std::vector<std::optional<icu::UnicodeString>> replacements(found.size());
    bool any = false;
    for (size_t i = found.size(); i-- > 0;) {
        // No value means keep the match, while an empty string deletes it.
        replacements[i] = replacement(found[i]);
        any = any || replacements[i].has_value();
    }
    if (!any) {
        return text;
    }
    icu::UnicodeString result;
    int32_t copied = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (!replacements[i]) {
            continue;
        }
        // With "a bb c" and [2, 4) replaced by "x", this adds "a ", then "x", sets `copied` to 4
        // and records the edit 2, 2, 1. The tail " c" follows after the loop.
        result.append(text, copied, found[i].start() - copied);
        result.append(*replacements[i]);
        copied = found[i].end();
        if (edits != nullptr) {
            // Offsets and old lengths refer to the original text, in ascending order; kept matches
            // leave no entry.
            edits->push_back({found[i].start(), found[i].end() - found[i].start(), replacements[i]->length()});
        }
    }
    result.append(text, copied, text.length() - copied);
    return result;
}

} // namespace

std::vector<PatternMatch> CompiledPattern::matches(const icu::UnicodeString& text) const
{
    return matches(text, Regions{{0, text.length()}});
}

std::vector<PatternMatch> CompiledPattern::matches(const icu::UnicodeString& text, const Regions& regions) const
{
    std::vector<PatternMatch> found;
    if (!m_pattern || regions.empty()) {
        return found;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher) {
        return found;
    }
    // Lets `\b` and lookarounds see the text outside the region, so a region edge inside a word
    // does not pass for a word boundary.
    matcher->useTransparentBounds(true);
    // Keeps `^` and `$` from matching at the region edges.
    matcher->useAnchoringBounds(false);
    for (const auto& [start, end] : regions) {
        matcher->region(start, end, status);
        if (U_FAILURE(status)) {
            return found;
        }
        collect(*matcher, found);
    }
    return found;
}

icu::UnicodeString CompiledPattern::replace(const icu::UnicodeString& text, const Replacement& replacement) const
{
    return applied(text, matches(text), replacement);
}

icu::UnicodeString CompiledPattern::replace(const icu::UnicodeString& text, const Regions& regions,
                                            const Replacement& replacement, std::vector<TextEdit>* edits) const
{
    return applied(text, matches(text, regions), replacement, edits);
}

// Grows each keyword hit to both sides for as long as the predicates accept the characters.
// Keywords must be case-folded already. Hits inside longer words count too, "st" in "best" for
// instance, so a region only says where a match is possible. If letters, digits and spaces are
// accepted, "street" in "12 main street, ok" is found at 8 and yields [0, 14).
CompiledPattern::Regions keywordRuns(const icu::UnicodeString& text, const std::vector<icu::UnicodeString>& keywords,
                                     bool (*before)(UChar32), bool (*after)(UChar32))
{
    CompiledPattern::Regions regions;
    icu::UnicodeString folded(text);
    folded.foldCase();
    // Folding keeps the length for the scripts of the keywords; otherwise offsets
    // would not map back, so the whole text is one region.
    if (folded.length() != text.length()) {
        return {{0, text.length()}};
    }
    for (const icu::UnicodeString& keyword : keywords) {
        for (int32_t at = folded.indexOf(keyword); at >= 0; at = folded.indexOf(keyword, at + 1)) {
            int32_t start = at;
            while (start > 0 && before(text.char32At(start - 1))) {
                start = text.moveIndex32(start, -1);
            }
            int32_t end = at + keyword.length();
            while (end < text.length() && after(text.char32At(end))) {
                end = text.moveIndex32(end, 1);
            }
            regions.emplace_back(start, end);
        }
    }
    // Neighbouring keywords often grow into the same run, which would otherwise be searched twice.
    return mergedRegions(std::move(regions));
}

CompiledPattern::Regions mergedRegions(CompiledPattern::Regions regions)
{
    std::sort(regions.begin(), regions.end());
    CompiledPattern::Regions merged;
    for (const auto& region : regions) {
        // Regions that merely touch are joined as well, so that a match across the shared edge is
        // not missed: [0, 5) and [5, 9) become [0, 9).
        if (!merged.empty() && region.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, region.second);
        } else {
            merged.push_back(region);
        }
    }
    return merged;
}

icu::UnicodeString escapedPattern(const icu::UnicodeString& literal)
{
    icu::UnicodeString out;
    for (int32_t i = 0; i < literal.length(); ++i) {
        const char16_t c = literal.charAt(i);
        // Letters and digits must stay bare, as a backslash would give them a meaning of their
        // own, such as `\b` or `\d`. Units from 0x80 up pass unchanged, which keeps surrogate
        // pairs whole.
        const bool plain =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c >= 0x80 || c == u' ';
        if (!plain) {
            out.append(u'\\');
        }
        out.append(c);
    }
    return out;
}

// Regex alternatives are tried from left to right, so longer words go first: "st" and "street"
// give "street|st", and "st" cannot cut "street" short. The result has no group around it, so
// callers must add one before joining it to other pattern text.
icu::UnicodeString alternation(std::vector<icu::UnicodeString> words)
{
    std::stable_sort(words.begin(), words.end(),
                     [](const icu::UnicodeString& a, const icu::UnicodeString& b) { return a.length() > b.length(); });
    icu::UnicodeString out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            out.append(u'|');
        }
        out.append(escapedPattern(words[i]));
    }
    return out;
}

} // namespace velmotransform
