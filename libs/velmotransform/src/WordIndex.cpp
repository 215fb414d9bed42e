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
    addWords(text.getBuffer(), 0, text.length());
}

void WordIndex::addWords(const char16_t* chars, int32_t from, int32_t n)
{
    // Same words as forEachWord, but without a call per word and with ASCII
    // words folded in place: this runs after every change in the formatters
    // that use it.
    icu::UnicodeString word;
    int32_t i = from;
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
            // Written into the string's own buffer: an append per letter
            // cost more than the rest of the walk.
            const int32_t length = end - start;
            char16_t* folded = word.getBuffer(length);
            for (int32_t k = 0; k < length; ++k) {
                const char16_t ch = chars[start + k];
                folded[k] = static_cast<char16_t>(ch >= u'A' && ch <= u'Z' ? ch + 32 : ch);
            }
            word.releaseBuffer(length);
        } else {
            word.setTo(chars + start, end - start);
            word.foldCase();
        }
        Ranges& ranges = m_words[word];
        // Appended in text order, except for words read again by update().
        if (ranges.empty() || ranges.back().first < start) {
            ranges.emplace_back(start, end);
        } else {
            ranges.insert(std::upper_bound(ranges.begin(), ranges.end(), std::pair(start, end)), {start, end});
        }
    }
}

void WordIndex::update(const icu::UnicodeString& text, const std::vector<Edit>& edits)
{
    if (edits.empty()) {
        return;
    }
    // Each edit widened, in the new text, to the whole word runs that touch
    // it: words outside these stretches are the same characters with the same
    // neighbours, so only their offsets change.
    struct Stretch {
        int32_t oldStart;
        int32_t oldEnd;
        int32_t newStart;
        int32_t newEnd;
    };
    const char16_t* chars = text.getBuffer();
    const int32_t n = text.length();
    std::vector<Stretch> stretches;
    int32_t shift = 0; // new offset minus old offset, before the current edit
    for (const Edit& edit : edits) {
        int32_t newStart = edit.start + shift;
        const int32_t oldStartShift = shift;
        shift += edit.newLength - edit.oldLength;
        int32_t newEnd = newStart + edit.newLength;
        bool joiner = false;
        while (newStart > 0) {
            int32_t at = newStart;
            UChar32 c = 0;
            U16_PREV(chars, 0, at, c);
            if (!inWordRun(c, joiner)) {
                break;
            }
            newStart = at;
        }
        while (newEnd < n) {
            int32_t at = newEnd;
            UChar32 c = 0;
            U16_NEXT(chars, at, n, c);
            if (!inWordRun(c, joiner)) {
                break;
            }
            newEnd = at;
        }
        if (!stretches.empty() && newStart <= stretches.back().newEnd) {
            stretches.back().newEnd = std::max(stretches.back().newEnd, newEnd);
        } else {
            stretches.push_back({newStart - oldStartShift, 0, newStart, newEnd});
        }
        // The end lies at or after this edit and, if past a later one, is
        // set again when that edit merges into the stretch.
        stretches.back().oldEnd = stretches.back().newEnd - shift;
    }

    for (auto it = m_words.begin(); it != m_words.end();) {
        Ranges& ranges = it->second;
        size_t kept = 0;
        size_t next = 0;    // first stretch not wholly before the range
        int32_t moveBy = 0; // length change of the stretches before it
        for (const auto& [start, end] : ranges) {
            while (next < stretches.size() && stretches[next].oldEnd <= start) {
                moveBy += (stretches[next].newEnd - stretches[next].newStart) -
                          (stretches[next].oldEnd - stretches[next].oldStart);
                ++next;
            }
            if (next < stretches.size() && end > stretches[next].oldStart) {
                continue; // read again below
            }
            ranges[kept++] = {start + moveBy, end + moveBy};
        }
        ranges.resize(kept);
        it = ranges.empty() ? m_words.erase(it) : std::next(it);
    }
    for (const Stretch& stretch : stretches) {
        addWords(chars, stretch.newStart, stretch.newEnd);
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
