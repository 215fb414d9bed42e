/*
 * Drives the panel beside the recorder pill through its sizes, placement, dismissal, mode choice
 * and result text, with time, desktop and compositor replaced by fakes. Requests go in through the
 * shared pill state and the notification bus; results are read from the panel's geometry, the
 * notifications it posts and the mode keys the state asks to select. Nothing timed happens until a
 * test advances the manual clock, and Qt's own pending events need a separate processEvents. The
 * last test applies the same live window cutting to the snap indicator.
 */
#include "ui/pill/AuxPanel.h"
#include "PillFakes.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/pill/AuxPanelContent.h"
#include "ui/pill/AuxPanelDesktop.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/pill/SnapIndicatorWindow.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/ModeSwitchView.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velm;
using velm::test::ManualScheduler;
using velm::test::PostedNotifications;

namespace {

/// The desktop as the test sets it up: who is in front, where the pointer is.
class FakeDesktop final : public AuxPanelDesktop {
public:
    // Holds the panel's handler so that a test can play a press by calling it. It is empty
    // whenever the panel is not watching, so tests check it before the call.
    std::function<void()> pressHandler;
    // Counts subscriptions, which shows whether a second present() subscribes again.
    int watchesStarted = 0;
    QPoint pointer;
    std::optional<quint64> foreignWindow;
    bool thisApplicationInFront = true;
    std::vector<quint64> activated;

    void watchPresses(std::function<void()> handler) override
    {
        ++watchesStarted;
        pressHandler = std::move(handler);
    }
    void stopWatchingPresses() override { pressHandler = nullptr; }
    QPoint pointerPosition() const override { return pointer; }
    std::optional<quint64> foreignActiveWindow() override { return foreignWindow; }
    bool isThisApplicationInFront() override { return thisApplicationInFront; }
    void activate(quint64 window) override { activated.push_back(window); }
};

// Keys and names count from 1 while rows count from 0, so row 0 holds "m1" and row 10 holds "m11".
// A count of 0 gives an empty list.
std::vector<ModeSwitchRow> modeRows(int count)
{
    std::vector<ModeSwitchRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("m%1").arg(i), QStringLiteral("Mode %1").arg(i), QStringLiteral("mic")});
    return rows;
}

// The id and position stay the same whatever the arguments; just the edge and the pin vary, as
// these are what the tests compare.
SnapPoint pointAt(SnapEdgeYPosition edge, AuxPin pin)
{
    SnapPoint point;
    point.id = 10;
    point.x = 600;
    point.y = 300;
    point.yEdge = edge;
    point.auxPin = pin;
    return point;
}

struct AuxPanelFixture : ::testing::Test {
    // Declared before `compositing`, whose initialiser takes ownership of it. Members are
    // initialised in declaration order, so swapping the two would hand over an uninitialised
    // pointer.
    SettableCompositorWatch* compositor = new SettableCompositorWatch(true); // owned by `compositing`
    CompositorStatus compositing{std::unique_ptr<CompositorWatch>(compositor)};
    RecorderPillState state;
    NotificationCenter bus;
    ManualScheduler time;
    FakeDesktop desktop;
    QWidget pill{nullptr, Qt::Tool | Qt::FramelessWindowHint};
    // Declared after the state, bus, clock, desktop and pill it is given, so it is destroyed
    // before them.
    std::unique_ptr<AuxPanel> panel;
    QStringList chosen;

    void SetUp() override
    {
        pill.setGeometry(600, 300, 240, 160);
        state.setIsMinimized(true);
        state.setModes(modeRows(3), QStringLiteral("m1"));
        // The panel is built pinned above a pill on the bottom edge, with three modes; tests that
        // need another side change both the snap point and the pin.
        state.chooseSnapPoint(pointAt(SnapEdgeYPosition::bottom, AuxPin::top));
        QObject::connect(&state, &RecorderPillState::modeSelectionRequested,
                         [this](const QString& key) { chosen << key; });
        panel = std::make_unique<AuxPanel>(AuxPanel::Dependencies{state, bus, time, pill, &desktop, &compositing},
                                           AuxPin::top);
    }

