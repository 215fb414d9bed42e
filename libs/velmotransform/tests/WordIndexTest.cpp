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
            expected[word].emplace_back(start, end);
        });
        const WordIndex index(text);
        for (const auto& [word, occurrences] : expected) {
            const WordIndex::Ranges* found = index.find(word);
            ASSERT_NE(found, nullptr) << toUtf8(word);
            EXPECT_EQ(*found, occurrences) << toUtf8(word);
        }
        EXPECT_EQ(index.find(u"absent"), nullptr);
    }
}

TEST(PipelinePerformance, everyFormatterOnAThousandWordDictation)
{
    std::vector<TransformStep> steps;
    for (Transformer transformer : allTransformers()) {
        steps.push_back(step(transformer));
    }
    Velmotransform& registry = Velmotransform::shared();
    const std::string input = dictationTranscript();
    const std::string warm = registry.run(input, steps, std::string("en"));
    ASSERT_NE(warm, input);

    constexpr int kRuns = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(registry.run(input, steps, std::string("en")), warm);
    }
    const double perRunMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
    std::printf("all %zu formatters, 1000-word dictation: %.2f ms per run\n", steps.size(), perRunMs);
    // The target is 10 ms on an idle core; the margin absorbs a loaded CI machine.
    EXPECT_LT(perRunMs, 100.0);
}

} // namespace
} // namespace velmotransform
