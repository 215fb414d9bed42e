#include "WordIndex.h"

#include "WordTable.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace velmotransform {

namespace {

// A character of a word run as forEachWord delimits them, and whether it is a
// joiner (left out when it opens a run). ASCII is decided without property look-ups.
bool inWordRun(UChar32 c, bool& joiner)
{
    if (c < 0x80) {
        joiner = false;
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    }
    joiner = u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR;
    return joiner || isWordCharacter(c);
}

} // namespace

WordIndex::WordIndex(const icu::UnicodeString& text)
{
    // Same words as forEachWord, but without a call per word and with ASCII
    // words folded in place: this runs after every change in the formatters
    // that use it.
    const char16_t* chars = text.getBuffer();
    const int32_t n = text.length();
    icu::UnicodeString word;
    int32_t i = 0;
    while (i < n) {
        UChar32 c = 0;
        bool joiner = false;
        bool found = false;
        while (i < n && !found) {
            const int32_t at = i;
            U16_NEXT(chars, i, n, c);
            if (inWordRun(c, joiner)) {
                i = at;
                found = true;
            }
        }
        if (!found) {
            break;
        }
        int32_t start = -1;
        int32_t end = i;
        bool ascii = true;
        while (i < n) {
            const int32_t at = i;
            U16_NEXT(chars, i, n, c);
            if (!inWordRun(c, joiner)) {
                i = at;
                break;
            }
            if (start < 0 && !joiner) {
                start = at;
            }
            ascii = ascii && c < 0x80;
            end = i;
        }
        if (start < 0) {
            continue;
        }
        if (ascii) {
            word.remove();
            for (int32_t k = start; k < end; ++k) {
                const char16_t ch = chars[k];
                word.append(static_cast<char16_t>(ch >= u'A' && ch <= u'Z' ? ch + 32 : ch));
            }
        } else {
            word.setTo(text, start, end - start);
            word.foldCase();
        }
        m_words[word].emplace_back(start, end);
    }
}

const WordIndex::Ranges* WordIndex::find(const icu::UnicodeString& folded) const
{
    auto it = m_words.find(folded);
    return it == m_words.end() ? nullptr : &it->second;
}

AnchoredPhrase::AnchoredPhrase(const icu::UnicodeString& phrase, const icu::UnicodeString& prefix,
                               const icu::UnicodeString& suffix)
{
    icu::UnicodeString pattern(prefix);
    pattern.append(u"\\b").append(escapedPattern(phrase)).append(u"\\b").append(suffix);
    m_pattern = CompiledPattern(pattern, UREGEX_CASE_INSENSITIVE);

    int32_t bestStart = 0;
    int32_t bestEnd = 0;
    forEachWord(phrase, [&](int32_t start, int32_t end) {
        if (end - start > bestEnd - bestStart) {
            bestStart = start;
            bestEnd = end;
        }
    });
    if (bestEnd > bestStart) {
        m_anchor = icu::UnicodeString(phrase, bestStart, bestEnd - bestStart);
        m_anchor.foldCase();
        // Case-insensitive matching can only shorten the text matched (a
        // ligature for two letters); the margins allow for it and for a prefix
        // of a few characters.
        m_before = 2 * bestStart + 4;
        m_after = suffix.isEmpty() ? 2 * (phrase.length() - bestEnd) + 4 : -1;
    }
}

bool AnchoredPhrase::mayMatch(const WordIndex& index) const
{
    return m_anchor.isEmpty() || index.find(m_anchor) != nullptr;
}

std::vector<PatternMatch> AnchoredPhrase::matches(const icu::UnicodeString& text, const WordIndex& index) const
{
    if (m_anchor.isEmpty()) {
        return m_pattern.matches(text);
    }
    const WordIndex::Ranges* occurrences = index.find(m_anchor);
    if (occurrences == nullptr) {
        return {};
    }
    CompiledPattern::Regions regions;
    regions.reserve(occurrences->size());
    for (const auto& [start, end] : *occurrences) {
        regions.emplace_back(std::max(0, start - m_before),
                             m_after < 0 ? text.length() : std::min(text.length(), end + m_after));
    }
    return m_pattern.matches(text, mergedRegions(std::move(regions)));
}

CompiledPattern::Regions wordRegions(const icu::UnicodeString& text, const WordIndex& index,
                                     const std::vector<icu::UnicodeString>& words, bool (*before)(UChar32),
                                     bool (*after)(UChar32))
{
    CompiledPattern::Regions regions;
    for (const icu::UnicodeString& word : words) {
        const WordIndex::Ranges* occurrences = index.find(word);
        if (occurrences == nullptr) {
            continue;
        }
        for (auto [start, end] : *occurrences) {
            while (start > 0 && before(text.char32At(start - 1))) {
                start = text.moveIndex32(start, -1);
            }
            while (end < text.length() && after(text.char32At(end))) {
                end = text.moveIndex32(end, 1);
            }
            regions.emplace_back(start, end);
        }
    }
    return mergedRegions(std::move(regions));
}

bool isWordOrSpace(UChar32 c)
{
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u' ' || (c >= 0x09 && c <= 0x0D);
    }
    return isWordCharacter(c) || u_isUWhiteSpace(c);
}

} // namespace velmotransform
