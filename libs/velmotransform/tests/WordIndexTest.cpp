/*
 * These tests hold the word index to simpler ways of getting the same answer. Phrase searches that
 * start from the index are compared with a pattern run over the whole text, and the index's
 * contents with a plain walk over the words. An index updated after edits must equal one built
 * afresh from the edited text, first for hand-picked edits and then for long chains of generated
 * ones. The last two tests run every formatter over one dictation, checking the output and then
 * the time taken.
 */
#include "TextSupport.h"
#include "WordIndex.h"
#include "WordTable.h"

#include "../benchmark/DictationTranscript.h"

#include <velmotransform/Velmotransform.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace velmotransform {
namespace {

// Texts where finding word borders or folding case is hard. Several tests loop over them, so a
// text added here is tried against the phrases, the word walk and the generated edits alike.
const std::vector<const char*> kTexts = {
    "Thumbs up, THUMBS UP and thumbs-up; thumbs\tup\nthumbs  up",
    "ﬁrst aid kit and the ﬁrst aid kit",           // ligature folds to two letters
    "Kelvin \u212Aiss and ſad face",               // letters folding to ASCII
    "cafe\u0301 up arrow\u0301 up arrow",          // combining marks join their word
    "\u200Dup arrow and \U0001F44D up arrow!",      // joiner and emoji around the name
    "a comma b\ncomma c  comma\n\ncomma",
    "Straße STRASSE strasse",
    "",
};

// Reduces matches to pairs of start and end, which GoogleTest can compare and print.
std::vector<std::pair<int32_t, int32_t>> ranges(const std::vector<PatternMatch>& matches)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const PatternMatch& match : matches) {
        out.emplace_back(match.start(), match.end());
    }
    return out;
}

// Searching only around the anchor word finds what the pattern finds over
// the whole text.
TEST(AnchoredPhrase, findsTheMatchesOfTheWholeText)
{
    // Each phrase comes with a pattern for what may stand before it. For "comma" that is one
    // optional white space character, so a match can start one place before the word itself.
    const std::vector<std::pair<const char*, const char*>> phrases = {
        {"thumbs up", ""}, {"first aid kit", ""}, {"kiss", ""},        {"sad face", ""}, {"up arrow", ""},
        {"comma", "(\\s?)"}, {"strasse", ""},  {"straße", ""}, {"café", ""},
    };
    for (const char* raw : kTexts) {
        const icu::UnicodeString text = fromUtf8(raw);
        const WordIndex index(text);
        for (const auto& [phrase, prefix] : phrases) {
            const AnchoredPhrase anchored(fromUtf8(phrase), fromUtf8(prefix));
            ASSERT_TRUE(anchored.isValid());
            // The expected side is the same phrase's own pattern run over the whole text. The test
            // therefore asks for equal results and does not say how many matches a text holds.
            EXPECT_EQ(ranges(anchored.matches(text, index)), ranges(anchored.pattern().matches(text)))
                << phrase << " in \"" << raw << '"';
        }
    }
}

// The index holds the same words as the word walk the word tables use.
TEST(WordIndex, holdsTheWordsOfTheWordWalk)
{
    for (const char* raw : kTexts) {
        const icu::UnicodeString text = fromUtf8(raw);
        std::map<icu::UnicodeString, WordIndex::Ranges> expected;
        forEachWord(text, [&](int32_t start, int32_t end) {
            icu::UnicodeString word(text, start, end - start);
            word.foldCase();
            // Keys are case-folded, so "Thumbs" and "THUMBS" gather under one entry, with their
            // ranges in text order.
            expected[word].emplace_back(start, end);
        });
        const WordIndex index(text);
        for (const auto& [word, occurrences] : expected) {
            const WordIndex::Ranges* found = index.find(word);
            // Must be an ASSERT: the next check dereferences the pointer, which is null for a word
            // the index lacks.
            ASSERT_NE(found, nullptr) << toUtf8(word);
            EXPECT_EQ(*found, occurrences) << toUtf8(word);
        }
        EXPECT_EQ(index.find(u"absent"), nullptr);
    }
}

// One edit: the stretch to take out, in UTF-16 units of the text before any edit, and the UTF-8
// text to put there. A length of 0 is a pure insertion, and an empty text a pure removal.
struct Replacement {
    int32_t start;
    int32_t length;
    const char* with;
};

