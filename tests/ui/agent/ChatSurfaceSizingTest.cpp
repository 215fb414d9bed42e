/*
 * Checks how the height and width of the message bubble are worked out from the message, an
 * optional hint and the body's reported height. Each test feeds inputs and body reports to the
 * sizing object and reads the results from its getters or from the callbacks, which write into a
 * shared record. The computed target changes at once, while the height on display follows after a
 * settling delay that the hand-advanced scheduler controls. A bubble is the body plus 44, and the
 * height passed to the callback adds 42 more.
 */
#include "ui/agent/ChatSurfaceSizing.h"
#include "ui/kit/ManualScheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velm {
namespace {

// Collects what the callbacks deliver, in order. The opacity goes both ways: the sizing object
// reads it before deciding on a fade and writes it back, so a test can set it to pretend that a
// fade is under way.
struct Reports {
    QList<double> heights;
    QList<QPair<double, double>> layouts;
    double opacity = 1;
};

class ChatSurfaceSizingTest : public ::testing::Test {
protected:
    ChatSurfaceSizingTest()
    {
        ChatSurfaceSizing::Callbacks callbacks;
        callbacks.onHeightChange = [this](double height) { reports.heights << height; };
        callbacks.onLayoutChange = [this](double maxHeight, double width) {
            reports.layouts.append({maxHeight, width});
        };
        callbacks.textOpacity = [this] { return reports.opacity; };
        callbacks.setTextOpacity = [this](double opacity) { reports.opacity = opacity; };
        // The callbacks capture this fixture and write to reports. Sizing is declared last and so
        // destroyed first, which keeps the record and the scheduler alive for as long as it may
        // use them.
        sizing = std::make_unique<ChatSurfaceSizing>(scheduler, std::move(callbacks));
    }

    static ChatSurfaceSizingInput withMarkdown(int length)
    {
        ChatSurfaceSizingInput input;
        input.markdown = QString(length, u'x');
        // The length travels beside the text, so both have to be set together.
        input.markdownLength = length;
        input.shown = true;
        return input;
    }

    test::ManualScheduler scheduler;
    Reports reports;
    std::unique_ptr<ChatSurfaceSizing> sizing;
};

TEST_F(ChatSurfaceSizingTest, TheSizeClassFollowsTheMarkdownLengthWithoutAHint)
{
    // 300 characters are still the small class (429 wide, 410 high) and 301 the large one (560 and
    // 600). An oversized body is cut to the class limit less 44: 410 - 44 = 366 and 600 - 44 =
    // 556.
    sizing->firstShown(withMarkdown(300));
    EXPECT_EQ(sizing->panelWidth(), 429);
    EXPECT_EQ(sizing->maxPanelHeight(), 410);
    sizing->bodyHeightReported(5000);
    EXPECT_EQ(sizing->computedHeight(), 366);
    sizing->update(withMarkdown(301));
    EXPECT_EQ(sizing->panelWidth(), 560);
    EXPECT_EQ(sizing->maxPanelHeight(), 600);
    sizing->bodyHeightReported(5001);
    EXPECT_EQ(sizing->computedHeight(), 556);
    EXPECT_EQ(reports.layouts.back(), (QPair<double, double>{600, 560}));
}

TEST_F(ChatSurfaceSizingTest, TheComputedHeightAddsTitleStripAndOptionsWithinItsBounds)
{
    ChatSurfaceSizingInput input = withMarkdown(10);
    sizing->firstShown(input);
    sizing->bodyHeightReported(0);
    EXPECT_EQ(sizing->computedHeight(), 86) << "an empty body still gets the minimum bubble";
    input.hasTitle = true;
    input.title = QStringLiteral("Fix the build");
    input.optionCount = 2;
    sizing->update(input);
    sizing->bodyHeightReported(100);
    // The parts are the body 100, padding 44, title 35, two options of 28 each and 6 more for the
    // option block: 241. Several questions add a strip of 36, giving 277, still under the limit of
    // 366. That last update needs no new body report, as the measured 100 is kept.
    EXPECT_EQ(sizing->computedHeight(), 100 + 44 + 35 + 2 * 28 + 6);
    input.questionCount = 2;
    sizing->update(input);
    EXPECT_EQ(sizing->computedHeight(), 241 + 36);
}

TEST_F(ChatSurfaceSizingTest, BeforeTheBodyMeasuresTheHintSizesTheBubble)
{
    ChatSurfaceSizingInput input = withMarkdown(40);
    // The hint holds height, maximum height, width and whether it asks for the maximum. It
    // overrides the class the text would get: 40 characters alone would be small.
    input.hint = AgentLayoutHint{200, 600, 560, false};
    sizing->firstShown(input);
    EXPECT_FALSE(sizing->hasMeasuredCurrentContent());
    EXPECT_EQ(sizing->targetSummaryHeight(), 200);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 200);
    EXPECT_EQ(reports.layouts.back(), (QPair<double, double>{600, 560}));
    EXPECT_TRUE(sizing->isLargeClass());
    // The body reports late: from now on its own height rules, settled 0.12 s later.
    sizing->bodyHeightReported(60);
    EXPECT_TRUE(sizing->hasMeasuredCurrentContent());
    // The report goes out at once with 60 + 44 + 42 = 146, but the bubble keeps the hint's 200
    // until the delay has passed and then shrinks to 104.
    EXPECT_EQ(reports.heights.back(), 60 + 44 + 42);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 200);
    scheduler.advance(0.12);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 104);
}

