/*
 * Finds spoken markers such as "number one" and takes the text between one marker and the next as
 * an item. Each item is trimmed, freed of trailing connecting words and written as a bullet line,
 * below any text that came before the first marker. The text comes back unchanged when there are
 * fewer than two markers or no item has content.
 */
#include "ListFormatter.h"

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <array>
#include <vector>

namespace velmotransform {

namespace {

const CompiledPattern& markerPattern()
{
    static const CompiledPattern pattern(
        u"\\b((?:number|item|step|point|bullet)\\s+(?:one|two|three|four|five|six|seven|eight|nine|ten))\\b",
        UREGEX_CASE_INSENSITIVE);
    return pattern;
}

// Trailing ", and", "," and "and" left by the speech between two items.
const std::array<CompiledPattern, 3>& cleanupPatterns()
{
    // The order matters: for "milk, and" the last pattern alone would leave "milk,", so the
    // combined form has to come first. The last one needs white space before "and", so "sand"
    // stays whole.
    static const std::array<CompiledPattern, 3> patterns = {
        CompiledPattern(u"\\s*,\\s*and\\s*$", UREGEX_CASE_INSENSITIVE),
        CompiledPattern(u"\\s*,\\s*$", UREGEX_CASE_INSENSITIVE),
        CompiledPattern(u"\\s+and\\s*$", UREGEX_CASE_INSENSITIVE),
    };
    return patterns;
}

icu::UnicodeString trimmedAll(const icu::UnicodeString& text)
{
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    // `end` is exclusive, so the code point before it is the one tested.
    while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) {
        end = text.moveIndex32(end, -1);
    }
    return icu::UnicodeString(text, start, end - start);
}

} // namespace

const LanguageSet& ListFormatter::languages()
{
    static const LanguageSet english = {"en"};
    return english;
}

icu::UnicodeString ListFormatter::transform(const icu::UnicodeString& text, TransformContext&) const
{
    const CompiledPattern& marker = markerPattern();
    if (!marker.isValid()) {
        return text;
    }
    const std::vector<PatternMatch> markers = marker.matches(text);
    if (markers.size() < 2) {
        return text;
    }

    std::vector<icu::UnicodeString> items;
    for (size_t i = 0; i < markers.size(); ++i) {
        // The marker itself is left out and its number is not read, so items keep the order in
        // which they were spoken. "Buy number one milk, and number two eggs" gives the items
        // "milk, and" and "eggs", and finally "Buy", "• milk" and "• eggs" on three lines.
        const int32_t from = markers[i].end();
        const int32_t to = i + 1 < markers.size() ? markers[i + 1].start() : text.length();
        icu::UnicodeString item = trimmedAll(icu::UnicodeString(text, from, to - from));
        // Two markers in a row, or a marker at the very end, have nothing between them to list.
        if (item.isEmpty()) {
            continue;
        }
        for (const CompiledPattern& cleanup : cleanupPatterns()) {
            item = cleanup.replace(item, [](const PatternMatch&) { return icu::UnicodeString(); });
        }
        items.push_back(trimmedAll(item));
    }
    if (items.empty()) {
        return text;
    }

    const icu::UnicodeString leadIn = trimmedAll(icu::UnicodeString(text, 0, markers.front().start()));
    icu::UnicodeString result;
    if (!leadIn.isEmpty()) {
        result.append(leadIn).append(u'\n');
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            result.append(u'\n');
        }
        result.append(u"• ").append(items[i]);
    }
    return result;
}

} // namespace velmotransform
