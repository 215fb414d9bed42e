#include "WordIndex.h"

#include "WordTable.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace velmotransform {

namespace {

CompiledPattern::Regions merged(CompiledPattern::Regions regions)
{
    std::sort(regions.begin(), regions.end());
    CompiledPattern::Regions out;
    for (const auto& region : regions) {
        if (!out.empty() && region.first <= out.back().second) {
            out.back().second = std::max(out.back().second, region.second);
        } else {
            out.push_back(region);
        }
    }
    return out;
}

} // namespace

WordIndex::WordIndex(const icu::UnicodeString& text)
{
    forEachWord(text, [&](int32_t start, int32_t end) {
        icu::UnicodeString word(text, start, end - start);
        word.foldCase();
        m_words[word].emplace_back(start, end);
    });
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
    return m_pattern.matches(text, merged(std::move(regions)));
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
    return merged(std::move(regions));
}

bool isWordOrSpace(UChar32 c)
{
    return isWordCharacter(c) || u_isUWhiteSpace(c);
}

} // namespace velmotransform