    void openModeList()
    {
        // The content is chosen before present(), so the panel opens on the mode list. The events
        // are then run so that layout and showing have taken effect before a test reads them.
        state.setAuxContent(RecorderPillState::AuxContent::modeSwitch);
        panel->present();
        QCoreApplication::processEvents();
    }
    ModeSwitchNavigation& navigation() { return panel->content().modeList().navigation(); }
};

} // namespace

TEST_F(AuxPanelFixture, HeightFitsTheModesAndTheResultText)
{
    // The list needs 64 plus 42 for each mode: 64 + 3 * 42 = 190 and 64 + 10 * 42 = 484. The panel
    // follows setModes even though it has not been presented.
    for (const auto& [count, height] : std::vector<std::pair<int, int>>{{0, 64}, {3, 190}, {10, 484}}) {
        state.setModes(modeRows(count), QString());
        EXPECT_EQ(panel->height(), height) << count;
        EXPECT_EQ(panel->width(), AuxPanel::kWidth);
    }
    // A result needs its text height plus 64, held between 200 and 400. So 136 + 64 = 200 just
    // meets the floor, 137 gives 201, and 500 would give 564 but stops at 400.
    for (const auto& [text, height] : std::vector<std::pair<qreal, int>>{{0, 200}, {136, 200}, {137, 201}, {500, 400}})
        EXPECT_EQ(AuxPanel::heightForResult(text), height) << text;
}

TEST_F(AuxPanelFixture, BurstOfResultHeightsResizesOnceToTheLast)
{
    const int before = panel->height();
    // All five measurements arrive at the same moment of the manual clock. The old height must
    // still stand after 0.07 s and the new one by 0.09 s, taken from the last value and not the
    // tallest: 250 + 64 = 314, where 300 would give 364.
    for (qreal height : {150.0, 220.0, 90.0, 300.0, 250.0})
        emit panel->content().resultHeightMeasured(height);
    time.advance(0.07);
    EXPECT_EQ(panel->height(), before);
    time.advance(0.02);
    EXPECT_EQ(panel->height(), 314);
}

TEST_F(AuxPanelFixture, AnchorOffsetFollowsTheEdgeAndThePin)
{
    state.setModes(modeRows(0), QString());
    // Half of 400 is 200, and a gap of 28 makes the 228 used below. An edge shifts that by 56
    // toward zero: -228 + 56 = -172 above, 228 - 56 = 172 below, while the centre edge leaves 228
    // as it is.
    emit panel->content().resultHeightMeasured(336); // 400 high
    time.advance(0.1);
    ASSERT_EQ(panel->height(), 400);
    // Pinned above a pill on the bottom edge: 228 above a point 56 below the centre.
    EXPECT_DOUBLE_EQ(panel->anchorOffset(), -172);
    // Pinned below a pill on the top edge: 228 below a point 56 above the centre.
    state.chooseSnapPoint(pointAt(SnapEdgeYPosition::top, AuxPin::bottom));
    panel->setPin(AuxPin::bottom);
    EXPECT_DOUBLE_EQ(panel->anchorOffset(), 172);
    state.chooseSnapPoint(pointAt(SnapEdgeYPosition::center, AuxPin::bottom));
    EXPECT_DOUBLE_EQ(panel->anchorOffset(), 228);
}

