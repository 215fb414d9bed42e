/*
 * Pins the arithmetic behind two ways of showing new transcript text. TranscriptReveal splits text
 * into word tokens, plans which words stay, arrive or wait, and times the arrival of each token.
 * TranscriptChunkFade splits a text into its old and new part and fades the new part in. Both work
 * on plain values, so no widget or clock is involved.
 */
#include "ui/meeting/transcript/TranscriptChunkFade.h"
#include "ui/meeting/transcript/TranscriptReveal.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(TranscriptReveal, TokensGiveTheTextBack)
{
    // A token is a word with the whitespace before it; whitespace at the end becomes a token of
    // its own. Nothing is trimmed, so joining the tokens restores the text exactly.
    const struct {
        const char* text;
        QStringList tokens;
    } cases[] = {
        {"", {}},
        {"  a b", {"  a", " b"}},
        {"Hello brown fox", {"Hello", " brown", " fox"}},
        {"trailing  ", {"trailing", "  "}},
        {"a\n\tb", {"a", "\n\tb"}},
        {"hi 👋🏽 there", {"hi", " 👋🏽", " there"}},
        {"שלום עולם", {"שלום", " עולם"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QStringList tokens = TranscriptReveal::tokens(text);
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_EQ(tokens.join(QString()), text);
    }
}

TEST(TranscriptReveal, TimingPerCharacter)
{
    // Characters start 0.088 s apart, but the last starts at most 0.6 s after the first, and each
    // fades for 0.2 s. " abc" takes 3 * 0.088 + 0.2 = 0.464 s. " brown fox" has nine steps, which
    // would take 0.792 s, so the step shrinks to 0.6 / 9; " fox" is the seventh character on and
    // starts at 6 * 0.6 / 9 = 0.4 s.
    const struct {
        const char* appended;
        double step;
        QList<double> starts;
        double total;
    } cases[] = {
        {"", 0, {}, 0},
        {"x", 0, {0}, 0.2},
        {" abc", 0.088, {0}, 0.464},
        {" brown fox", 0.6 / 9, {0, 0.4}, 0.8},
        {" 👋🏽👋🏽", 0.088, {0}, 0.376}, // three characters, not five units
    };
    for (const auto& c : cases) {
        const QString appended = QString::fromUtf8(c.appended);
        EXPECT_NEAR(TranscriptReveal::characterStep(appended), c.step, 1e-9) << c.appended;
        const QList<double> starts = TranscriptReveal::wordStarts(appended);
        // The sizes must agree before the loop, which indexes the expected starts by the actual
        // count.
        ASSERT_EQ(starts.size(), c.starts.size()) << c.appended;
        for (qsizetype i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts.at(i), c.starts.at(i), 1e-9) << c.appended;
        EXPECT_NEAR(TranscriptReveal::duration(appended), c.total, 1e-9) << c.appended;
    }
}

TEST(TranscriptReveal, PlansForSuccessiveTexts)
{
    // Each step hands the next text to the plan kept from the step before.
    const struct {
        const char* text;
        // New words wait until this many have gathered beyond the shown count. With 3 shown and a
        // stockpile of 3, a fourth word is withheld; at six words the three new ones are appended
        // together.
        int stockpile;
        const char* stable;
        const char* appended;
        int shown;
        // Words held back are in neither stable nor appended.
        int withheld;
        bool fresh;
    } steps[] = {
        {"Hello", 1, "Hello", "", 1, 0, true},            // the first text shows at once
        {"Hello", 1, "Hello", "", 1, 0, false},           // unchanged
        {"Hello brown fox", 1, "Hello", " brown fox", 3, 0, true},
        {"Hullo brown", 1, "Hullo brown", "", 3, 0, true}, // lost words: at once, count kept
        {"Hullo brown fix", 1, "Hullo brown fix", "", 3, 0, true}, // grows back within the count
        {"Hullo brown fix now", 3, "Hullo brown fix", "", 3, 1, true}, // held back
        {"Hullo brown fix now then go", 3, "Hullo brown fix", " now then go", 6, 0, true},
    };
    // Empty before the first text, which is how the first step differs from a text that replaces
    // an earlier one.
    std::optional<QString> presented;
    TranscriptRevealPlan plan;
    for (const auto& s : steps) {
        const QString text = QString::fromUtf8(s.text);
        const TranscriptReveal::Next next = TranscriptReveal::nextPlan(text, presented, plan, s.stockpile);
        EXPECT_EQ(next.plan.stable, QString::fromUtf8(s.stable)) << s.text;
        EXPECT_EQ(next.plan.appended, QString::fromUtf8(s.appended)) << s.text;
        EXPECT_EQ(next.plan.shownWordCount, s.shown) << s.text;
        EXPECT_EQ(next.plan.withheldWordCount, s.withheld) << s.text;
        EXPECT_EQ(next.fresh, s.fresh) << s.text;
        // Only a prefix, since withheld words still follow the two parts.
        EXPECT_TRUE(text.startsWith(next.plan.stable + next.plan.appended));
        plan = next.plan;
        presented = text;
    }
    // Releasing ignores any stockpile: all words past the shown count are appended, and none stays
    // withheld.
    const TranscriptRevealPlan release = TranscriptReveal::released(QStringLiteral("a b c"), 1);
    EXPECT_EQ(release, (TranscriptRevealPlan{"a", " b c", 3, 0}));
    EXPECT_EQ(TranscriptReveal::released(QStringLiteral("a b"), 0), (TranscriptRevealPlan{"", "a b", 2, 0}));
}

TEST(TranscriptReveal, TokenOpacityOverTheReveal)
{
    const QString appended = QStringLiteral(" brown fox"); // total 0.8 s, ' fox' at 0.4 s
    // Opacity goes from 0.6 to 1 over 0.2 s, easing out by a cube. Progress 0.51 is 0.408 s, so "
    // fox" is 0.008 s or 4% into its fade, leaving 0.96 cubed of the 0.4 still to gain. At 0.49 it
    // is 0.392 s, just before its start.
    const struct {
        int token;
        double progress;
        double opacity;
    } cases[] = {
        {0, 0, 0.6},    // a token starting at 0 shows at its arrival opacity
        {1, 0, 0},      // not yet started
        {1, 0.49, 0},
        {1, 0.51, 0.6 + 0.4 * (1 - 0.96 * 0.96 * 0.96)},
        {0, 0.25, 1},   // 0.2 s after its start
        {1, 1, 1},
        {1, 0.625, 0.6 + 0.4 * (1 - 0.125)}, // halfway through its fade
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TranscriptReveal::tokenOpacity(appended, c.token, c.progress), c.opacity, 1e-9)
            << c.token << " " << c.progress;
}

TEST(TranscriptChunkFade, DeltasAndMask)
{
    // Only text that continues the previous one has an appended part. A shortened or corrected
    // text is wholly stable and does not fade again.
    const struct {
        const char* text;
        const char* previous;
        bool presented;
        const char* stable;
        const char* appended;
    } cases[] = {
        {"Hello", "", false, "", "Hello"}, // the first text fades in whole
        {"Hello world", "Hello", true, "Hello", " world"},
        {"Hello", "Hello world", true, "Hello", ""},
        {"Hallo world", "Hello world", true, "Hallo world", ""},
        {"Hello", "Hello", true, "Hello", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptChunkFade::delta(QString::fromUtf8(c.text), QString::fromUtf8(c.previous), c.presented),
                  (TranscriptChunkDelta{QString::fromUtf8(c.stable), QString::fromUtf8(c.appended)}))
            << c.text;

    // The top of the mask runs ahead of the bottom: 0.35 * 1.3 = 0.455 against about 0.230 at the
    // start. The top is already full at a fade value of 1 / 1.3, and the bottom is full when the
    // fade ends.
    const double start = TranscriptChunkFade::fadeValue(0);
    EXPECT_DOUBLE_EQ(start, 0.35);
    EXPECT_NEAR(TranscriptChunkFade::maskTop(start), 0.455, 1e-9);
    EXPECT_NEAR(TranscriptChunkFade::maskBottom(start), 0.230, 1e-3);
    EXPECT_DOUBLE_EQ(TranscriptChunkFade::maskTop(1 / 1.3), 1);
    EXPECT_DOUBLE_EQ(TranscriptChunkFade::maskBottom(TranscriptChunkFade::fadeValue(1)), 1);
    EXPECT_DOUBLE_EQ(TranscriptChunkFade::entranceOpacity(0), 0.35);
    EXPECT_DOUBLE_EQ(TranscriptChunkFade::entranceOffset(0), 8);
    EXPECT_DOUBLE_EQ(TranscriptChunkFade::entranceOffset(1), 0);
}
