#pragma once

#include "CompiledPattern.h"
#include "TextSupport.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmotransform {

/// The words of one text ("\b"-delimited runs of word characters) by case fold,
/// with where each occurs. Lets a formatter with many literal patterns run only
/// those whose words the text holds, and only near them.
class WordIndex {
public:
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;

    explicit WordIndex(const icu::UnicodeString& text);

    using Edit = TextEdit;
    /// Brings the index to `text`, which is the indexed text with `edits`
    /// (ascending, not overlapping) applied: only the words around the edits
    /// are read again, the others move by the change in length. The result is
    /// the index of `text` built afresh.
    void update(const icu::UnicodeString& text, const std::vector<Edit>& edits);

    /// Occurrences of a case-folded word; null when the text lacks it.
    const Ranges* find(const icu::UnicodeString& folded) const;

    bool operator==(const WordIndex&) const = default;

private:
    /// Adds the words of [from, to), which holds whole word runs only.
    void addWords(const char16_t* chars, int32_t from, int32_t to);

    std::unordered_map<icu::UnicodeString, Ranges, UnicodeStringHash> m_words;
};

/// "\b<phrase>\b" compiled case-insensitively (with an optional prefix such as
/// "(\s?)"), found through its longest word: a match of the pattern holds that
/// word as a whole word, so the pattern runs only around its occurrences. The
/// matches are those of the pattern over the whole text.
class AnchoredPhrase {
public:
    AnchoredPhrase(const icu::UnicodeString& phrase, const icu::UnicodeString& prefix = {},
                   const icu::UnicodeString& suffix = {});

    bool isValid() const { return m_pattern.isValid(); }
    std::vector<PatternMatch> matches(const icu::UnicodeString& text, const WordIndex& index) const;
    /// Whether the text holds the anchor word at all.
    bool mayMatch(const WordIndex& index) const;
    const CompiledPattern& pattern() const { return m_pattern; }

private:
    CompiledPattern m_pattern;
    icu::UnicodeString m_anchor; ///< Case-folded; empty when the phrase has no word.
    int32_t m_before = 0;        ///< Units of the pattern's reach before the anchor.
    int32_t m_after = 0;         ///< Units after it; -1 when unbounded.
};

/// Maximal stretches of characters for which `before` (backwards) and `after`
/// (forwards) hold around each occurrence of the case-folded `words`, merged.
CompiledPattern::Regions wordRegions(const icu::UnicodeString& text, const WordIndex& index,
                                     const std::vector<icu::UnicodeString>& words, bool (*before)(UChar32),
                                     bool (*after)(UChar32));

/// Word characters and white space of any kind.
bool isWordOrSpace(UChar32 c);

} // namespace velmotransform