TEST_F(AuxPanelFixture, DismissalFadesThenClosesUnlessShownAgain)
{
    openModeList();
    // Presenting a panel that is already up must not start a second press watch, so the count
    // stays at 1.
    panel->present();
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.watchesStarted, 1);
    EXPECT_TRUE(panel->isShown());

    panel->dismiss();
    // The press watch ends at once, while the window stays visible for the fade.
    EXPECT_FALSE(panel->isWatchingPresses());
    EXPECT_TRUE(panel->isVisible());
    time.advance(0.1);
    panel->present(); // within the fade: the close is abandoned
    QCoreApplication::processEvents();
    // Takes the clock to 0.3 s after the dismissal, past the moment the first close was due. A
    // close left pending would hide the panel here.
    time.advance(0.2);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isShown());

    panel->dismiss();
    // The fade has ended by 0.16 s, so the window is closed as well as no longer counted as shown.
    time.advance(0.16);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isShown());
    panel->dismiss(); // closed already: stays closed
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AuxPanelFixture, KeyboardGoesBackOnlyToAnotherWindowWhileThisApplicationIsInFront)
{
    using Content = RecorderPillState::AuxContent;
    struct Case {
        Content content;
        std::optional<quint64> foreign;
        bool inFront;
        std::vector<quint64> activated;
    };
    // Window 42 gets the keyboard back in the first case alone. The others each break one
    // condition: this application is not in front, there is no other window, or the content is the
    // result text.
    const std::vector<Case> cases{{Content::modeSwitch, 42, true, {42}},
                                  {Content::modeSwitch, 42, false, {}},
                                  {Content::modeSwitch, std::nullopt, true, {}},
                                  {Content::resultText, 42, true, {}}};
    for (const Case& c : cases) {
        // The list and both desktop answers are set afresh for each case, since the fixture's
        // panel and desktop are shared by all four.
        desktop.activated.clear();
        desktop.foreignWindow = c.foreign;
        desktop.thisApplicationInFront = c.inFront;
        state.setAuxContent(c.content);
        panel->present();
        QCoreApplication::processEvents();
        panel->closePanel();
        EXPECT_EQ(desktop.activated, c.activated) << int(c.content) << c.inFront;
    }
}

TEST_F(AuxPanelFixture, PressOutsideAsksForTheDismissalAndInsideDoesNot)
{
    PostedNotifications posted(bus,
                               {QString(notifications::closeRecordingWindow), QString(notifications::showAuxPanel)});
    openModeList();
    ASSERT_TRUE(desktop.pressHandler);
    // The handler carries no position, so the panel has to ask the desktop for the pointer and
    // compare it with its own geometry.
    desktop.pointer = panel->geometry().center();
    desktop.pressHandler();
    EXPECT_TRUE(posted.names().isEmpty());

    desktop.pointer = panel->geometry().bottomRight() + QPoint(400, 400);
    desktop.pressHandler();
    EXPECT_EQ(posted.names(),
              (QStringList{QString(notifications::closeRecordingWindow), QString(notifications::showAuxPanel)}));
    // The second notification carries false, which makes it a request to hide the panel.
    EXPECT_EQ(posted.posted.last().second, QVariant(false));
    EXPECT_TRUE(panel->isVisible()); // the controller dismisses it
}

