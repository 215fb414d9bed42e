#include "TextSupport.h"

#include <velmotransform/Velmotransform.h>

#include <gtest/gtest.h>

#include <string>

namespace velmotransform {
namespace {

// One paragraph of dictation with something for every formatter.
const std::string kParagraph =
    "Um so yesterday I met Anna at the theater in Paris and we talked about the color of the new center. "
    "She wrote a check for fifty dollars and five dollars and fifty cents, uh, and said call five five five "
    "one two three four before five thirty pm or at seven o'clock. The meeting is on march fifteenth twenty "
    "twenty four, the third of may, or quarter to five. We organized twenty five programs and the first draft "
    "of the catalog was analyzed by three people who practice daily with a driver's license. Hmm I think the "
    "tires on the car need a check, you know, before the trip to the gray harbor.\n";

// What the whole pipeline (British spelling, lower-case sentence starts)
// makes of it, checked by hand. Number words are replaced one by one, so
// "twenty five" gives "20 five".
const std::string kExpectedParagraph =
    "so yesterday I met Anna at the theatre in Paris and we talked about the colour of the new centre. "
    "she wrote a cheque for $50 and $5.50, uh, and said call 555-1234 before 5:30 PM or at 7:00. "
    "the meeting is on March 15, 2024, May 3, or 4:45. we organised 20 five programs and the 1st draft "
    "of the catalogue was analysed by three people who practice daily with a driver's licence.\n\n"
    "I think the tyres on the car need a check, you know, before the trip to the grey harbour.";

constexpr int kParagraphs = 11; // about a thousand words

// Runs of white space as one space: paragraph breaks fall by sentence count,
// so they move when paragraphs are joined.
std::string collapsedSpace(const icu::UnicodeString& text)
{
    std::string utf8;
    text.toUTF8String(utf8);
    std::string out;
    for (char c : utf8) {
        const bool space = c == ' ' || c == '\n';
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::vector<TransformStep> fullPipeline(Velmotransform& registry)
{
    std::vector<TransformStep> steps;
    for (Transformer transformer : allTransformers()) {
        if (registry.hasEntry(registryId(transformer)) && transformer != Transformer::americanSpelling) {
            steps.push_back(transformer == Transformer::numbers ? TransformStep::numbers(false) : step(transformer));
        }
    }
    return steps;
}

// The whole pipeline on one paragraph, then on about a thousand words made of
// it, several times over: the same text each time (no state carried between
// runs). Its speed is velmotransform_benchmark's figure, not asserted here.
TEST(FullPipeline, aThousandWordsGiveTheParagraphsTextOnEveryRun)
{
    Velmotransform& registry = Velmotransform::shared();
    const std::vector<TransformStep> steps = fullPipeline(registry);
    EXPECT_EQ(toUtf8(registry.transform(fromUtf8(kParagraph), steps, std::string("en"))), kExpectedParagraph);

    std::string text;
    for (int i = 0; i < kParagraphs; ++i) {
        text += kParagraph;
    }
    const icu::UnicodeString input = fromUtf8(text);
    std::string expected = collapsedSpace(fromUtf8(kExpectedParagraph));
    for (int i = 1; i < kParagraphs; ++i) {
        expected += " " + collapsedSpace(fromUtf8(kExpectedParagraph));
    }

    constexpr int kRuns = 3;
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(collapsedSpace(registry.transform(input, steps, std::string("en"))), expected) << "run " << i;
    }
}

} // namespace
} // namespace velmotransform
