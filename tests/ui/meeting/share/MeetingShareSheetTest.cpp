/*
 * Drives the share sheet with clicks, Return and show events against a fake client, store and
 * pasteboard, and reads the outcome from the link row, the access row and those fakes. The sheet
 * takes its time from a value the test sets, so a test decides when the link row's animation moves
 * on. The client can hold its answer or fail it: a test sets this up first, clicks, looks at the
 * busy state, releases the answer and then waits. Waiting runs the event loop, which the policy
 * and the answers need to arrive.
 */
#include "ShareSheetTestSupport.h"

#include "support/EventLoop.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/meeting/share/MeetingShareSheet.h"
#include "ui/meeting/share/ShareAccessSegment.h"
#include "ui/meeting/share/ShareFrameClock.h"
#include "ui/meeting/share/ShareGlyphSwap.h"
#include "ui/meeting/share/ShareLinkSection.h"
#include "ui/meeting/share/ShareLinkSegment.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

class MeetingShareSheetTest : public ::testing::Test {
protected:
    // The controller and the sheet get the same reduceMotion. The callbacks point back into the
    // fixture, and now is read afresh at each call, so assigning services.now moves the sheet's
    // time. The sheet has to be destroyed before the fixture, as a local of the test body is.
    std::unique_ptr<MeetingShareSheet> makeSheet(std::optional<MeetingShareLink> existing = std::nullopt,
                                                 bool reduceMotion = false)
    {
        MeetingShareSheet::Dependencies deps;
        deps.controller = services.controller(std::move(existing), reduceMotion);
        deps.dismiss = [this] { ++dismissals; };
        deps.warmPaper = [this] { ++warmUps; };
        deps.now = [this] { return services.now; };
        deps.reduceMotion = reduceMotion;
        auto sheet = std::make_unique<MeetingShareSheet>(std::move(deps));
        sheet->resize(sheet->sizeHint());
        return sheet;
    }
    static ShareLinkSegment& link(MeetingShareSheet& sheet) { return sheet.linkSection().linkSegment(); }
    static ShareAccessSegment& access(MeetingShareSheet& sheet) { return sheet.linkSection().accessSegment(); }

    SheetServices services;
    int dismissals = 0;
    int warmUps = 0;
};

TEST_F(MeetingShareSheetTest, WithoutAnAccountTheRowSaysSoAndNothingIsSent)
{
    services.client.account = false;
    auto sheet = makeSheet();
    sheet->show();
    ASSERT_TRUE(waitUntil([&] {
        return ShareSheetRules::linkLabel(link(*sheet).state()) == ShareLinkController::signInMessage();
    })) << ShareSheetRules::linkLabel(link(*sheet).state()).toStdString();
    EXPECT_FALSE(link(*sheet).isEnabled());
    EXPECT_FALSE(access(*sheet).isVisible());
    // Both ways to ask for a link are tried, mouse and Return; the counters and the pasteboard
    // below must not move.
    QTest::mouseClick(&link(*sheet), Qt::LeftButton, {}, link(*sheet).rect().center());
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(services.client.requests, 0);
    EXPECT_EQ(services.client.creates, 0);
    EXPECT_TRUE(services.pasteboard.text().isEmpty());
}