// Returns the text with all replacements made and fills the list of edits that the index update
// needs. Replacements must be in ascending order and must not overlap.
icu::UnicodeString edited(const icu::UnicodeString& text, const std::vector<Replacement>& replacements,
                          std::vector<WordIndex::Edit>& edits)
{
    icu::UnicodeString out = text;
    edits.clear();
    for (const Replacement& r : replacements) {
        // The new length is taken after conversion, because the index counts UTF-16 units: "é" is
        // two bytes in UTF-8 but one unit here.
        edits.push_back({r.start, r.length, fromUtf8(r.with).length()});
    }
    // Working from the last replacement to the first keeps the earlier offsets valid. In "one
    // comma two comma three", putting "," for the six units at 3 first would shorten the text by
    // five, and offset 13 would then point into the second "comma" instead of the space before it.
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
        out.replace(it->start, it->length, fromUtf8(it->with));
    }
    return out;
}

// Words that an edit joins, splits, makes or removes, at either end of the
// text and next to other edits, come out as a fresh index of the new text.
TEST(WordIndex, anUpdateGivesTheIndexOfTheEditedText)
{
    // All offsets refer to the text as listed, even with several edits. In "touching edits" each
    // one starts where the previous one ends, giving "ab-CDef". In the surrogate case the emoji
    // fills units 0 and 1, so the insertion at 2 falls right behind it.
    const struct {
        const char* name;
        const char* text;
        std::vector<Replacement> replacements;
    } cases[] = {
        {"a mark for a word", "one comma two comma three", {{3, 6, ","}, {13, 6, ","}}},
        {"words joined", "foo bar baz", {{3, 1, ""}}},
        {"a word split", "foobar baz", {{3, 0, " "}}},
        {"a word made", "a , b", {{2, 1, "xy"}}},
        {"a word's letter changed", "Thumbs up thumbs", {{0, 1, "t"}}},
        {"at the start", "comma then", {{0, 5, ""}}},
        {"at the end", "then comma", {{4, 6, "!"}}},
        {"touching edits", "ab cd ef", {{2, 1, "-"}, {3, 2, "CD"}, {5, 1, ""}}},
        {"stretches that meet", "one two three four", {{3, 1, "_"}, {7, 1, "_"}}},
        {"everything removed", "only words", {{0, 10, ""}}},
        {"into an empty text", "", {{0, 0, "new words"}}},
        {"non-ASCII word", "Straße und café", {{4, 2, "SS"}, {11, 4, "CAFÉ"}}},
        {"a combining mark joins", "cafe up", {{4, 0, "\u0301"}}},
        {"a joiner opens a run", "up arrow", {{0, 0, "\u200D"}}},
        {"beside a surrogate pair", "\U0001F44D up \U0001D400bc", {{2, 0, "x"}, {6, 2, "y"}}},
        {"words far apart", "alpha beta gamma delta epsilon", {{0, 5, "A"}, {24, 7, "E e"}}},
    };
    for (const auto& c : cases) {
        const icu::UnicodeString text = fromUtf8(c.text);
        std::vector<WordIndex::Edit> edits;
        const icu::UnicodeString after = edited(text, c.replacements, edits);
        WordIndex index(text);
        // The update takes the text as it is after the edits, while the edits' offsets still refer
        // to the text the index was built from.
        index.update(after, edits);
        EXPECT_TRUE(index == WordIndex(after)) << c.name << ": \"" << toUtf8(after) << '"';
    }
}

