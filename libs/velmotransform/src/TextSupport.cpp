/*
 * Converts text between UTF-8 and ICU's UTF-16 strings and does the casing, trimming, splitting
 * and counting in between. Offsets are UTF-16 code units, but scans step by whole code points so
 * that surrogate pairs are not cut. Casing uses the root locale, so results do not depend on the
 * machine's language. Counting and capitalising work on whole user-visible characters through one
 * break iterator per thread, and each use must set its own text first.
 */
#include "TextSupport.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <memory>

namespace velmotransform {

// Malformed bytes become U+FFFD and raise no error, so such input does not come back unchanged
// from toUtf8.
icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString lowerCased(const icu::UnicodeString& text)
{
    icu::UnicodeString copy(text);
    copy.toLower(icu::Locale::getRoot());
    return copy;
}

icu::UnicodeString upperCased(const icu::UnicodeString& text)
{
    icu::UnicodeString copy(text);
    copy.toUpper(icu::Locale::getRoot());
    return copy;
}

bool isHorizontalWhitespace(UChar32 c)
{
    return u_isblank(c) != 0;
}

// An extra of 0 means blanks only. Line breaks are not blanks here, so they stop the trim: " a\n "
// becomes "a\n".
icu::UnicodeString trimHorizontalAnd(const icu::UnicodeString& text, UChar extra)
{
    auto skip = [extra](UChar32 c) { return isHorizontalWhitespace(c) || (extra != 0 && c == extra); };
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && skip(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start) {
        int32_t before = text.moveIndex32(end, -1);
        if (!skip(text.char32At(before))) {
            break;
        }
        end = before;
    }
    return icu::UnicodeString(text, start, end - start);
}

icu::UnicodeString trimHorizontal(const icu::UnicodeString& text)
{
    return trimHorizontalAnd(text, 0);
}

std::vector<icu::UnicodeString> splitHorizontal(const icu::UnicodeString& text)
{
    std::vector<icu::UnicodeString> pieces;
    int32_t i = 0;
    const int32_t n = text.length();
    while (i < n) {
        while (i < n && isHorizontalWhitespace(text.char32At(i))) {
            i = text.moveIndex32(i, 1);
        }
        int32_t start = i;
        while (i < n && !isHorizontalWhitespace(text.char32At(i))) {
            i = text.moveIndex32(i, 1);
        }
        // Trailing blanks leave i equal to start, so "a  b " gives "a" and "b" with no empty
        // piece.
        if (i > start) {
            pieces.emplace_back(text, start, i - start);
        }
    }
    return pieces;
}

bool startsWith(const icu::UnicodeString& text, const icu::UnicodeString& prefix)
{
    return text.startsWith(prefix) != 0;
}

bool contains(const icu::UnicodeString& text, const icu::UnicodeString& part)
{
    return text.indexOf(part) >= 0;
}

icu::UnicodeString replacingAll(const icu::UnicodeString& text, const icu::UnicodeString& from,
                                const icu::UnicodeString& to)
{
    icu::UnicodeString copy(text);
    copy.findAndReplace(from, to);
    return copy;
}

namespace {

// Character break iterators are costly to create; each thread keeps one.
icu::BreakIterator* characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            it.reset();
        }
        return it;
    }();
    return iterator.get();
}

} // namespace

int32_t graphemeCount(const icu::UnicodeString& text)
{
    icu::BreakIterator* it = characterIterator();
    // Without an iterator the count falls back to code points, so "e" plus a combining accent
    // counts as 2 instead of 1.
    if (it == nullptr) {
        return text.countChar32();
    }
    it->setText(text);
    int32_t count = 0;
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next()) {
        ++count;
    }
    return count;
}

icu::UnicodeString capitalisedFirst(const icu::UnicodeString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    int32_t firstEnd = text.moveIndex32(0, 1);
    if (icu::BreakIterator* it = characterIterator()) {
        it->setText(text);
        int32_t next = it->next();
        if (next != icu::BreakIterator::DONE) {
            firstEnd = next;
        }
    }
    // Only the first character changes, and it may grow: "ßa" becomes "SSa".
    icu::UnicodeString result = upperCased(icu::UnicodeString(text, 0, firstEnd));
    result.append(text, firstEnd, text.length() - firstEnd);
    return result;
}

icu::UnicodeString decimal(long long value, int width)
{
    char buffer[32];
    // The width is a minimum that includes the sign: 7 at width 3 gives "007", -5 gives "-05", and
    // 1234 at width 2 stays "1234".
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return icu::UnicodeString(buffer, -1, icu::UnicodeString::kInvariant);
}

} // namespace velmotransform
