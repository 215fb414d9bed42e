/*
 * Tests the typing session without any widgets: text goes in through setTyped and seconds are
 * passed by hand. The first text starts the ticker, each tick adds a second, and text that
 * completes the sample stops it and fixes the result. While the session runs the sample cannot be
 * changed; after completion, choosing another one resets it.
 */
#include "ui/stats/TypingSpeedTestSession.h"
#include "ui/stats/StatsFigures.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Keeps the last callback given to start; stop only clears the flag, so advance must look at it
// before each tick.
class FakeTicker final : public SecondTicker {
public:
    std::function<void()> onTick;
    bool active = false;
    void start(std::function<void()> tick) override
    {
        onTick = std::move(tick);
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void advance(int seconds)
    {
        for (int i = 0; i < seconds && active; ++i)
            onTick();
    }
};

/// The first `count` words of the fox sample, then the rest as given.
QString foxWords(int count)
{
    return stats::typedWords(stats::typingSamples().at(1)).mid(0, count).join(QLatin1Char(' '));
}

} // namespace

TEST(TypingSpeedTestSession, TwentySevenWordsInFortyFiveSecondsGiveThirtySix)
{
    FakeTicker ticker;
    TypingSpeedTestSession session(&ticker);
    session.nextSample(); // the fox: 27 words
    ASSERT_EQ(session.sampleIndex(), 1);
    session.setTyped(QStringLiteral("T"));
    EXPECT_TRUE(session.isRunning());
    EXPECT_TRUE(ticker.active);
    ticker.advance(45);
    // This already makes 27 words, so the count alone does not complete the test.
    session.setTyped(foxWords(26) + QStringLiteral(" practic"));
    EXPECT_FALSE(session.isCompleted()); // the last word is still short
    session.setTyped(stats::typingSamples().at(1));
    ASSERT_TRUE(session.isCompleted());
    EXPECT_FALSE(ticker.active);
    EXPECT_EQ(session.elapsedSeconds(), 45);
    // 27 words * 60 / 45 seconds = 36.
    EXPECT_EQ(session.pendingWordsPerMinute(), 36.0);
    EXPECT_EQ(int(session.wordsPerMinute()), 36);
    // Further input is ignored once the test ended.
    session.setTyped(QStringLiteral("more"));
    EXPECT_EQ(session.typed(), stats::typingSamples().at(1));
}

TEST(TypingSpeedTestSession, PastedSampleBeforeTheFirstTickHasNoResult)
{
    FakeTicker ticker;
    TypingSpeedTestSession session(&ticker);
    session.setTyped(stats::typingSamples().at(0));
    EXPECT_TRUE(session.isCompleted());
    // No tick has come, so the elapsed time is 0 and a speed would mean dividing by zero; the
    // pending value is empty and the plain one reads 0.
    EXPECT_FALSE(session.pendingWordsPerMinute());
    EXPECT_EQ(session.wordsPerMinute(), 0);
}

TEST(TypingSpeedTestSession, NavigatorIsInertWhileRunningAndRestartsAfterCompletion)
{
    FakeTicker ticker;
    TypingSpeedTestSession session(&ticker);
    session.previousSample();
    // Stepping back from the first sample wraps to the last, index 8 of nine.
    EXPECT_EQ(session.sampleIndex(), 8);
    session.nextSample();
    EXPECT_EQ(session.sampleIndex(), 0);
    session.setTyped(QStringLiteral("By"));
    session.nextSample();
    session.previousSample();
    // The picker's 4 differs from the current 0, so a shuffle that got through would show in the
    // index.
    session.shuffleSample([](int) { return 4; });
    EXPECT_EQ(session.sampleIndex(), 0);
    // Deleting everything does not stop the clock.
    session.setTyped(QString());
    ticker.advance(3);
    EXPECT_TRUE(session.isRunning());
    EXPECT_EQ(session.elapsedSeconds(), 3);
    session.setTyped(stats::typingSamples().at(0));
    ASSERT_TRUE(session.isCompleted());
    session.shuffleSample([](int) { return 0; }); // the current one: moves on
    EXPECT_EQ(session.sampleIndex(), 1);
    EXPECT_FALSE(session.isCompleted());
    EXPECT_FALSE(session.hasStarted());
    EXPECT_TRUE(session.typed().isEmpty());
    EXPECT_EQ(session.elapsedSeconds(), 0);
}
