#include "ui/recording/RealtimeTextAnimationHandler.h"
#include "ui/recording/RealtimeTranscriptHtml.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(joinWordUnits(units), c.words == 0 ? QString() : c.text) << c.text.toStdString();
    }
    const std::vector<WordUnit> units = splitIntoWordUnits("  hi  there");
    EXPECT_EQ(units[0], (WordUnit{"  hi", "  "}));
    EXPECT_EQ(units[1], (WordUnit{"there", ""}));
}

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
    EXPECT_EQ(r.stableText, "Hello world, ");
    EXPECT_EQ(r.animatingText, "how are");
    EXPECT_EQ(handler.displayedWordCount(), 4);

    // n < d: a shrinking hypothesis leaves the display alone.
    r = handler.process("Hello world, ", "");
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.animatingText, "how are");

    handler.commitAnimatingText();
    EXPECT_EQ(handler.stableText(), "Hello world, how are");
    EXPECT_EQ(handler.animatingText(), "");

    // Empty: both texts go, the count stays.
    r = handler.process("", "");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(handler.displayedWordCount(), 4);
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
        QString shown;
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
        RealtimeTextAnimationHandler handler;
        const RealtimeAnimationResult r = handler.process(c.confirmed, c.hypothesis);
        EXPECT_EQ(r.stableText + r.animatingText, c.shown) << c.name;
        EXPECT_EQ(handler.displayedWordCount(), c.words) << c.name;
        handler.commitAnimatingText();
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
    EXPECT_EQ(r.stableText, "Hello world ");
    EXPECT_EQ(r.animatingText, "how");
    handler.commitAnimatingText();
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
    EXPECT_EQ(r.animatingText, "so yes");
    handler.reset();
    EXPECT_EQ(handler.displayedWordCount(), 0);
    EXPECT_EQ(handler.process("um", "").animatingText, "um");
}

TEST(RealtimeTranscriptHtmlTest, NumbersAreShortestWithAFraction)
{
    EXPECT_EQ(RealtimeTranscriptHtml::formatNumber(0), "0.0");
    EXPECT_EQ(RealtimeTranscriptHtml::formatNumber(60), "60.0");
    EXPECT_EQ(RealtimeTranscriptHtml::formatNumber(1200.0 / 7), "171.42857142857142");
    EXPECT_EQ(RealtimeTranscriptHtml::formatNumber(1200), "1200.0");
}

TEST(RealtimeTranscriptHtmlTest, RevealTimingCapsAtOneAndAHalfSecondsWorthOfCharacters)
{
    struct Case {
        QString text;
        double delay;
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

TEST(RealtimeTranscriptHtmlTest, SpansEscapeMarkupAndKeepSpacesAndLineFeeds)
{
    EXPECT_EQ(RealtimeTranscriptHtml::waveRevealSpans("", 60), "");
    EXPECT_EQ(RealtimeTranscriptHtml::waveRevealSpans("  a <b>\n&", 10),
              "<span class=\"wave-char\" style=\"animation-delay: 0.0ms\">a</span>"
              "<span class=\"wave-char\" style=\"animation-delay: 10.0ms\">&nbsp;</span>"
              "<span class=\"wave-char\" style=\"animation-delay: 20.0ms\">&lt;</span>"
              "<span class=\"wave-char\" style=\"animation-delay: 30.0ms\">b</span>"
              "<span class=\"wave-char\" style=\"animation-delay: 40.0ms\">&gt;</span>"
              "<br>"
              "<span class=\"wave-char\" style=\"animation-delay: 60.0ms\">&amp;</span>");
}

TEST(RealtimeTranscriptHtmlTest, BodiesByteForByte)
{
    const QString wave = QString(QChar(0x2060)) +
                         "<span class=\"waveform-cursor\"><span class=\"bar\"></span><span class=\"bar\"></span>"
                         "<span class=\"bar\"></span></span>";
    const QString waiting = "<span>&nbsp;</span><span class=\"waiting-cursor\"></span>";
    const auto body = [](QString s, QString a, double level = 0, bool ever = false, bool processing = false) {
        return RealtimeTranscriptHtml::body({s, a, level, ever, processing});
    };
    EXPECT_EQ(body("", ""), waiting);
    EXPECT_EQ(body("", "", 0.06), wave);
    EXPECT_EQ(body("", "", 0, true), wave);
    EXPECT_EQ(body("", "", 0.5, true, true), "");

    const QString tailOfHi = "<span class=\"wave-reveal-container\" style=\"--wave-duration: 120.0ms\">"
                             "<span class=\"wave-char\" style=\"animation-delay: 0.0ms\">h</span>"
                             "<span class=\"wave-char\" style=\"animation-delay: 60.0ms\">i</span>" +
                             QString(QChar(0x2060)) + "<span class=\"wave-cursor-animated\">" + wave + "</span></span>";
    EXPECT_EQ(body("", "hi"), "<p>" + tailOfHi + "</p>");

    // The tail and the cursor go inside the last paragraph of the settled text.
    const QString settled = RealtimeTranscriptHtml::htmlOf("Good & <bad>");
    ASSERT_TRUE(settled.endsWith("</p>"));
    EXPECT_FALSE(settled.contains("<bad>"));
    EXPECT_EQ(body("Good & <bad>", "hi"), settled.chopped(4) + " " + tailOfHi + "</p>");
    EXPECT_EQ(body("Good & <bad>", ""), settled.chopped(4) + wave + "</p>");
}
