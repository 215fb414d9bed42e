/*
 * Two kinds of registry are tested: a small one filled with probes, and the shared one with the
 * real formatters. A probe notes what it was given in a global list and appends its letter to the
 * text, so an output such as "xFTN" shows which steps ran and in what order. These tests cover
 * order, the digits flag, language filtering and language recognition; the shared registry then
 * shows how real formatters affect each other. The fixture must empty the list before each test,
 * because it outlives them.
 */
#include "FormatterTestSupport.h"

#include <velmotransform/Velmotransform.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace velmotransform {
namespace {

// Records what each step of a run sees.
struct Observation {
    std::string id;
    bool digits;
    std::optional<std::string> language;
    // The tagger's text at the moment the step ran, which should equal the step's input.
    std::string taggerText;
    // The text argument of transform, not the input kept in the context.
    std::string input;
};

// The list is reached through a function because the registry makes the probes itself and a test
// holds no pointer to them.
std::vector<Observation>& observations()
{
    static std::vector<Observation> seen;
    return seen;
}

class ProbeTransformer final : public TextTransformer {
public:
    explicit ProbeTransformer(std::string id, std::string mark) : m_id(std::move(id)), m_mark(std::move(mark)) {}
    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override
    {
        // Recorded before the mark is added, so a step's own letter is missing from its entry.
        observations().push_back(
            {m_id, context.digits, context.language, toUtf8(context.tagger.string()), toUtf8(text)});
        return text + fromUtf8(m_mark);
    }

private:
    std::string m_id;
    std::string m_mark;
};

// An empty language set means the step runs for any language, as the time probe does for "de".
Velmotransform::Registration probe(Transformer transformer, std::string mark, LanguageSet languages = {})
{
    std::string id(registryId(transformer));
    // The factory captures copies of id and mark, because the registry can call it after this
    // function has returned.
    return {id, [id, mark] { return std::make_unique<ProbeTransformer>(id, mark); }, std::move(languages)};
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { observations().clear(); }

    // Emoji has no entry here, which the missing-entry test relies on. The registry takes
    // ownership of the tagger, so tests see its text through the observations.
    Velmotransform m_registry{{probe(Transformer::fillerWords, "F", {"en", "zh"}), probe(Transformer::time, "T"),
                               probe(Transformer::numbers, "N"), probe(Transformer::britishSpelling, "B", {"en"})},
                              std::make_unique<EnglishTagger>()};
};

// Checks that raw values convert back to the same transformer and that an unknown one gives
// nullopt instead of a default.
TEST(TransformerCatalogue, namesEveryFormatter)
{
    const auto& all = allTransformers();
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all.front(), Transformer::fillerWords);
    EXPECT_EQ(all.back(), Transformer::britishSpelling);
    std::set<std::string_view> ids;
    for (Transformer transformer : all) {
        EXPECT_EQ(transformerFromRawValue(rawValue(transformer)), transformer);
        EXPECT_FALSE(displayName(transformer).empty());
        EXPECT_FALSE(description(transformer).empty());
        ids.insert(registryId(transformer));
    }
    // A set drops duplicates, so 18 ids for 18 transformers proves that no two share one.
    EXPECT_EQ(ids.size(), 18u);
    EXPECT_EQ(transformerFromRawValue("nope"), std::nullopt);
    EXPECT_EQ(rawValue(Transformer::punctuationDictation), "punctuationDictation");
    EXPECT_EQ(registryId(Transformer::fillerWords), "fwt");
    EXPECT_EQ(registryId(Transformer::numbers), "num");
    EXPECT_EQ(description(Transformer::time), "Formats times: 'ten thirty' → '10:30'");
    EXPECT_EQ(displayName(Transformer::profanity), "Profanity Filter");
    EXPECT_EQ(step(Transformer::numbers), TransformStep::numbers(false));
    EXPECT_EQ(voiceDefaults().size(), 6u);
    EXPECT_EQ(allCleanup().size(), 7u);
    EXPECT_EQ(allFormatters().size(), 9u);
}

// The order in which the caller names the transformers is lost in the set form: British spelling
// is named first here and still comes last. The flag ends up in the numbers step alone.
TEST(Registry, setFormRunsInDeclarationOrder)
{
    const auto steps = Velmotransform::steps(
        {Transformer::britishSpelling, Transformer::numbers, Transformer::fillerWords, Transformer::time}, true);
    const std::vector<TransformStep> expected = {step(Transformer::fillerWords), step(Transformer::time),
                                                 TransformStep::numbers(true), step(Transformer::britishSpelling)};
    EXPECT_EQ(steps, expected);
}

// The flag is true for the whole call, yet the filler and time probes must see false; the numbers
// probe runs third and sees true.
TEST_F(RegistryTest, digitsReachOnlyTheNumbersStep)
{
    const std::string out =
        m_registry.run("x", std::set<Transformer>{Transformer::numbers, Transformer::time, Transformer::fillerWords},
                       std::string("en"), true);
    EXPECT_EQ(out, "xFTN");
    ASSERT_EQ(observations().size(), 3u);
    EXPECT_FALSE(observations()[0].digits);
    EXPECT_FALSE(observations()[1].digits);
    EXPECT_TRUE(observations()[2].digits);
}

