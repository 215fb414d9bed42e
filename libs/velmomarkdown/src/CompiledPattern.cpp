/*
 * Compiles a pattern once with ICU and runs it on Qt string views, giving results as UTF-16
 * offsets into the view. Each call makes its own matcher, so no match state stays in the shared
 * pattern. An ICU error during matching is reported as no match.
 */
#include "CompiledPattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>

namespace velmomarkdown {

CompiledPattern::CompiledPattern(const char16_t* pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        std::fprintf(stderr, "velmomarkdown: a fixed pattern does not compile: %s\n", u_errorName(status));
        std::abort();
    }
    m_pattern = std::move(compiled);
}

CompiledPattern::~CompiledPattern() = default;

namespace {

// A read-only alias of the view's units: no copy.
icu::UnicodeString aliasOf(QStringView text)
{
    // The false tells ICU that the units need not end in a NUL. The alias is valid only as long as
    // the view's text.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

} // namespace

std::optional<PatternMatch> CompiledPattern::firstMatch(QStringView text, int from) const
{
    // The matcher refers to this string without copying it, so it must be a named local that
    // outlives the matcher.
    const icu::UnicodeString subject = aliasOf(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher || from > subject.length()) {
        return std::nullopt;
    }
    if (!matcher->find(from, status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    PatternMatch match;
    const int32_t groupCount = matcher->groupCount();
    for (int32_t g = 0; g <= groupCount; ++g) {
        const int32_t start = matcher->start(g, status);
        const int32_t end = matcher->end(g, status);
        if (U_FAILURE(status) || start < 0) {
            // ICU calls do nothing once the status holds an error, so it is cleared for the next
            // group. The placeholder keeps each index equal to its group number.
            status = U_ZERO_ERROR;
            match.groups.push_back({-1, 0});
        } else {
            match.groups.push_back({start, end - start});
        }
    }
    return match;
}

bool CompiledPattern::matchesWhole(QStringView text) const
{
    const icu::UnicodeString subject = aliasOf(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher) {
        return false;
    }
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

} // namespace velmomarkdown