// Many edits of every kind over real dictation and the texts above.
TEST(WordIndex, updatesLikeAFreshIndexOverManyEdits)
{
    // Each piece strains word borders in its own way: nothing at all, separators, letters, two
    // words at once, a combining mark, a joiner and a surrogate pair.
    const std::vector<const char*> pieces = {"",       " ",      ",",          "x", "Word", "two words",
                                             "\u0301", "\u200D", "\U0001F44D", "é", "-",    "\n"};
    std::vector<icu::UnicodeString> texts = {fromUtf8(dictationTranscript())};
    for (const char* raw : kTexts) {
        texts.push_back(fromUtf8(raw));
    }
    // With a fixed seed every run makes the same edits, so a failing round can be repeated.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the lowest eight are
        // dropped. A bound of 0 gives 0 instead of dividing by zero.
        return bound == 0 ? 0 : (seed >> 8) % bound;
    };
    for (const icu::UnicodeString& original : texts) {
        icu::UnicodeString text = original;
        WordIndex index(text);
        for (int round = 0; round < 60; ++round) {
            std::vector<Replacement> replacements;
            int32_t at = 0;
            const uint32_t count = 1 + next(4);
            for (uint32_t k = 0; k < count && at <= text.length(); ++k) {
                // The start lies at most 40 units past the previous edit. The added 1 makes the
                // very end of the text a possible choice, so appending is covered too.
                int32_t start = at + int32_t(next(uint32_t(std::min<int32_t>(40, text.length() - at) + 1)));
                if (start < text.length() && U16_IS_TRAIL(text.charAt(start))) {
                    ++start; // offsets fall between characters, as matches do
                }
                if (start > text.length()) {
                    break;
                }
                int32_t length = int32_t(next(uint32_t(std::min<int32_t>(8, text.length() - start) + 1)));
                // Lengthens the removal by one unit when it would end inside a surrogate pair, so
                // that no half character is left behind.
                if (start + length < text.length() && U16_IS_TRAIL(text.charAt(start + length))) {
                    ++length;
                }
                replacements.push_back({start, length, pieces[next(uint32_t(pieces.size()))]});
                // The next edit may start right at the end of this one or later, never before it.
                // That keeps the list ascending and free of overlaps, as the helper requires, and
                // still lets edits touch.
                at = start + length + int32_t(next(3));
            }
            std::vector<WordIndex::Edit> edits;
            const icu::UnicodeString after = edited(text, replacements, edits);
            index.update(after, edits);
            ASSERT_TRUE(index == WordIndex(after)) << "round " << round << ": \"" << toUtf8(after) << '"';
            // The same index lives through all sixty rounds of a text, so each update builds on
            // the result of the earlier ones.
            text = after;
        }
    }
}

// The formatters that bring their index along give the text they gave when
// they read it afresh after every change (this output, checked once).
TEST(WordIndex, theDictationComesOutOfThePipelineAsBefore)
{
    // Every transformer takes part, in the order the list gives them. Adding or reordering one can
    // change the output and with it both values expected below.
    std::vector<TransformStep> steps;
    for (Transformer transformer : allTransformers()) {
        steps.push_back(step(transformer));
    }
    const std::string out = Velmotransform::shared().run(dictationTranscript(), steps, std::string("en"));
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    // The byte is read as unsigned, since a negative char would be sign-extended and flip the
    // upper bits of the hash. The multiplication is meant to wrap at 64 bits.
    for (const unsigned char c : out) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    EXPECT_EQ(out.size(), 3716u);
    // On failure the whole output is printed, as a hash alone would not show what changed.
    EXPECT_EQ(hash, 0x3add6eaaa62dc20eull) << out;
}

TEST(PipelinePerformance, everyFormatterOnAThousandWordDictation)
{
    std::vector<TransformStep> steps;
    for (Transformer transformer : allTransformers()) {
        steps.push_back(step(transformer));
    }
    Velmotransform& registry = Velmotransform::shared();
    const std::string input = dictationTranscript();
    // This run stays outside the measurement, so work done only on first use does not count. Its
    // output is the reference for the timed runs.
    const std::string warm = registry.run(input, steps, std::string("en"));
    // Without this check, a pipeline that handed the text back untouched would pass, and quickly.
    ASSERT_NE(warm, input);

    constexpr int kRuns = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(registry.run(input, steps, std::string("en")), warm);
    }
    // The mean over ten runs, including the comparison of each result: 200 ms in total would give
    // 20 ms per run. The steady clock is used because changes to the system time do not move it.
    const double perRunMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
    std::printf("all %zu formatters, 1000-word dictation: %.2f ms per run\n", steps.size(), perRunMs);
    // The target is 10 ms on an idle core; the margin absorbs a loaded CI machine.
    EXPECT_LT(perRunMs, 100.0);
}

} // namespace
} // namespace velmotransform
