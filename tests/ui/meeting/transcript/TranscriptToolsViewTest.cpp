/*
 * Tests the search and assign tools of a transcript, first as a widget by itself and then floating
 * over a TranscriptView. Alone, the tools take their state through setState and report edits by
 * signals, which spies record. In the view, the tests feed inputs and check when the tools show,
 * how far they sit from the right edge and that the first row stays clear of them and keeps its
 * time.
 */
#include "TranscriptViewFixture.h"

#include "ui/kit/DynamicRoundedCornerView.h"
#include "ui/kit/DynamicRoundedCornerWindow.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/meeting/transcript/TranscriptToolsView.h"
#include "ui/text/PlainInputField.h"

#include "support/EventLoop.h"

#include <QGraphicsOpacityEffect>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;
using velm::testing::TranscriptViewFixture;

TEST(TranscriptToolsView, AssignSpeakersNeedsAKnownSpeakerAndAnEditableMeeting)
{
    // Speaker -1 is unattributed while 0 is a real speaker. The two lists differ in one block
    // only, so a single known speaker among unattributed ones has to be enough.
    const std::vector<MeetingTranscriptSegment> unattributed{block(1, 0, "a", -1), block(2, 1, "b", -1)};
    const std::vector<MeetingTranscriptSegment> known{block(1, 0, "a", -1), block(2, 1, "b", 0)};
    const struct {
        const char* name;
        std::vector<MeetingTranscriptSegment> segments;
        bool readOnly;
        bool enabled;
    } cases[] = {
        {"no blocks", {}, false, false},
        {"only unattributed blocks", unattributed, false, false},
        {"a known speaker", known, false, true},
        {"read only", known, true, false},
    };
    for (const auto& c : cases) {
        TranscriptToolsView tools;
        tools.setState({}, false, c.segments, c.readOnly);
        EXPECT_EQ(tools.canAssignSpeakers(), c.enabled) << c.name;
        EXPECT_EQ(tools.assignButton()->isEnabled(), c.enabled) << c.name;
        // The button needs an opacity effect in both states, at 1.0 when enabled, because the cast
        // is unchecked and the effect is used at once.
        const auto* effect = static_cast<QGraphicsOpacityEffect*>(tools.assignButton()->graphicsEffect());
        EXPECT_DOUBLE_EQ(effect->opacity(), c.enabled ? 1.0 : 0.45) << c.name;
    }
}

TEST(TranscriptToolsView, TypingOpensAndAssigningClosesTheSearch)
{
    TranscriptToolsView tools;
    tools.resize(400, TranscriptToolsView::kHeight);
    tools.show();
    const std::vector<MeetingTranscriptSegment> segments{block(1, 0, "a", 0)};
    tools.setState({}, false, segments, false);
    // The spies are set up after the first setState, so they hold just what typing and assigning
    // emit.
    QSignalSpy texts(&tools, &TranscriptToolsView::searchTextEdited);
    QSignalSpy opens(&tools, &TranscriptToolsView::searchOpenChanged);
    QSignalSpy assigns(&tools, &TranscriptToolsView::assignSpeakersRequested);

    // keyClicks sends one key at a time, so `texts` can hold several entries and the last one
    // counts. The asserts guard last(), which needs a non-empty list.
    QTest::keyClicks(tools.searchField()->lineEdit(), "plan");
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last().at(0).toString(), "plan");
    ASSERT_FALSE(opens.isEmpty());
    EXPECT_TRUE(opens.last().at(0).toBool());
    // The test plays the owner's part here and hands the reported text and open state back through
    // setState before the search is closed.
    tools.setState(QStringLiteral("plan"), true, segments, false);

    // One call empties and closes the search and asks exactly once for the assignment.
    tools.assignSpeakers();
    EXPECT_EQ(texts.last().at(0).toString(), "");
    EXPECT_FALSE(opens.last().at(0).toBool());
    EXPECT_EQ(assigns.size(), 1);
    EXPECT_TRUE(tools.searchField()->text().isEmpty());
}

TEST(TranscriptToolsView, ShownByTheListOnceTheTranscriptIsLongEnough)
{
    TranscriptViewFixture f;
    f.view->setInput(TranscriptViewFixture::review({block(1, 0, "one"), block(2, 4, "two")}));
    EXPECT_FALSE(f.view->toolsView()->isVisible());
    // The third block is what brings the tools up; isVisible() also needs the view itself to be
    // shown.
    f.view->setInput(TranscriptViewFixture::review({block(1, 0, "one"), block(2, 4, "two"), block(3, 8, "three")}));
    EXPECT_TRUE(f.view->toolsView()->isVisible());
    auto presentation = TranscriptViewFixture::review({block(1, 0, "one"), block(2, 4, "two"), block(3, 8, "three")});
    // The blocks are the same three as before, so the flag alone has to hide the tools.
    presentation.isPresentationOnly = true;
    f.view->setInput(presentation);
    EXPECT_FALSE(f.view->toolsView()->isVisible());
}

