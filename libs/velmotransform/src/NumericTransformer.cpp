#include "NumericTransformer.h"

#include "NumericRegexCache.h"
#include "NumericTables.h"
#include "TextSupport.h"

#include <array>

namespace velmotransform {

namespace {

bool isAsciiAlphanumeric(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The hour of a written clock time ("5:30", "7:00 PM"), as the time formatter
// writes it earlier in the pipeline: spelling it out would give "five:30".
bool isClockHour(const icu::UnicodeString& text, int32_t i)
{
    const int32_t n = text.length();
    return i + 3 < n && text.charAt(i + 1) == u':' && isAsciiDigit(text.charAt(i + 2)) &&
           isAsciiDigit(text.charAt(i + 3)) && (i + 4 == n || !isAsciiDigit(text.charAt(i + 4)));
}

// The digit of an amount the currency formatter wrote ("$5", "£5.50"):
// "$five" is never a way to write money.
bool isAmountDigit(const icu::UnicodeString& text, int32_t i)
{
    if (i == 0) {
        return false;
    }
    const char16_t sign = text.charAt(i - 1);
    return sign == u'$' || sign == u'\u20AC' || sign == u'\u00A3' || sign == u'\u00A5';
}

// The day of a date the date formatter wrote ("March 5", "May 3, 2024"): its
// capitalised full month name, one space, then a day of one to nine.
bool isDayOfWrittenDate(const icu::UnicodeString& text, int32_t i)
{
    static const std::array<icu::UnicodeString, 12> kMonthNames = {
        u"January", u"February", u"March",     u"April",   u"May",      u"June",
        u"July",    u"August",   u"September", u"October", u"November", u"December"};
    if (text.charAt(i) == u'0' || i < 2 || text.charAt(i - 1) != u' ') {
        return false;
    }
    for (const icu::UnicodeString& month : kMonthNames) {
        const int32_t start = i - 1 - month.length();
        if (start >= 0 && text.compare(start, month.length(), month) == 0 &&
            (start == 0 || !isAsciiAlphanumeric(text.charAt(start - 1)))) {
            return true;
        }
    }
    return false;
}

// Every ASCII digit with no ASCII letter or digit directly before or after it
// (the matches of "(?<![0-9a-zA-Z])([0-9])(?![0-9a-zA-Z])") replaced by its
// word, except where an earlier formatter wrote it as part of a time, an
// amount of money or a date.
icu::UnicodeString spelledOutDigits(const icu::UnicodeString& text, const std::array<const char*, 10>& words)
{
    icu::UnicodeString result;
    int32_t copied = 0;
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = text.charAt(i);
        if (c < u'0' || c > u'9' || (i > 0 && isAsciiAlphanumeric(text.charAt(i - 1))) ||
            (i + 1 < n && isAsciiAlphanumeric(text.charAt(i + 1))) || isClockHour(text, i) ||
            isAmountDigit(text, i) || isDayOfWrittenDate(text, i)) {
            continue;
        }
        result.append(text, copied, i - copied);
        result.append(fromUtf8(words[static_cast<size_t>(c - u'0')]));
        copied = i + 1;
    }
    if (copied == 0) {
        return text;
    }
    result.append(text, copied, n - copied);
    return result;
}

} // namespace

const LanguageSet& NumericTransformer::languages()
{
    static const LanguageSet set;
    return set;
}

icu::UnicodeString NumericTransformer::transform(const icu::UnicodeString& text, TransformContext& context) const
{
    NumericRegexCache& cache = NumericRegexCache::shared();
    const std::string language = context.language.value_or("en");
    icu::UnicodeString current = text;

    if (context.digits) {
        if (auto ordinals = cache.ordinals(language)) {
            current = ordinals->replaceWords(current);
        }
        if (auto small = cache.smallWords(language)) {
            current = small->replaceWords(current);
        }
    } else {
        // Lone digits are spelled out before the ordinals are written, so that the
        // digit of a written ordinal ("1º", "1.", "2:a") is not spelled out again.
        const auto& table = NumericTables::smallNumbers();
        if (auto it = table.find(language); it != table.end()) {
            const auto& words = it->second;
            current = spelledOutDigits(current, words);
        }
        if (auto ordinals = cache.ordinals(language)) {
            current = ordinals->replaceWords(current);
        }
    }

    if (auto large = cache.largeNumbers(language)) {
        current = large->replaceWords(current);
    }
    return current;
}

} // namespace velmotransform
