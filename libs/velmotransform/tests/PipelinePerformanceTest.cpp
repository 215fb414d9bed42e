/*
 * Builds a transcript of at least 6000 characters, runs every registered English step over it ten
 * times and checks the mean time per run. One untimed run comes first, so that loading is not
 * measured, and its output is the reference for the timed runs.
 */
#include "TextSupport.h"

#include <velmotransform/Velmotransform.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace velmotransform {
namespace {

// About a thousand words of dictation with something for every formatter.
std::string transcript()
{
    const std::string paragraph =
        "Um so yesterday I met Anna at the theater in Paris and we talked about the color of the new center. "
        "She wrote a check for fifty dollars and five dollars and fifty cents, uh, and said call five five five "
        "one two three four before five thirty pm or at seven o'clock. The meeting is on march fifteenth twenty "
        "twenty four, the third of may, or quarter to five. We organized twenty five programs and the first draft "
        "of the catalog was analyzed by three people who practice daily with a driver's license. Hmm I think the "
        "tires on the car need a check, you know, before the trip to the gray harbor.\n";
    std::string text;
    // Whole paragraphs are added, so the text may pass 6000 but never stops in the middle of a
    // sentence.
    while (text.size() < 6000) {
        text += paragraph;
    }
    return text;
}

TEST(PipelinePerformance, fullPipelineOnAThousandWords)
{
    Velmotransform& registry = Velmotransform::shared();
    std::vector<TransformStep> steps;
    for (Transformer transformer : allTransformers()) {
        // American spelling is left out because it works against the British step, which is in the
        // list.
        if (registry.hasEntry(registryId(transformer)) && transformer != Transformer::americanSpelling) {
            steps.push_back(transformer == Transformer::numbers ? TransformStep::numbers(false) : step(transformer));
        }
    }
    const icu::UnicodeString input = fromUtf8(transcript());
    const icu::UnicodeString warm = registry.transform(input, steps, std::string("en")); // loads tables and lexicon
    // If the pipeline changed nothing, the timing would say nothing, so the test stops here.
    ASSERT_NE(warm, input);

    constexpr int kRuns = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        // The comparison lies inside the timed span, so its cost counts towards the mean.
        EXPECT_EQ(registry.transform(input, steps, std::string("en")), warm);
    }
    const double perRunMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
    std::printf("full pipeline, %d UTF-16 units: %.2f ms per run\n", input.length(), perRunMs);
    // The target is 10 ms on an idle core; the margin absorbs a loaded CI machine.
    EXPECT_LT(perRunMs, 100.0);
}

} // namespace
} // namespace velmotransform