// Unlike the set form, a list is run just as written. The text grows from x to xT, xTF and xTFT,
// so the second step finds "xT" in the tagger and the third gets "xTF" as input.
TEST_F(RegistryTest, listFormKeepsItsOrderAndRepeats)
{
    const std::string out = m_registry.run(
        "x",
        std::vector<TransformStep>{step(Transformer::time), step(Transformer::fillerWords), step(Transformer::time)},
        std::string("en"));
    EXPECT_EQ(out, "xTFT");
    ASSERT_EQ(observations().size(), 3u);
    // The tagger holds the current text before every step; the context keeps the input.
    EXPECT_EQ(observations()[1].taggerText, "xT");
    EXPECT_EQ(observations()[2].input, "xTF");
}

// No steps means no work, but empty text does not end a run early: the time probe turns "" into
// "T". Empty text gives no language to recognise, so the step sees nullopt.
TEST_F(RegistryTest, emptyStepsReturnTheInputAndEmptyTextStillRuns)
{
    EXPECT_EQ(m_registry.run("same", std::set<Transformer>{}, std::nullopt, false), "same");
    EXPECT_TRUE(observations().empty());
    EXPECT_EQ(m_registry.run("", std::set<Transformer>{Transformer::time}, std::nullopt, false), "T");
    ASSERT_EQ(observations().size(), 1u);
    EXPECT_EQ(observations()[0].language, std::nullopt);
}

// A missing entry does not stop the run: the time step after it still adds its T.
TEST_F(RegistryTest, missingEntryIsReportedAndSkipped)
{
    ::testing::internal::CaptureStdout();
    const std::string out =
        m_registry.run("x", std::set<Transformer>{Transformer::emoji, Transformer::time}, std::string("en"), false);
    // Fetching the text also ends the capture, so later output reaches the console again. The
    // comparison is exact, so any further printing during the run would fail the test.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "xT");
    EXPECT_EQ(printed, "⚠️ No transformer registered for id 'emoji'\n");
}

// For "de" both the filler and the British probe drop out, since neither set holds it. "zh-TW"
// counts as "zh", which the filler set has and the British set lacks, hence "xFT".
TEST_F(RegistryTest, skipsFormattersOutsideTheRunsLanguage)
{
    const std::set<Transformer> set = {Transformer::fillerWords, Transformer::britishSpelling, Transformer::time};
    EXPECT_EQ(m_registry.run("x", set, std::string("de"), false), "xT");
    EXPECT_EQ(m_registry.run("x", set, std::string("en"), false), "xFTB");
    // A regional code is served by its base language.
    EXPECT_EQ(m_registry.run("x", set, std::string("en-GB"), false), "xFTB");
    EXPECT_EQ(m_registry.run("x", set, std::string("zh-TW"), false), "xFT");
}

TEST_F(RegistryTest, recognisesTheLanguageWhenNoneIsGiven)
{
    const std::set<Transformer> set = {Transformer::fillerWords, Transformer::britishSpelling, Transformer::time};
    const std::string german = "Das ist ein ganz normaler deutscher Satz über das Wetter von heute.";
    // The recognised language filters steps just as a given one does: for this German sentence T
    // is the one letter added.
    EXPECT_EQ(m_registry.run(german, set, std::nullopt, false), german + "T");
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing ran.
    ASSERT_FALSE(observations().empty());
    EXPECT_EQ(observations().back().language, "de");

    // Emptied between runs, or index 0 would still be the entry of the German run.
    observations().clear();
    const std::string chinese = "我们今天下午在会议室讨论这个项目的进展情况";
    m_registry.run(chinese, std::set<Transformer>{Transformer::time}, std::nullopt, false);
    ASSERT_EQ(observations().size(), 1u);
    // Recognised Chinese arrives with its script, not as plain "zh".
    EXPECT_EQ(observations()[0].language, "zh-Hans");

    observations().clear();
    m_registry.run("x", std::set<Transformer>{Transformer::time}, std::string("fr"), false);
    // A given language is passed on as it is: one letter of text would be too little to recognise
    // French from.
    EXPECT_EQ(observations()[0].language, "fr");
}

// The shared registry with the real formatters, as the application calls it.
TEST(SharedRegistry, runsTheApplicationsSets)
{
    Velmotransform& registry = Velmotransform::shared();
    EXPECT_TRUE(registry.hasEntry("fwt"));
    EXPECT_TRUE(registry.hasEntry("british"));
    // The filler step removes "um" and also closes up the double spaces; the spelling step then
    // changes both words.
    EXPECT_EQ(registry.run("um the color of  the  theater", {Transformer::fillerWords, Transformer::britishSpelling},
                           std::string("en"), false),
              "the colour of the theatre");
    EXPECT_EQ(registry.run("uh the color", std::set<Transformer>{Transformer::fillerWords}, std::string("en"), false),
              "the color");
    // Chinese modes pass "zh".
    EXPECT_EQ(registry.run("嗯 我 觉得", std::set<Transformer>{Transformer::fillerWords}, std::string("zh"), false),
              "我 觉得");
    // British spelling is skipped for a German run.
    EXPECT_EQ(registry.run("color", std::set<Transformer>{Transformer::britishSpelling}, std::string("de"), false),
              "color");
}