TEST_F(ChatSurfaceSizingTest, OnlyTheLastOfQuickReportsSettles)
{
    sizing->firstShown(withMarkdown(10));
    EXPECT_EQ(sizing->displayedSummaryHeight(), 64 + 44) << "the first showing takes its height at once";
    // The reports come at 0, 0.05 and 0.10 s, and the loop ends at 0.15 s. Had the first not been
    // replaced, it would have settled at 0.12 s with 144. The last one is due at 0.22 s and gives
    // 200 + 44 = 244. The 108 comes from the body height of 64 assumed before any report.
    for (double height : {100.0, 150.0, 200.0}) {
        sizing->bodyHeightReported(height);
        scheduler.advance(0.05);
    }
    EXPECT_EQ(sizing->displayedSummaryHeight(), 108) << "a settle ran before the reports stopped";
    scheduler.advance(0.07);
    EXPECT_EQ(sizing->displayedSummaryHeight(), 244);
}

TEST_F(ChatSurfaceSizingTest, AHintAskingForTheMaximumSettlesEveryChangeAtOnce)
{
    ChatSurfaceSizingInput input = withMarkdown(10);
    input.hint = AgentLayoutHint{300, 410, 429, true};
    sizing->firstShown(input);
    sizing->bodyHeightReported(100);
    EXPECT_EQ(sizing->displayedSummaryHeight(), 144);
    EXPECT_FALSE(sizing->hasPendingSettle());
}

TEST_F(ChatSurfaceSizingTest, ABodyThatNeverReportsKeepsTheHintAndANewHintRestartsMeasuring)
{
    ChatSurfaceSizingInput input = withMarkdown(10);
    input.hint = AgentLayoutHint{120, 410, 429, false};
    sizing->firstShown(input);
    // No timeout replaces a hint; it stays until the body reports. A new hint then discards the
    // measured 344 and applies without a settling delay.
    scheduler.advance(5);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 120);
    sizing->bodyHeightReported(300);
    scheduler.advance(0.2);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 344);
    input.hint = AgentLayoutHint{90, 410, 429, false};
    const int heightsBefore = int(reports.heights.size());
    sizing->update(input);
    EXPECT_FALSE(sizing->hasMeasuredCurrentContent());
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 90);
    // This looks at the first report after the update, not the last. value() gives 0 when there is
    // none, so a missing report fails the check instead of reading past the end.
    EXPECT_EQ(reports.heights.value(heightsBefore), 90 + 42);
}

