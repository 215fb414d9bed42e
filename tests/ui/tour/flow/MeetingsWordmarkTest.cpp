/*
 * Checks the wordmark's layout arithmetic and its letter-by-letter reveal with a fixed width per
 * character and a hand-driven clock, so neither installed fonts nor real time affect the results.
 * Widths are summed in reference points and scaled by 28 / 40.251 for the size used here. The
 * reveal starts when the mark is shown and moves only as the clock is advanced, unless motion is
 * off or reduced.
 */
#include "ui/tour/flow/MeetingsWordmark.h"

#include "ui/kit/ManualScheduler.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Every character 10 reference points wide, whatever the font.
std::vector<qreal> tenEach(const QString& chars, const QFont&)
{
    return std::vector<qreal>(size_t(chars.size()), 10.0);
}

TEST(MeetingsWordmark, LaysOutFromMeasuredWidths)
{
    test::ManualScheduler clock;
    MeetingsWordmark mark(28, true, &clock, &tenEach);
    ASSERT_EQ(mark.letterCount(), 8); // "meetings"
    EXPECT_EQ(mark.letterWidths(), std::vector<qreal>(8, 10.0));
    // Twelve characters at 9.7 each, plus 1, make 117.4.
    const qreal brand = 12 * (10 - 0.3) + 1; // tracking, and the word spacing after the fifth
    EXPECT_NEAR(mark.measuredBrandWidth(), brand, 1e-9);
    // Eight letters take 80, less 0.5 for each of the seven overlaps between them, hence 3.5.
    const qreal width = brand + MeetingsWordmark::kWordGap + 1 + 80 - 3.5;
    EXPECT_NEAR(MeetingsWordmark::referenceWidth(mark.letterWidths(), brand), width, 1e-9);
    EXPECT_EQ(mark.sizeHint(), QSize(int(std::ceil(width * 28 / 40.251)), 34));
    // With no letters there is no overlap to take off; only the gap and the extra 1 remain.
    EXPECT_NEAR(MeetingsWordmark::referenceWidth({}, brand), brand + MeetingsWordmark::kWordGap + 1, 1e-9);

    // Hidden: the word gap and the first letter, then each later letter less
    // the overlap; the brand word alone is then centred.
    const std::vector<qreal> none(8, 0.0);
    const qreal allHidden = (1 + MeetingsWordmark::kWordGap + 10) + 7 * 9.5;
    EXPECT_NEAR(allHidden, width - brand, 1e-9);
    EXPECT_NEAR(MeetingsWordmark::hiddenWidth(mark.letterWidths(), none, brand), allHidden, 1e-9);
    std::vector<qreal> firstTwo = none;
    firstTwo[0] = firstTwo[1] = 1;
    // The gap goes with the first letter, so once two letters show, the six left count 9.5 each:
    // 57.
    EXPECT_NEAR(MeetingsWordmark::hiddenWidth(mark.letterWidths(), firstTwo, brand), 6 * 9.5, 1e-9);
    EXPECT_NEAR(MeetingsWordmark::hiddenWidth(mark.letterWidths(), std::vector<qreal>(8, 1.0), brand), 0, 1e-9);
    EXPECT_NEAR(mark.offset(), 28 / 40.251 * allHidden / 2, 1e-9);
}

TEST(MeetingsWordmark, WithoutMotionEveryLetterShowsInTheTextColourAtOnce)
{
    struct Case {
        const char* name;
        bool animates;
        bool reduceMotion;
    };
    for (const auto& c : {Case{"no animation", false, false}, Case{"reduced motion", true, true}}) {
        SCOPED_TRACE(c.name);
        test::ManualScheduler clock;
        MeetingsWordmark mark(28, c.animates, &clock, &tenEach);
        // Set in both cases, so the first one rests on the animation switch alone.
        mark.setReduceMotion(c.reduceMotion);
        mark.show();
        const QColor primary = mark.palette().color(QPalette::WindowText);
        EXPECT_EQ(mark.offset(), 0);
        for (int i = 0; i < mark.letterCount(); ++i) {
            EXPECT_EQ(mark.letterOpacity(i), 1.0);
            EXPECT_EQ(mark.letterColor(i), primary);
        }
    }
}

TEST(MeetingsWordmark, RevealsLetterByLetterAndReducedMotionFinishesAtOnce)
{
    test::ManualScheduler clock;
    MeetingsWordmark mark(28, true, &clock, &tenEach);
    mark.setReduceMotion(false);
    mark.show();
    EXPECT_FALSE(mark.isLetterVisible(0));
    // A letter has its accent colour while still hidden.
    EXPECT_EQ(mark.letterColor(0), MeetingsWordmark::accent(0));
    clock.advance(0.5);
    EXPECT_TRUE(mark.isLetterVisible(0));
    EXPECT_FALSE(mark.isLetterVisible(1));
    // Now at 0.7 seconds: the third letter is in, the fourth is not.
    clock.advance(0.2);
    EXPECT_TRUE(mark.isLetterVisible(2));
    EXPECT_FALSE(mark.isLetterVisible(3));
    // The accents come round again after three letters.
    EXPECT_EQ(MeetingsWordmark::accent(3), MeetingsWordmark::accent(0));

    // The clock stays at 0.7 seconds, so the five letters still hidden must appear through this
    // call alone.
    mark.setReduceMotion(true);
    EXPECT_EQ(mark.offset(), 0);
    for (int i = 0; i < mark.letterCount(); ++i) {
        EXPECT_TRUE(mark.isLetterVisible(i));
        EXPECT_EQ(mark.letterColor(i), mark.palette().color(QPalette::WindowText));
    }
}

} // namespace
} // namespace velm
