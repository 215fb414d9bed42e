/*
 * Tidies punctuation without regard to language: dashes become sentence breaks, commas or spaces,
 * long runs of dots, "!" and "?" shrink, and stray spaces go. transform first replaces the dashes,
 * then brings ellipses into one form, applies a fixed list of pattern rewrites in order and
 * finally trims both ends. Each rewrite works on the result of the one before it, so the order is
 * part of the behaviour. The pattern list is built once and shared by all calls.
 */
#include "AICleanupTransformer.h"

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/uchar.h>

#include <array>

namespace velmotransform {

namespace {

// Spaced forms before bare ones, so that " — " is not taken as "—" between two spaces.
constexpr std::array<const char16_t*, 12> kDashForms = {
    u" \u2014 ", u" \u2013 ", u" -- ", u"\u2014 ", u"\u2013 ", u"-- ",
    u" \u2014",  u" \u2013",  u" --",  u"\u2014",  u"\u2013",  u"--",
};

struct Rewrite {
    CompiledPattern pattern;
    icu::UnicodeString replacement; ///< Template with $1, $2.
    // If this text were not part of every possible match, rewrites would be skipped silently. Null
    // selects the check for a space before punctuation instead.
    const char16_t* required;       ///< Text every match contains, to skip texts without it.
};

const std::array<Rewrite, 7>& rewrites()
{
    // Long dot runs shrink first so that the two ellipsis rules can see them: "wait.... Then"
    // becomes "wait... Then" and then "wait. Then". Double spaces come last, to catch those left
    // by earlier rules.
    static const std::array<Rewrite, 7> list = {{
        {CompiledPattern(u"\\.{4,}"), u"...", u"...."},
        {CompiledPattern(u"\\.\\.\\.\\s+([A-Z])"), u". $1", u"..."},
        {CompiledPattern(u"([a-z])\\.\\.\\.\\s+([a-z])"), u"$1, $2", u"..."},
        {CompiledPattern(u"!{2,}"), u"!", u"!!"},
        {CompiledPattern(u"\\?{2,}"), u"?", u"??"},
        {CompiledPattern(u"\\s+([,\\.!?;:])"), u"$1", nullptr},
        {CompiledPattern(u" {2,}"), u" ", u"  "},
    }};
    return list;
}

// Chooses what stands in for a dash from the first character after it: "pm — It" gives "pm. It",
// "well—known" gives "well, known" and "a — 5" gives "a 5". An empty piece, from a dash at the end
// or two in a row, gives one space.
icu::UnicodeString joinerBefore(const icu::UnicodeString& piece)
{
    if (piece.isEmpty()) {
        return u" ";
    }
    const UChar32 first = piece.char32At(0);
    if (u_hasBinaryProperty(first, UCHAR_UPPERCASE)) {
        return u". ";
    }
    if ((U_GET_GC_MASK(first) & U_GC_L_MASK) != 0) {
        return u", ";
    }
    return u" ";
}

icu::UnicodeString withoutDashes(icu::UnicodeString text)
{
    for (const char16_t* formText : kDashForms) {
        const icu::UnicodeString form(formText);
        int32_t at = text.indexOf(form);
        if (at < 0) {
            continue;
        }
        icu::UnicodeString result(text, 0, at);
        while (at >= 0) {
            // Positions refer to the unchanged text while the result grows separately, so
            // replacements of a different length do not shift the search.
            const int32_t pieceStart = at + form.length();
            const int32_t next = text.indexOf(form, pieceStart);
            const int32_t pieceEnd = next < 0 ? text.length() : next;
            const icu::UnicodeString piece(text, pieceStart, pieceEnd - pieceStart);
            result.append(joinerBefore(piece)).append(piece);
            at = next;
        }
        text = result;
    }
    return text;
}

// A white-space character directly before one of , . ! ? ; : (any match of the
// spacing rewrite needs one).
bool hasSpaceBeforePunctuation(const icu::UnicodeString& text)
{
    for (int32_t i = 1; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if ((c == u',' || c == u'.' || c == u'!' || c == u'?' || c == u';' || c == u':') &&
            u_isUWhiteSpace(text.charAt(i - 1))) {
            return true;
        }
    }
    return false;
}

// Fills in a replacement template. A group number is a single digit, so "$" must be followed by
// one; a "$" at the very end is copied as it is.
icu::UnicodeString expanded(const icu::UnicodeString& replacement, const PatternMatch& match,
                            const icu::UnicodeString& text)
{
    icu::UnicodeString out;
    for (int32_t i = 0; i < replacement.length(); ++i) {
        const char16_t c = replacement.charAt(i);
        if (c == u'$' && i + 1 < replacement.length()) {
            out.append(match.group(text, static_cast<size_t>(replacement.charAt(i + 1) - u'0')));
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

const LanguageSet& AICleanupTransformer::languages()
{
    static const LanguageSet all;
    return all;
}

icu::UnicodeString AICleanupTransformer::transform(const icu::UnicodeString& input, TransformContext&) const
{
    icu::UnicodeString text = withoutDashes(input);
    // Turns the single ellipsis character into three dots, the only form the rewrites know.
    text.findAndReplace(u"\u2026", u"...");
    for (const Rewrite& rewrite : rewrites()) {
        const bool possible = rewrite.required != nullptr ? text.indexOf(rewrite.required) >= 0
                                                          : hasSpaceBeforePunctuation(text);
        if (!possible) {
            continue;
        }
        // The match offsets belong to the text that was searched, so the groups are read from this
        // copy.
        const icu::UnicodeString source = text;
        text = rewrite.pattern.replace(source, [&](const PatternMatch& match) {
            return std::optional<icu::UnicodeString>(expanded(rewrite.replacement, match, source));
        });
    }
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    // Stops at start, so a text of nothing but white space comes out empty. This also removes the
    // space left by a dash at the end.
    while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) {
        end = text.moveIndex32(end, -1);
    }
    return icu::UnicodeString(text, start, end - start);
}

} // namespace velmotransform