TEST_F(MeetingShareSheetTest, CreatingALinkSweepsItInAndEndsOnTheCheckmark)
{
    // The answer is held back so that the busy state lasts until release and can be inspected.
    services.client.holdCreate = true;
    auto sheet = makeSheet();
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return access(*sheet).isVisible(); }));
    EXPECT_TRUE(link(*sheet).isEnabled());
    EXPECT_FALSE(sheet->frameClock().isRunning());

    QTest::mouseClick(&link(*sheet), Qt::LeftButton, {}, link(*sheet).rect().center());
    // The reveal starts within the click itself, so no wait is needed.
    ASSERT_TRUE(link(*sheet).reveal().has_value());
    EXPECT_TRUE(sheet->frameClock().isRunning());
    EXPECT_FALSE(link(*sheet).isEnabled());
    EXPECT_FALSE(access(*sheet).isEnabled());
    EXPECT_FALSE(sheet->closeButton().isEnabled());
    // Return while busy asks for nothing more.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(services.client.creates, 1);

    // The time is moved before the release so that the answer lands at 800 ms; the final run then
    // ends at 800 + 1400 = 2200 ms.
    services.now = kShareNow.addMSecs(800);
    services.client.release();
    // The reveal outlives the answer: once resolvedAt is set the link is already on the
    // pasteboard, but the band still has its final run ahead.
    ASSERT_TRUE(waitUntil([&] { return link(*sheet).reveal() && link(*sheet).reveal()->resolvedAt; }));
    EXPECT_EQ(services.pasteboard.text(), shareLink().url);
    // The final run ends 1.4 s after the copy, on the reveal's own clock.
    services.now = kShareNow.addMSecs(800 + 1400);
    ASSERT_TRUE(waitUntil([&] { return !link(*sheet).reveal(); }));
    EXPECT_FALSE(sheet->frameClock().isRunning());
    EXPECT_EQ(ShareSheetRules::linkLabel(link(*sheet).state()),
              QStringLiteral("app.velmorandine.example/share/6f1c2a3b"));
    EXPECT_EQ(link(*sheet).glyph().symbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(link(*sheet).accessibleName(), QStringLiteral("Link copied"));
    ASSERT_EQ(services.store.stored.size(), 1u);
}

TEST_F(MeetingShareSheetTest, AFailedCreateFadesTheBandOutAndShowsTheError)
{
    services.client.holdCreate = true;
    services.client.failCreate = true;
    auto sheet = makeSheet();
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return link(*sheet).isEnabled(); }));
    QTest::mouseClick(&link(*sheet), Qt::LeftButton, {}, link(*sheet).rect().center());
    ASSERT_TRUE(link(*sheet).reveal().has_value());
    services.client.release();
    ASSERT_TRUE(waitUntil([&] { return !link(*sheet).reveal().has_value(); }));
    // Time has not moved since the click, so the fade is still at its start and can be observed.
    EXPECT_TRUE(link(*sheet).isFadingOut());
    // The reveal is gone, yet the frame clock has to keep running until the fade is over.
    EXPECT_TRUE(sheet->frameClock().isRunning());
    EXPECT_EQ(ShareSheetRules::linkLabel(link(*sheet).state()), QStringLiteral("Click to create link"));
    EXPECT_TRUE(sheet->linkSection().errorLine().isVisible());
    // Within 0.2 s on the reveal's clock the fade has ended and the clock stops.
    services.now = services.now.addMSecs(200);
    ASSERT_TRUE(waitUntil([&] { return !link(*sheet).isFadingOut(); }));
    ASSERT_TRUE(waitUntil([&] { return !sheet->frameClock().isRunning(); }));
    EXPECT_TRUE(link(*sheet).isEnabled());
}

TEST_F(MeetingShareSheetTest, ReducedMotionSaysCreatingLinkWithoutBandOrSwap)
{
    services.client.holdCreate = true;
    auto sheet = makeSheet(std::nullopt, true);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return link(*sheet).isEnabled(); }));
    QTest::mouseClick(&link(*sheet), Qt::LeftButton, {}, link(*sheet).rect().center());
    // Without a reveal the label alone tells that the request is running, and the frame clock has
    // nothing to drive.
    EXPECT_FALSE(link(*sheet).reveal().has_value());
    EXPECT_FALSE(sheet->frameClock().isRunning());
    EXPECT_EQ(ShareSheetRules::linkLabel(link(*sheet).state()), QStringLiteral("Creating link…"));
    services.client.release();
    ASSERT_TRUE(waitUntil([&] { return link(*sheet).glyph().symbol() == QStringLiteral("checkmark"); }))
        << link(*sheet).glyph().symbol().toStdString();
    EXPECT_FALSE(link(*sheet).glyph().isSwapping());
}