TEST_F(AuxPanelFixture, NumberChoiceTakesTheMarkedModeEvenWhenTheListChanges)
{
    state.setModes(modeRows(12), QStringLiteral("m1"));
    openModeList();
    // The number in the notification counts from 1, so 11 marks row 10, which is "m11".
    bus.post(QString(notifications::modeSelect), 11);
    EXPECT_EQ(panel->content().modeList().checkmarkRow(), 10);
    // A sync drops the second mode during the confirmation: row 11 is now m12.
    std::vector<ModeSwitchRow> synced = modeRows(12);
    // Without "m2" the rows read m1, m3, m4 and so on, and row 10 holds m12. Choosing by row after
    // the confirmation would give m12; choosing by the key marked earlier gives m11.
    synced.erase(synced.begin() + 1);
    state.setModes(synced, QStringLiteral("m1"));
    time.advance(0.3);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("m11")});

    // The marked mode itself is deleted: nothing is chosen.
    chosen.clear();
    bus.post(QString(notifications::modeSelect), 3);
    // In the shortened list choice 3 is row 2, "m4", and this removes that same row before the
    // confirmation ends.
    synced.erase(synced.begin() + 2);
    state.setModes(synced, QStringLiteral("m1"));
    time.advance(0.3);
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(AuxPanelFixture, KeyboardNavigationWrapsAndChoosesOnlyInThePillForm)
{
    PostedNotifications posted(
        bus, {QString(notifications::closeRecordingWindow), QString(notifications::setModeChangeShown)});
    openModeList();
    EXPECT_EQ(navigation().hoverIndex(), 0);
    // With three modes, up from row 0 wraps to row 2, and down from there wraps back to row 0.
    bus.post(QString(notifications::navigateUp));
    EXPECT_EQ(navigation().hoverIndex(), 2);
    bus.post(QString(notifications::navigateDown));
    EXPECT_EQ(navigation().hoverIndex(), 0);
    bus.post(QString(notifications::navigateDown));
    // The down before this moved to row 1; announcing the mode list again puts the marker back on
    // row 0.
    bus.post(QString(notifications::modeChangeShow), true);
    EXPECT_EQ(navigation().hoverIndex(), 0);

    // Objects that are not whole numbers, numbers out of range, and any
    // choice outside the pill form do nothing.
    for (const QVariant& object : {QVariant(QStringLiteral("2")), QVariant(2.0), QVariant(), QVariant(4)})
        bus.post(QString(notifications::modeSelect), object);
    state.setIsMinimized(false);
    bus.post(QString(notifications::modeSelect), 2);
    bus.post(QString(notifications::actionSubmit));
    // A full second outlasts the confirmation, so a choice wrongly accepted above would have shown
    // up by now.
    time.advance(1);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(posted.names().isEmpty());

    state.setIsMinimized(true);
    bus.post(QString(notifications::navigateDown));
    bus.post(QString(notifications::actionSubmit));
    // The choice waits for a confirmation of about 0.3 s: nothing after 0.29 s, and "m2" from row
    // 1 by 0.31 s.
    time.advance(0.29);
    EXPECT_TRUE(chosen.isEmpty());
    time.advance(0.02);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("m2")});
    EXPECT_EQ(posted.names(),
              (QStringList{QString(notifications::closeRecordingWindow), QString(notifications::setModeChangeShown)}));
    EXPECT_EQ(posted.posted.last().second, QVariant(false));

    // During a recording the recorder stays: only the switching ends.
    posted.posted.clear();
    state.setRecordingState(RecordingState::recording);
    bus.post(QString(notifications::modeSelect), 3);
    time.advance(0.3);
    EXPECT_EQ(posted.names(), QStringList{QString(notifications::setModeChangeShown)});
}

TEST_F(AuxPanelFixture, HiddenListIgnoresTheNavigationShortcuts)
{
    state.setAuxContent(RecorderPillState::AuxContent::modeSwitch);
    // The content is the mode list but present() has not been called, so the shortcuts must leave
    // row 0 marked and choose nothing.
    bus.post(QString(notifications::navigateDown));
    bus.post(QString(notifications::modeSelect), 2);
    time.advance(1);
    EXPECT_EQ(navigation().hoverIndex(), 0);
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(AuxPanelFixture, ResultTextIsPlainAndScrollsWithin400Points)
{
    state.setAuxContent(RecorderPillState::AuxContent::resultText);
    QScrollArea& area = panel->content().resultArea();
    EXPECT_EQ(area.height(), 84); // before the first measurement
    // The markup has to stay visible as typed characters, so the label's format is checked as
    // plain text. The text is short enough to need no scrolling, hence the scroll bar maximum of
    // 0.
    state.setResultText(QStringLiteral("<b>short</b> 短い"));
    panel->present();
    QCoreApplication::processEvents();
    auto* label = qobject_cast<QLabel*>(area.widget());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_LT(area.height(), 120);
    EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);

    state.setResultText(QString(QStringLiteral("a long dictation that goes on ")).repeated(60));
    QCoreApplication::processEvents();
    // The new height is applied after the short delay that gathers measurements, so the clock must
    // move before the panel is measured.
    time.advance(0.1);
    EXPECT_EQ(panel->height(), 400);
    // The card stays whole inside the 400-point window; the text scrolls.
    EXPECT_GT(area.height(), 300);
    EXPECT_LE(area.height(), 400);
    EXPECT_TRUE(panel->rect().contains(panel->content().cardRect().toAlignedRect()));
    EXPECT_GT(area.verticalScrollBar()->maximum(), 0);
}

