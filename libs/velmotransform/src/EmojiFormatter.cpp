/*
 * Swaps spoken emoji and symbol names for their characters, using tables compiled once on first
 * use. Names of several words are replaced wherever they match, one table row after another, each
 * row seeing the text its predecessors left. One-word names follow and are searched only in short
 * stretches before "emoji" or "emoticon", so that ordinary words stay untouched. Text and word
 * index must change together, which is why both loops edit through the same helper.
 */
#include "EmojiFormatter.h"

#include "CompiledPattern.h"
#include "EmojiTable.h"
#include "TextSupport.h"
#include "WordIndex.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace velmotransform {

namespace {

struct CompiledRow {
    AnchoredPhrase phrase;
    icu::UnicodeString value;
};

struct CompiledRows {
    std::vector<CompiledRow> phrases; ///< Table order.
    std::vector<CompiledRow> words;
    // Sets how far back suffixRegions reaches; rows with an invalid phrase are left out and do not
    // count.
    int32_t longestWord = 0; ///< UTF-16 units of the longest one-word name.
};

const CompiledRows& compiledRows()
{
    static const CompiledRows rows = [] {
        CompiledRows out;
        for (const EmojiRow& row : emojiPhraseRows()) {
            AnchoredPhrase phrase(fromUtf8(row.name));
            if (phrase.isValid()) {
                out.phrases.push_back({std::move(phrase), fromUtf8(row.value)});
            }
        }
        for (const EmojiRow& row : emojiWordRows()) {
            const icu::UnicodeString name = fromUtf8(row.name);
            AnchoredPhrase phrase(name, {}, u"\\s+(?:emoji|emoticon)\\b");
            if (phrase.isValid()) {
                out.words.push_back({std::move(phrase), fromUtf8(row.value)});
                out.longestWord = std::max(out.longestWord, name.length());
            }
        }
        return out;
    }();
    return rows;
}

/// Replaces the matches with `value` and brings the index along.
void replace(icu::UnicodeString& text, WordIndex& index, const std::vector<PatternMatch>& found,
             const icu::UnicodeString& value)
{
    std::vector<WordIndex::Edit> edits;
    edits.reserve(found.size());
    for (const PatternMatch& match : found) {
        // Edits carry offsets of the text before any replacement, so they are collected before the
        // text changes.
        edits.push_back({match.start(), match.end() - match.start(), value.length()});
    }
    // Runs from the last match to the first so that earlier offsets stay valid. With matches at
    // 0–5 and 10–15 and a value of 2 units, going forwards would move the second match to 7.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        text.replace(it->start(), it->end() - it->start(), value);
    }
    index.update(text, edits);
}

// Where a one-word name can match: the stretch before each "emoji" or
// "emoticon", wide enough for the white space and the longest name.
CompiledPattern::Regions suffixRegions(const icu::UnicodeString& text, const WordIndex& index, int32_t longestName)
{
    CompiledPattern::Regions regions;
    for (const char16_t* word : {u"emoji", u"emoticon"}) {
        const WordIndex::Ranges* occurrences = index.find(icu::UnicodeString(word));
        if (occurrences == nullptr) {
            continue;
        }
        // The pair is a copy, so moving `start` leaves the index as it is.
        for (auto [start, end] : *occurrences) {
            while (start > 0 && u_isUWhiteSpace(text.char32At(start - 1))) {
                start = text.moveIndex32(start, -1);
            }
            // With a longest name of 10 units the stretch begins 24 units before the white space,
            // or at 0 if the text starts sooner. Neighbouring stretches can overlap, hence the
            // merge below.
            regions.emplace_back(std::max(0, start - 2 * longestName - 4), end);
        }
    }
    return mergedRegions(std::move(regions));
}

} // namespace

const LanguageSet& EmojiFormatter::languages()
{
    static const LanguageSet all;
    return all;
}

icu::UnicodeString EmojiFormatter::transform(const icu::UnicodeString& input, TransformContext&) const
{
    const CompiledRows& rows = compiledRows();
    icu::UnicodeString text = input;
    WordIndex index(text);

    for (const CompiledRow& row : rows.phrases) {
        const std::vector<PatternMatch> found = row.phrase.matches(text, index);
        if (!found.empty()) {
            replace(text, index, found, row.value);
        }
    }

    CompiledPattern::Regions regions = suffixRegions(text, index, rows.longestWord);
    for (const CompiledRow& row : rows.words) {
        // No "emoji" or "emoticon" is left in the text, so none of the remaining rows can match.
        if (regions.empty()) {
            break;
        }
        // Asks the index first, which spares running the expression for rows whose words do not
        // occur.
        if (!row.phrase.mayMatch(index)) {
            continue;
        }
        const std::vector<PatternMatch> found = row.phrase.pattern().matches(text, regions);
        if (!found.empty()) {
            replace(text, index, found, row.value);
            // The replacement moved the offsets behind it, so the old regions no longer fit the
            // text.
            regions = suffixRegions(text, index, rows.longestWord);
        }
    }
    return text;
}

} // namespace velmotransform