// A known language outside a formatter's set leaves that formatter out, and a
// recognised one counts like a given one.
TEST(SharedRegistry, leavesOutFormattersOfOtherLanguages)
{
    Velmotransform& registry = Velmotransform::shared();
    // No re-spacing either: the filler formatter does not run at all.
    EXPECT_EQ(registry.run("um  γεια  σου", std::set<Transformer>{Transformer::fillerWords}, std::string("el"), false),
              "um  γεια  σου");
    // Both spelling steps are in the set, so a result equal to the input shows that neither ran.
    const std::set<Transformer> spelling = {Transformer::americanSpelling, Transformer::britishSpelling};
    EXPECT_EQ(registry.run("colour", spelling, std::string("de"), false), "colour");
    // The German sentence holds two British spellings on purpose: if it were not recognised as
    // German, the American step would rewrite them.
    const std::string german = "Die colour und das theatre sind heute in der ganzen Stadt sehr beliebt geworden.";
    EXPECT_EQ(registry.run(german, spelling, std::nullopt, false), german);
    EXPECT_EQ(registry.run("The colour of the theatre", std::set<Transformer>{Transformer::americanSpelling},
                           std::nullopt, false),
              "The color of the theater");
}

// A mode string gives two things: the transformers to run and the language to pass. "en-UK" adds
// British spelling and shortens to "en", "zh-TW" shortens to "zh", "nl-BE" is kept whole, and
// "auto" gives no language, so the run has to recognise it.
TEST(Registry, modeLanguagesGiveTheApplicationsRun)
{
    const struct {
        const char* mode;
        std::set<Transformer> transformers;
        std::optional<std::string> language;
    } cases[] = {
        {"auto", {Transformer::fillerWords}, std::nullopt},
        {"en", {Transformer::fillerWords}, "en"},
        {"en-UK", {Transformer::fillerWords, Transformer::britishSpelling}, "en"},
        {"zh-TW", {Transformer::fillerWords}, "zh"},
        {"zh", {Transformer::fillerWords}, "zh"},
        {"nl-BE", {Transformer::fillerWords}, "nl-BE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Velmotransform::transformersForMode(c.mode), c.transformers) << c.mode;
        EXPECT_EQ(Velmotransform::languageForMode(c.mode), c.language) << c.mode;
    }
    // Feeds both results into a real run: the filler step drops "um" and the British step, added
    // by the mode, changes "color".
    Velmotransform& registry = Velmotransform::shared();
    EXPECT_EQ(registry.run("um the color", Velmotransform::transformersForMode("en-UK"),
                           Velmotransform::languageForMode("en-UK"), false),
              "the colour");
}

// An earlier step can use up words that a later one would have changed, so moving a transformer in
// the declaration order can alter results.
TEST(SharedRegistry, pipelineOrderDecidesInteractions)
{
    Velmotransform& registry = Velmotransform::shared();
    // Currency comes before numbers in the pipeline.
    EXPECT_EQ(registry.run("fifty dollars", {Transformer::numbers, Transformer::currency}, std::string("en"), false),
              "$50");
    // With numbers first, "fifty" is already 50 when the currency step runs, and that step leaves
    // "50 dollars" alone.
    EXPECT_EQ(registry.run("fifty dollars",
                           std::vector<TransformStep>{step(Transformer::numbers), step(Transformer::currency)},
                           std::string("en")),
              "50 dollars");
    // Time and date before numbers; digits reach the numbers step.
    EXPECT_EQ(registry.run("march fifteenth at five thirty pm with three people",
                           {Transformer::numbers, Transformer::date, Transformer::time}, std::string("en"), true),
              "March 15 at 5:30 PM with 3 people");
    // If numbers came first with digits off, the words would stay; here phone runs first and the
    // numbers step leaves the finished 555-1234 alone.
    EXPECT_EQ(registry.run("call five five five one two three four", {Transformer::phone, Transformer::numbers},
                           std::string("en"), false),
              "call 555-1234");
}

TEST(SharedRegistry, utf16EntryKeepsText)
{
    // The emoji takes two UTF-16 units, so a step that cut the text by single units could split
    // it.
    const icu::UnicodeString input = fromUtf8("um 👍 ok");
    EXPECT_EQ(toUtf8(Velmotransform::shared().transform(input, {step(Transformer::fillerWords)}, std::string("en"))),
              "👍 ok");
}

} // namespace
} // namespace velmotransform