TEST_F(ChatSurfaceSizingTest, ANewMessageOfTheSameBodyHeightAsTheLastIsMeasuredByItsReport)
{
    ChatSurfaceSizingInput input = withMarkdown(10);
    sizing->firstShown(input);
    sizing->bodyHeightReported(120);
    scheduler.advance(0.2);
    ASSERT_EQ(sizing->effectiveSummaryHeight(), 120 + 44);
    // The next session: another message, a hint, and a body as tall as before.
    input = withMarkdown(12);
    input.hint = AgentLayoutHint{83, 410, 429, false};
    sizing->update(input);
    ASSERT_FALSE(sizing->hasMeasuredCurrentContent());
    // The body height equals the previous one, yet it has to count as a fresh measurement. If it
    // were dropped as unchanged, the bubble would stay at the hint's 83 instead of 164.
    sizing->bodyHeightReported(120);
    EXPECT_TRUE(sizing->hasMeasuredCurrentContent());
    scheduler.advance(0.2);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 120 + 44) << "the hint's guess stayed";
    EXPECT_EQ(reports.heights.back(), 120 + 44 + 42);
}

TEST_F(ChatSurfaceSizingTest, TheOfferedPanelHeightCapsTheBubbleAndBadOffersAreIgnored)
{
    sizing->firstShown(withMarkdown(400));
    sizing->bodyHeightReported(5000);
    scheduler.advance(0.2);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 556);
    // The cap applies at once: 300 less the 42 above the bubble leaves 258. Offers that are zero,
    // negative or not finite are dropped, and so is 300.4, too close to the current 300 to count
    // as a change.
    sizing->panelHeightOffered(300);
    EXPECT_EQ(sizing->effectiveSummaryHeight(), 258);
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan(""), 300.4}) {
        sizing->panelHeightOffered(bad);
        EXPECT_EQ(sizing->availablePanelHeight(), 300) << bad;
    }
}

TEST_F(ChatSurfaceSizingTest, ASettleAtZeroOpacityBringsTheTextBack)
{
    sizing->firstShown(withMarkdown(10));
    reports.opacity = 0.5;
    sizing->bodyHeightReported(100);
    scheduler.advance(0.5);
    EXPECT_EQ(reports.opacity, 0.5) << "a fade in progress was overridden";
    reports.opacity = 0;
    sizing->bodyHeightReported(120);
    // The settle comes 0.12 s after the report and the text returns a little over 0.21 s after
    // that. Only an opacity of exactly 0 is treated as text left hidden; 0.5 belongs to a running
    // fade and is left alone.
    scheduler.advance(0.12 + 0.21);
    EXPECT_EQ(reports.opacity, 0);
    scheduler.advance(0.02);
    EXPECT_EQ(reports.opacity, 1);
}

TEST_F(ChatSurfaceSizingTest, AReportBeforeTheFirstShowingLeavesNoStaleSettle)
{
    // This early report would settle at 59 + 44 = 103. The first showing knows the two options and
    // needs 103 + 62 = 165, so the pending settle must not overwrite it later.
    sizing->bodyHeightReported(59);
    ChatSurfaceSizingInput input = withMarkdown(10);
    input.optionCount = 2;
    sizing->firstShown(input);
    scheduler.advance(1);
    EXPECT_EQ(sizing->displayedSummaryHeight(), 59 + 44 + 2 * 28 + 6)
        << "a settle computed before the options were known won";
}

TEST_F(ChatSurfaceSizingTest, ChangesReportWhatTheyMust)
{
    ChatSurfaceSizingInput input = withMarkdown(10);
    sizing->firstShown(input);
    // The first showing announces the layout but no height. Moving to another question reports a
    // height alone, hiding reports both, and an update with identical input adds no height, so the
    // receiver isn't made to lay out again for nothing.
    EXPECT_EQ(reports.layouts.size(), 1);
    EXPECT_TRUE(reports.heights.isEmpty());
    input.questionIndex = 1;
    sizing->update(input);
    EXPECT_EQ(reports.layouts.size(), 1);
    EXPECT_EQ(reports.heights.size(), 1);
    input.shown = false;
    sizing->update(input);
    EXPECT_EQ(reports.layouts.size(), 2);
    EXPECT_EQ(reports.heights.size(), 2);
    sizing->update(input);
    EXPECT_EQ(reports.heights.size(), 2) << "an unchanged update reported";
}

} // namespace
} // namespace velm
