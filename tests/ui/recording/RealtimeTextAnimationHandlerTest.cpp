/*
 * Tests the two halves of showing a live transcript. The handler joins confirmed text and
 * hypothesis, compares the word count with what is displayed and splits the text into a stable
 * part and a tail to animate; it keeps state between calls, so several tests feed it a sequence
 * and commit the tail in between. The reveal half is checked value by value: timing from the text,
 * cursor bars from the sound level, a character's look from the elapsed time, and cursor and
 * markup from the content.
 */
#include "ui/recording/RealtimeTextAnimationHandler.h"
#include "ui/recording/RealtimeReveal.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace velm;

TEST(WordUnitsTest, SplitAndJoinKeepEveryCharacter)
{
    struct Case {
        QString text;
        int words;
    } const cases[] = {
        {"", 0},
        {"   \n\t ", 0},
        {"one", 1},
        {"  lead and trail  ", 3},
        {"blank\n\n\nlines   between", 3},
        {"今日はいい天気ですね", 1}, // no spaces: one word
        {"a\tb\u00a0c", 3},          // a no-break space separates words too
    };
    for (const Case& c : cases) {
        const std::vector<WordUnit> units = splitIntoWordUnits(c.text);
        EXPECT_EQ(int(units.size()), c.words) << c.text.toStdString();
        // Text of whitespace only has no word to hang on to, so it joins to an empty string;
        // otherwise the round trip must be exact.
        EXPECT_EQ(joinWordUnits(units), c.words == 0 ? QString() : c.text) << c.text.toStdString();
    }
    const std::vector<WordUnit> units = splitIntoWordUnits("  hi  there");
    // Space in front of the first word belongs to that word, and space after a word is kept beside
    // it, which is how joining can restore the text.
    EXPECT_EQ(units[0], (WordUnit{"  hi", "  "}));
    EXPECT_EQ(units[1], (WordUnit{"there", ""}));
}

// One handler runs through the whole sequence, so each step depends on the ones before. In the
// notes below n is the word count of the new text and d the count already displayed.
TEST(RealtimeTextAnimationHandlerTest, NewWordsAnimateFewerWaitAndEqualCountsSettle)
{
    RealtimeTextAnimationHandler handler;
    RealtimeAnimationResult r = handler.process("Hello ", "wor");
    EXPECT_EQ(r.stableText, "");
    EXPECT_EQ(r.animatingText, "Hello wor");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(handler.displayedWordCount(), 2);

    // n = d: the corrected word replaces the text without animation.
    r = handler.process("Hello ", "world");
    EXPECT_EQ(r.stableText, "Hello world");
    EXPECT_EQ(r.animatingText, "");
    EXPECT_TRUE(r.changed);

    // n > d: only the new words animate.
    r = handler.process("Hello world, ", "how are");
    // Four words against two: the cut falls behind the second word and the space after it, so the
    // stable part ends in that space.
    EXPECT_EQ(r.stableText, "Hello world, ");
    EXPECT_EQ(r.animatingText, "how are");
    EXPECT_EQ(handler.displayedWordCount(), 4);

    // n < d: a shrinking hypothesis leaves the display alone.
    r = handler.process("Hello world, ", "");
    EXPECT_FALSE(r.changed);
    // Two words against four: the result carries the previous texts, with the tail still waiting
    // to be committed.
    EXPECT_EQ(r.animatingText, "how are");

    handler.commitAnimatingText();
    EXPECT_EQ(handler.stableText(), "Hello world, how are");
    EXPECT_EQ(handler.animatingText(), "");

    // Empty: both texts go, the count stays.
    r = handler.process("", "");
    EXPECT_TRUE(r.changed);
    // With the count still at 4, a following text of three words would leave the display empty,
    // and one of five would animate only its fifth.
    EXPECT_EQ(handler.displayedWordCount(), 4);
    // The second call finds nothing left to clear; changed tells whether the texts differ, not
    // whether a call was made.
    EXPECT_FALSE(handler.process("", "").changed);
}