TEST_F(MeetingShareSheetTest, AChosenAccessGoesToTheServer)
{
    auto sheet = makeSheet(shareLink());
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return access(*sheet).isVisible(); }));
    EXPECT_EQ(access(*sheet).shownAccess(), MeetingShareAccess::publicAccess);
    // Opening the sheet may already have made requests, so the count is taken here and only the
    // difference is checked.
    const int before = services.client.requests;
    access(*sheet).choose(QVariant::fromValue(MeetingShareAccess::authenticated));
    ASSERT_TRUE(waitUntil([&] { return sheet->controller().access() == MeetingShareAccess::authenticated; }));
    // The access can change before the copy that goes with it is done, so the end of copying is
    // awaited before the count is read.
    ASSERT_TRUE(waitUntil([&] { return !sheet->controller().isCopying(); }));
    EXPECT_EQ(services.client.requests, before + 1);
    EXPECT_EQ(access(*sheet).shownAccess(), MeetingShareAccess::authenticated);
    EXPECT_EQ(access(*sheet).accessibleName(), QStringLiteral("Who can view: Everyone at Acme"));
}

TEST_F(MeetingShareSheetTest, PolicyFailureShowsTheErrorLineAndLeavesALiveLinkCopyable)
{
    services.client.failPolicy = true;
    auto sheet = makeSheet(shareLink());
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->linkSection().errorLine().isVisible(); }));
    EXPECT_EQ(sheet->linkSection().errorLine().text(),
              QStringLiteral("Couldn't check sharing permissions. Reopen Share to try again."));
    EXPECT_FALSE(access(*sheet).isVisible());
    ASSERT_TRUE(link(*sheet).isEnabled());
    const int before = services.client.requests;
    // The live link is copied from what the sheet already holds: the pasteboard fills within the
    // key press and the request count stays as it was.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(services.pasteboard.text(), shareLink().url);
    EXPECT_EQ(services.client.requests, before);
}

TEST_F(MeetingShareSheetTest, EachShowingWarmsThePaperOnce)
{
    auto sheet = makeSheet();
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return warmUps == 1; })) << warmUps;
    // A second show event while shown, as newer Qt sends for a sheet that
    // its host shows after showing the host, is the same showing.
    QShowEvent again;
    QCoreApplication::sendEvent(sheet.get(), &again);
    bool flushed = false;
    // A zero timer fires in a later pass of the event loop, so a warm-up queued by the second show
    // event gets its chance to run first. Checking the count straight after sendEvent could miss
    // it.
    QTimer::singleShot(0, sheet.get(), [&] { flushed = true; });
    ASSERT_TRUE(waitUntil([&] { return flushed; }));
    EXPECT_EQ(warmUps, 1);
    EXPECT_EQ(sheet->warmUps(), 1);
    // Hiding ends the showing, so the next show counts as a new one and warms the paper again.
    sheet->hide();
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return warmUps == 2; })) << warmUps;
}

TEST_F(MeetingShareSheetTest, ATooShortWindowScrollsTheSheet)
{
    auto sheet = makeSheet();
    const QSize ideal = sheet->sizeHint();
    // 120 is less than the content needs, so the scroll bar gets a range; back at the ideal size
    // that range must shrink to zero.
    sheet->resize(ideal.width(), 120);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->scrollArea().verticalScrollBar()->maximum() > 0; }));
    sheet->resize(ideal);
    ASSERT_TRUE(waitUntil([&] { return sheet->scrollArea().verticalScrollBar()->maximum() == 0; }))
        << sheet->scrollArea().verticalScrollBar()->maximum();
}

TEST_F(MeetingShareSheetTest, CloseButtonDismisses)
{
    auto sheet = makeSheet();
    sheet->show();
    QTest::mouseClick(&sheet->closeButton(), Qt::LeftButton);
    // The click reaches the test through the dismiss callback given to the sheet, within the mouse
    // event and once.
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(sheet->closeButton().accessibleName(), QStringLiteral("Close share dialog"));
}

} // namespace
} // namespace velm::test
