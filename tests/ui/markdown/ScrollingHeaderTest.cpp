/*
 * Checks that a collapsing header changes height along a motion clock and that the text below
 * moves with it. The fixture replaces the clock with its own `now`, so time stands still until a
 * test adds to it and calls advance(). One test goes through the whole editor widget, the other
 * drives a bare controller with a header of its own.
 */
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/ScrollingHeaderController.h"
#include "ui/motion/MotionClock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

class TallHeader final : public QWidget {
public:
    QSize sizeHint() const override { return {300, 120}; }
};

class ScrollingHeaderTest : public ::testing::Test {
protected:
    // The lambda captures the fixture, so TearDown has to put an empty clock in its place before
    // the fixture is destroyed.
    void SetUp() override { setMotionClockForTesting([this] { return now; }); }
    void TearDown() override { setMotionClockForTesting({}); }
    double now = 10;
};

TEST_F(ScrollingHeaderTest, CollapsingAnimatesOnTheClockAndTheTextFollows)
{
    auto* header = new TallHeader;
    MarkdownEditorInputs in;
    in.text = u"text under the header"_s;
    in.documentId = u"a"_s;
    in.header = header;
    in.headerCollapsedHeight = 44;
    in.headerExpanded = true;
    MarkdownEditorWidget widget(in);
    widget.resize(400, 300);
    widget.show();
    EXPECT_DOUBLE_EQ(widget.headerHeight(), 120);
    EXPECT_EQ(widget.textEdit().y(), 120);

    in.headerExpanded = false;
    widget.applyInputs(in);
    ScrollingHeaderController& controller = widget.headerController();
    EXPECT_TRUE(controller.isAnimating());
    now += 0.16; // half way: ease-in-out is at its middle
    controller.advance();
    // Half way from 120 to 44 is (120 + 44) / 2 = 82. The text's y is a whole number, hence the
    // tolerance of 1.
    EXPECT_NEAR(widget.headerHeight(), 82, 1);
    EXPECT_NEAR(widget.textEdit().y(), 82, 1);
    now += 0.16;
    controller.advance();
    EXPECT_DOUBLE_EQ(widget.headerHeight(), 44);
    EXPECT_EQ(widget.textEdit().y(), 44);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(controller.settledToken(), controller.animationToken());
}

TEST_F(ScrollingHeaderTest, ASwitchDuringASwitchReplacesItAndOnlyTheLatestSettles)
{
    TallHeader header;
    ScrollingHeaderController controller;
    std::vector<double> heights;
    controller.onHeightChanged = [&](double h) { heights.push_back(h); };
    controller.install(&header, true, 44);
    controller.update(false, 44);
    const int first = controller.animationToken();
    now += 0.08;
    controller.advance();
    const double midway = controller.height();
    EXPECT_LT(midway, 120);
    EXPECT_GT(midway, 44);
    controller.update(true, 44); // back to expanded from where it is
    EXPECT_GT(controller.animationToken(), first);
    // A full run takes 0.32, so this is enough for the second switch however far the first had
    // come.
    now += 0.32;
    controller.advance();
    EXPECT_DOUBLE_EQ(controller.height(), 120);
    EXPECT_FALSE(controller.isAnimating());
    // Small moves (0.1 points or less) are not reported.
    for (size_t i = 1; i < heights.size(); ++i) {
        EXPECT_GT(std::abs(heights[i] - heights[i - 1]), 0.1);
    }
    controller.uninstall();
    EXPECT_DOUBLE_EQ(controller.height(), 0);
}

} // namespace