// The tools float over the list's top: the first block, its speaker and its
// time, starts below them, at the top and scrolled back there, narrow or wide.
TEST(TranscriptToolsView, TheFirstBlockIsNeverUnderTheTools)
{
    for (const int width : {320, 420, 700}) {
        SCOPED_TRACE(width);
        TranscriptViewFixture f({width, 300});
        f.view->setInput(TranscriptViewFixture::review(TranscriptViewFixture::blocks(8)));
        ASSERT_TRUE(f.view->toolsView()->isVisible());
        f.view->verticalScrollBar()->setValue(0);
        const QList<qint64> ids = f.view->rowIDs();
        ASSERT_FALSE(ids.isEmpty());
        const QRect first = f.view->rowRect(ids.front());
        const QRect tools = f.view->toolsView()->geometry();
        // rowRect is in viewport coordinates, so the row is mapped into the view's before it is
        // compared with the tools. QRect::bottom() is the last pixel row inside, so a block
        // starting right there would still overlap, and the check is strictly greater.
        const int firstTop = f.view->viewport()->mapTo(f.view.get(), first.topLeft()).y();
        EXPECT_GT(firstTop, tools.bottom())
            << "the first block starts at " << firstTop << ", the tools end at " << tools.bottom();
    }
}

TEST(TranscriptToolsView, TrailingInsetClearsTheWindowsCorner)
{
    // The expected insets fit radius - 14 with a floor of 10: 26 gives 12, 30 gives 16, and 14
    // gives 0, which is raised to 10.
    const struct {
        qreal radius;
        int inset;
    } cases[] = {{26, 12}, {14, 10}, {12, 10}, {0, 10}, {30, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptView::toolsTrailingInset(c.radius), c.inset) << c.radius;

    // Read from the rounded window the list is shown in; a list that is a
    // window of its own (or in a framed one) keeps the fallback's 10.
    TranscriptViewFixture f({420, 300});
    f.view->setInput(TranscriptViewFixture::review(TranscriptViewFixture::blocks(5)));
    // QRect::right() is left + width - 1, hence the last term: in a width of 420 a right of 409
    // leaves 10 pixels.
    const auto trailing = [&] { return f.view->width() - f.view->toolsView()->geometry().right() - 1; };
    ASSERT_TRUE(f.view->toolsView()->isVisible());
    EXPECT_EQ(trailing(), 10);

    DynamicRoundedCornerWindow window(QRect(0, 0, 420, 300));
    window.containerView()->setCornerRadius(26);
    auto* layout = new QVBoxLayout(window.containerView());
    // Without margins the list fills the container, so its corner is the window's rounded one.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(f.view.get());
    window.show();
    // The inset is polled with a wait, so it may take some turns of the event loop to reach 12.
    EXPECT_TRUE(velm::test::waitUntil([&] { return trailing() == 12; })) << trailing();
    // Adding the view to the layout made the container its parent. `window` is declared after `f`
    // and so destroyed first, along with its children; the view must be parentless by then, or the
    // fixture's pointer would be left to a deleted widget.
    layout->removeWidget(f.view.get());
    f.view->setParent(nullptr);
}

// Every block keeps its time while the tools show, the first one too: it
// starts below them, live and in the review.
TEST(TranscriptToolsView, TheFirstBlockKeepsItsTimeBesideTheTools)
{
    const struct {
        const char* name;
        TranscriptViewInput input;
    } cases[] = {
        {"live", TranscriptViewFixture::live(TranscriptViewFixture::blocks(4, 1, 2))},
        {"review", TranscriptViewFixture::review(TranscriptViewFixture::blocks(4, 1, 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptViewFixture f({420, 300});
        f.view->setInput(c.input);
        ASSERT_TRUE(f.view->toolsView()->isVisible());
        // The times are the blocks' starts, 2 and 7 seconds, as minutes and seconds. An empty
        // string for block 1 would mean that its time had given way to the tools.
        EXPECT_EQ(f.view->lookOf(1).time, QStringLiteral("0:02"));
        EXPECT_EQ(f.view->lookOf(2).time, QStringLiteral("0:07"));
    }
}