TEST(RealtimeTextAnimationHandlerTest, ConfirmedTextAndHypothesisReadAsTheStreamsMeanThem)
{
    // Local streams hand over space-joined words without a leading space; the
    // cloud streams put a space before each confirmed segment.
    struct Case {
        const char* name;
        QString confirmed;
        QString hypothesis;
        // The text as it should read: leading whitespace goes, and a space is put at the join only
        // if neither side brings one.
        QString shown;
        // Words are counted by whitespace, so two Japanese runs with the joining space between
        // them make two.
        int words;
    } const cases[] = {
        {"local: words meet at the join", "Hello world", "how are", "Hello world how are", 4},
        {"cloud: segments start with a space", " Hello world", "how are", "Hello world how are", 4},
        {"cloud: two confirmed segments", " Hello world. How", "are you", "Hello world. How are you", 5},
        {"hypothesis with its own space", "Hello world", " how are", "Hello world how are", 4},
        {"confirmed text ending in a space", "Hello world, ", "how are", "Hello world, how are", 4},
        {"no hypothesis", " Hello world", "", "Hello world", 2},
        {"no confirmed text", "", "how are", "how are", 2},
        {"whitespace only", "  ", " ", "", 0},
        {"CJK joined like the inserted text", "今日は", "いい天気", "今日は いい天気", 2},
        {"CJK on one side with a space already", "今日は ", "いい天気", "今日は いい天気", 2},
        {"a line feed is kept and spaced like the engine", "**Me**\nHello", "there", "**Me**\nHello there", 3},
    };
    for (const Case& c : cases) {
        // A new handler per case has no word displayed, so the cases do not affect each other.
        RealtimeTextAnimationHandler handler;
        const RealtimeAnimationResult r = handler.process(c.confirmed, c.hypothesis);
        EXPECT_EQ(r.stableText + r.animatingText, c.shown) << c.name;
        EXPECT_EQ(handler.displayedWordCount(), c.words) << c.name;
        handler.commitAnimatingText();
        // Committing adds the tail to the stable text, which must then hold everything shown.
        EXPECT_EQ(handler.stableText(), c.shown) << c.name;
    }
}

TEST(RealtimeTextAnimationHandlerTest, TheRevealTailStartsAtTheFirstNewWordOfAJoinedText)
{
    // The local stream moves "how" from the hypothesis to the confirmed text;
    // nothing re-animates and no words run together.
    RealtimeTextAnimationHandler handler;
    RealtimeAnimationResult r = handler.process("Hello world", "");
    EXPECT_EQ(r.animatingText, "Hello world");
    handler.commitAnimatingText();
    r = handler.process("Hello world", "how");
    // The joining space goes to the stable part, so the reveal starts with a visible character.
    EXPECT_EQ(r.stableText, "Hello world ");
    EXPECT_EQ(r.animatingText, "how");
    handler.commitAnimatingText();
    // The third word was counted when it was still a hypothesis, so only the fourth is new here.
    r = handler.process("Hello world how", "are");
    EXPECT_EQ(r.stableText, "Hello world how ");
    EXPECT_EQ(r.animatingText, "are");
    handler.commitAnimatingText();
    EXPECT_EQ(handler.stableText(), "Hello world how are");
}

TEST(RealtimeTextAnimationHandlerTest, TheFormatterRunsBeforeSplittingAndAResetForgets)
{
    RealtimeTextAnimationHandler handler;
    handler.reset([](const QString& text) { return QString(text).replace("um ", ""); });
    const RealtimeAnimationResult r = handler.process("um so ", "um yes");
    // Unformatted, the text would have four words; the formatter leaves two, and the count must
    // follow what is shown.
    EXPECT_EQ(r.animatingText, "so yes");
    handler.reset();
    EXPECT_EQ(handler.displayedWordCount(), 0);
    // The count is back at 0, so a single word is new again and lands in the tail.
    EXPECT_EQ(handler.process("um", "").animatingText, "um");
}