TEST_F(AuxPanelFixture, TheShownResultTextStandsOnTheDarkCard)
{
    state.setAuxContent(RecorderPillState::AuxContent::resultText);
    state.setResultText(QStringLiteral("Thanks, I'll send the draft by Friday."));
    panel->present();
    QCoreApplication::processEvents();
    time.advance(1);
    QCoreApplication::processEvents();
    QScrollArea& area = panel->content().resultArea();
    ASSERT_TRUE(area.isVisible());
    // Whatever is behind the window shows through a hole in the card.
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    // Green marks a hole: it would leave the green channel near 255. The card must keep it under
    // 60 and within 16 of red, which also rules out a green tint showing through.
    image.fill(QColor(0, 255, 0));
    panel->render(&image);
    // The label's rectangle is shifted by the scroll area's place in the panel, which gives
    // coordinates in the rendered image.
    const QRect label = area.widget()->geometry().translated(area.mapTo(panel.get(), QPoint()));
    // In the label's padding on its right, clear of any glyph.
    const QColor ground = image.pixelColor(label.right() - 6, label.center().y());
    EXPECT_LT(ground.green(), 60) << "the text's ground is " << ground.name().toStdString() << ", not the card";
    EXPECT_LT(std::abs(ground.red() - ground.green()), 16) << ground.name().toStdString();
}

TEST_F(AuxPanelFixture, WithoutACompositorTheWindowIsCutToTheCardLive)
{
    openModeList();
    // Works out the expected mask from the card as it is at the moment of the call, so it can be
    // reused after a resize. The card grows by 1 on each side, its corner radius by 1 to match,
    // and the result is clipped to the window.
    const auto cut = [this] {
        const QRectF card = QRectF(panel->content().cardRect()).adjusted(-1, -1, 1, 1);
        return QRegion(GlassWindowShape::roundedRect(card, AuxPanelContent::kCornerRadius + 1)
                           .toFillPolygon()
                           .toPolygon()) &
               QRegion(panel->rect());
    };
    EXPECT_FALSE(panel->drawsOpaque());
    EXPECT_TRUE(panel->mask().isEmpty());

    compositor->setComposited(false);
    EXPECT_TRUE(panel->drawsOpaque());
    EXPECT_EQ(panel->mask(), cut());
    // The comparison above would also hold for two empty regions, so this makes sure there is a
    // cut at all.
    EXPECT_FALSE(panel->mask().isEmpty());

    // The card changing size (fewer modes) re-cuts the window.
    state.setModes(modeRows(1), QStringLiteral("m1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->mask(), cut());

    compositor->setComposited(true);
    EXPECT_FALSE(panel->drawsOpaque());
    EXPECT_TRUE(panel->mask().isEmpty());
}

TEST(SnapIndicatorWindow, WithoutACompositorIsCutToTheMarkLive)
{
    auto watch = std::make_unique<SettableCompositorWatch>(false);
    // Taken before the move below. The object itself stays where it is and belongs to
    // `compositing` afterwards, so the reference stays valid while that lives.
    SettableCompositorWatch& fake = *watch;
    CompositorStatus compositing(std::move(watch));
    NotificationCenter bus;
    SnapIndicatorWindow window(pointAt(SnapEdgeYPosition::top, AuxPin::bottom), bus, &compositing);
    const auto cut = [&window] {
        return QRegion(GlassWindowShape::roundedRect(window.markRect(), 20).toFillPolygon().toPolygon()) &
               QRegion(window.rect());
    };
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.drawsOpaque());
    EXPECT_EQ(window.mask(), cut());
    // The mark's corners are rounded, so the very corner of its rectangle must lie outside the
    // cut.
    EXPECT_FALSE(window.mask().contains(window.markRect().toRect().topLeft()));

    // Moved to a bottom edge, the mark sits lower in the window: the cut follows.
    const QRegion atTop = window.mask();
    window.setSnapPoint(pointAt(SnapEdgeYPosition::bottom, AuxPin::top));
    EXPECT_NE(window.mask(), atTop);
    EXPECT_EQ(window.mask(), cut());

    fake.setComposited(true);
    EXPECT_FALSE(window.drawsOpaque());
    EXPECT_TRUE(window.mask().isEmpty());
}