TEST(RealtimeTextAnimationHandlerTest, ALongStreamSplitsAsIfEachTextWereCountedWhole)
{
    // Each text split into words from its start: what the handler must give
    // whatever it kept from the texts before.
    struct Whole {
        // Only ever rises: a shorter or an empty text leaves it as it is.
        int displayed = 0;
        QString stable;
        QString animating;
        RealtimeAnimationResult process(const QString& text)
        {
            const std::vector<WordUnit> units = splitIntoWordUnits(text);
            const int count = int(units.size());
            if (count == 0) {
                stable.clear();
                animating.clear();
                return {};
            }
            if (count > displayed) {
                // Joining loses no character, so the length of the first displayed units, joined,
                // is the place to cut, and left and mid together give the whole text.
                stable = text.left(joinWordUnits(units, 0, size_t(displayed)).size());
                animating = text.mid(stable.size());
                displayed = count;
            } else if (count == displayed) {
                stable = text;
                animating.clear();
            }
            // For fewer words neither branch ran, and the texts of the earlier call are returned
            // again.
            return {stable, animating};
        }
    };
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words << QStringLiteral("w%1").arg(i);
    const auto spoken = [&](int count) { return QStringList(words.mid(0, count)).join(QLatin1Char(' ')); };
    std::vector<QString> texts;
    // n runs 1, 4, 7 and so on to 298. Each round gives n + 1 and then n + 2 words, and the next
    // starts at n + 4, so every text here has new words to animate.
    for (int n = 1; n < 300; n += 3) {
        texts.push_back(spoken(n) + QStringLiteral(" hypo"));      // the hypothesis grows
        texts.push_back(spoken(n) + QStringLiteral(" revised t")); // and is revised
    }
    QString earlier = spoken(300);
    // The inserted word lifts the count from 300 to 301, so the change lies far back in the stable
    // part while the tail is only the last word, w299.
    earlier.replace(QStringLiteral("w150 "), QStringLiteral("w150, and "));
    texts.push_back(earlier);                                          // a word long settled, revised
    texts.push_back(spoken(280));                                      // fewer words
    QString joined = spoken(300);
    // Leaves 299 words against the 301 displayed, so the display must not move.
    joined.replace(QStringLiteral("w290 w291"), QStringLiteral("w290w291"));
    texts.push_back(joined);                                           // two words become one near the end
    texts.push_back(spoken(310) + QStringLiteral("\n\nw311"));       // a paragraph
    texts.push_back(QStringLiteral("  ") + spoken(320));              // space in front: all moves
    texts.push_back(spoken(330) + QStringLiteral(" 今日はいい天気")); // no spaces at the end
    texts.push_back(QString());
    // The empty text before it cleared both parts but left the count at 331, so 331 words are
    // stable at once and the last nine animate.
    texts.push_back(spoken(340));

    RealtimeTextAnimationHandler handler;
    Whole whole;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Takes text that is already joined, so handler and model work on the very same string.
        const RealtimeAnimationResult got = handler.processComposed(texts[i]);
        const RealtimeAnimationResult expected = whole.process(texts[i]);
        // Stops at the first difference, because every later text builds on the state this one
        // leaves.
        ASSERT_EQ(got.stableText, expected.stableText) << "text " << i;
        ASSERT_EQ(got.animatingText, expected.animatingText) << "text " << i;
        ASSERT_EQ(handler.displayedWordCount(), whole.displayed) << "text " << i;
        // The reveal of some of them ends before the next text.
        if (i % 3 == 0) {
            handler.commitAnimatingText();
            // The same commit on the model, so both meet the next text in equal state.
            whole.stable += whole.animating;
            whole.animating.clear();
        }
    }
}

TEST(RealtimeRevealTest, RevealTimingCapsAtOneAndAHalfSecondsWorthOfCharacters)
{
    struct Case {
        QString text;
        // 60 for up to 20 characters, then less, so that the total stays at 1200: 28 characters
        // get 1200 / 28, about 42.9 each.
        double delay;
        // Delay times characters, where a letter with its combining accent counts once.
        double duration;
    } const cases[] = {
        {"", 60, 0},         {"abc", 60, 180}, {QString(20, 'x'), 60, 1200}, {QString(7 * 4, 'x'), 1200.0 / 28, 1200},
        {"e\u0301", 60, 60}, // one grapheme of two code units
    };
    for (const Case& c : cases) {
        const RevealTiming t = RevealTiming::of(c.text);
        EXPECT_DOUBLE_EQ(t.delayPerCharacter, c.delay) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(t.duration, c.duration) << c.text.toStdString();
    }
}

TEST(RealtimeRevealTest, CursorBarsFollowTheLevel)
{
    // A fixed seed makes the runs repeat.
    QRandomGenerator random(7);
    const CursorBars silent = cursorBars(0, random);
    EXPECT_FALSE(silent.active);
    for (double h : silent.heights)
        EXPECT_DOUBLE_EQ(h, 3.0);
    // Pins the threshold between two levels: 0.05 still counts as silence and 0.06 as sound.
    EXPECT_FALSE(cursorBars(0.05, random).active);
    EXPECT_TRUE(cursorBars(0.06, random).active);
    // The heights are partly random, so one draw could fall within the bounds by luck.
    for (int i = 0; i < 200; ++i) {
        const CursorBars loud = cursorBars(1, random);
        EXPECT_TRUE(loud.active);
        EXPECT_GE(loud.heights[0], 7.5375);
        EXPECT_LE(loud.heights[0], 9.05);
        // The middle bar's range lies wholly above the ranges of the two beside it.
        EXPECT_GE(loud.heights[1], 11.25);
        EXPECT_LE(loud.heights[1], 14.0);
        EXPECT_GE(loud.heights[2], 8.775);
        EXPECT_LE(loud.heights[2], 10.7);
    }
    // Out of range and not a number: clamped, never an empty random range.
    for (double odd : {-0.5, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        // Every comparison with a NaN is false, so it can slip through a plain clamp; here it has
        // to count as silence, like the negative levels.
        const CursorBars bars = cursorBars(odd, random);
        EXPECT_FALSE(bars.active);
        EXPECT_DOUBLE_EQ(bars.heights[1], 3.0);
    }
    // A level of 7 must act as 1, with the same range for the middle bar as in the loop above.
    const CursorBars above = cursorBars(7, random);
    EXPECT_TRUE(above.active);
    EXPECT_LE(above.heights[1], 14.0);
    EXPECT_GE(above.heights[1], 11.25);
}

TEST(RealtimeRevealTest, ACharacterFadesInAndSharpensOverItsRevealOnly)
{
    // Before its turn a character has a negative time and must stay invisible.
    EXPECT_EQ(RevealAppearance::at(-10).opacity, 0);
    EXPECT_EQ(RevealAppearance::at(0).opacity, 0);
    double opacity = 0;
    double blur = 8;
    // Each step of 10 must raise the opacity and lower the blur strictly, so a plateau anywhere up
    // to 300 fails.
    for (double ms = 10; ms <= 300; ms += 10) {
        const RevealAppearance look = RevealAppearance::at(ms);
        EXPECT_GT(look.opacity, opacity) << ms;
        EXPECT_LT(look.blur, blur) << ms;
        opacity = look.opacity;
        blur = look.blur;
    }
    EXPECT_DOUBLE_EQ(RevealAppearance::at(300).opacity, 1);
    EXPECT_DOUBLE_EQ(RevealAppearance::at(300).blur, 0);
    EXPECT_DOUBLE_EQ(RevealAppearance::at(5000).opacity, 1);
    // A time that is not a number reads as not yet begun.
    EXPECT_EQ(RevealAppearance::at(std::numeric_limits<double>::quiet_NaN()).opacity, 0);
}

TEST(RealtimeRevealTest, TheCursorWaitsForSoundFollowsItAndGivesWayToProcessing)
{
    struct Case {
        // Filled in order with stable text, tail, sound level and two flags. At level 0 without
        // text, the first flag alone turns waiting into a waveform; the second removes the cursor
        // even at level 0.5.
        RealtimeContentInput input;
        RealtimeCursor cursor;
        QString tail;
    } const cases[] = {
        {{"", "", 0, false, false}, RealtimeCursor::waiting, ""},
        {{"", "", 0.06, false, false}, RealtimeCursor::waveform, ""},
        {{"", "", 0, true, false}, RealtimeCursor::waveform, ""},
        {{"", "", 0.5, true, true}, RealtimeCursor::none, ""},
        {{"Settled", "", 0, false, false}, RealtimeCursor::waveform, ""},
        // The tail's leading whitespace is not drawn; markup stays text.
        {{"Good ", "  <b>&", 0, false, false}, RealtimeCursor::waveform, "<b>&"},
    };
    for (const Case& c : cases) {
        const RealtimeTranscriptContent content = RealtimeTranscriptContent::streaming(c.input);
        EXPECT_EQ(content.cursor, c.cursor) << c.input.stableText.toStdString() << c.input.audioLevel;
        EXPECT_EQ(content.tail, c.tail);
    }
    // The settled part is handed out as HTML, so markup in a transcript has to be escaped there,
    // while the tail above is compared as plain text.
    const RealtimeTranscriptContent settled = RealtimeTranscriptContent::streaming({"Good & <bad>", "hi"});
    EXPECT_FALSE(settled.settledHtml().contains("<bad>"));
    EXPECT_TRUE(settled.settledHtml().contains("&lt;bad&gt;")) << settled.settledHtml().toStdString();
    // Two characters at 60 each.
    EXPECT_DOUBLE_EQ(settled.timing.duration, 120);
    // Finished text shows no cursor, whereas streaming with settled text still gives a waveform.
    EXPECT_EQ(RealtimeTranscriptContent::settled("Done.").cursor, RealtimeCursor::none);
}
