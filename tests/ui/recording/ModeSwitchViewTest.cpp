/*
 * Tests the mode switcher inside a whole recording view: the tests change the view model, let Qt
 * process events, then read geometry, checkmark and highlights from the switcher and its
 * navigation. Choices come back out through the view's modeChosen signal once the manual scheduler
 * has passed the delay. The widgets are really shown and laid out, so a QApplication must exist
 * before the fixture is built.
 */
#include "ui/recording/ModeSwitchView.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"

#include "../kit/ManualScheduler.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

std::vector<ModeSwitchRow> rows(int count)
{
    std::vector<ModeSwitchRow> list;
    for (int i = 0; i < count; ++i)
        list.push_back(
            {QStringLiteral("mode-%1").arg(i + 1), QStringLiteral("Mode %1").arg(i + 1), QStringLiteral("mic.fill")});
    return list;
}

struct ModeSwitchViewTest : ::testing::Test {
    test::ManualScheduler scheduler;
    RecordingViewModel model;
    // Constructed from the model and the scheduler, so it stays below both and is destroyed before
    // them.
    RecordingView view{model, scheduler};
    QStringList chosen;

    void SetUp() override
    {
        QObject::connect(&view, &RecordingView::modeChosen, [this](const QString& key) { chosen << key; });
        // The active mode sits at index 1 and the keyboard starts at index 0, so a checkmark and a
        // highlight mixed up would show.
        model.setModeRows(rows(3), QStringLiteral("mode-2"));
        view.show();
        QApplication::processEvents();
    }

    ModeSwitchView& switcher() { return view.modeSwitch(); }
    ModeSwitchNavigation& navigation() { return switcher().navigation(); }

    void showSwitcher()
    {
        model.setShowModeSwitch(true);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(ModeSwitchViewTest, ShownOverEveryDisplayWithTheFirstRowHighlightedAndTheActiveModeChecked)
{
    // Gives the view a wave display to fall back to, which the last check expects once the
    // switcher is gone.
    model.setRecordingState(RecordingState::recording);
    EXPECT_FALSE(switcher().isVisible());
    showSwitcher();
    EXPECT_EQ(view.display(), RecordingViewState::modeSwitch);
    ASSERT_TRUE(switcher().isVisible());
    EXPECT_EQ(navigation().hoverIndex(), 0);
    EXPECT_TRUE(navigation().isHighlighted("mode-1"));
    EXPECT_EQ(switcher().checkmarkRow(), 1);
    // 12 of padding, three rows of 36 and two gaps of 4 make 128.
    EXPECT_EQ(switcher().height(), int(2 * 6 + 3 * 36 + 2 * 4));
    // Only the list and the bar: the window is as tall as they are.
    QApplication::processEvents();
    EXPECT_EQ(view.sizeHint().height(), switcher().height() + RecordingView::kBarAreaHeight);

    model.setShowModeSwitch(false);
    EXPECT_FALSE(switcher().isVisible());
    EXPECT_EQ(view.display(), RecordingViewState::wave);
}

TEST_F(ModeSwitchViewTest, AChoiceMovesTheCheckmarkAtOnceAndHandsTheKeyOverLater)
{
    showSwitcher();
    navigation().selectRow(3);
    // The scheduler has not moved, so this is the pending choice at index 2 while the model still
    // names mode-2 as active.
    EXPECT_EQ(switcher().checkmarkRow(), 2);
    scheduler.advance(0.3);
    EXPECT_EQ(chosen, QStringList{"mode-3"});
    // Handed over: the checkmark follows the active mode again.
    model.setModeRows(rows(3), QStringLiteral("mode-3"));
    EXPECT_EQ(switcher().checkmarkRow(), 2);
    // Another active mode proves that the finished choice no longer holds the checkmark, which 218
    // alone could not tell, as both name index 2.
    model.setModeRows(rows(3), QStringLiteral("mode-1"));
    EXPECT_EQ(switcher().checkmarkRow(), 0);
}

TEST_F(ModeSwitchViewTest, TheMouseHighlightsOnHoverAndChoosesOnAClick)
{
    showSwitcher();
    const QPoint third = switcher().rowRect(2).center().toPoint();
    QTest::mouseMove(&switcher(), third);
    EXPECT_TRUE(navigation().isHighlighted("mode-3"));
    EXPECT_TRUE(navigation().isHighlighted("mode-1")); // the keyboard's row stays lit
    // Off the keyboard's row: its highlight goes, its position stays.
    QTest::mouseMove(&switcher(), switcher().rowRect(0).center().toPoint());
    // The highlight of row 0 goes only when the pointer leaves that row, so it has to enter first;
    // the earlier move to the third row left it lit.
    QTest::mouseMove(&switcher(), third);
    EXPECT_FALSE(navigation().isHighlighted("mode-1"));
    EXPECT_EQ(navigation().hoverIndex(), 0);
    navigation().navigateDown();
    // Down counts from the kept position 0, not from the hovered index 2.
    EXPECT_EQ(navigation().hoverIndex(), 1);

    QTest::mouseClick(&switcher(), Qt::LeftButton, {}, third);
    scheduler.advance(0.3);
    EXPECT_EQ(chosen, QStringList{"mode-3"});
}

TEST_F(ModeSwitchViewTest, TwelveModesScrollToTheKeyboardsRowAndOnlyTenCarryANumber)
{
    model.setModeRows(rows(12), QStringLiteral("mode-1"));
    showSwitcher();
    // 12 + 360 + 36 = 408: the height stops growing at ten rows and nine gaps, and the other two
    // rows are reached by scrolling.
    EXPECT_EQ(switcher().height(), int(2 * 6 + 10 * 36 + 9 * 4));
    EXPECT_GT(switcher().contentHeight(), switcher().height());
    navigation().navigateUp(); // wraps to the twelfth row
    EXPECT_EQ(navigation().hoverIndex(), 11);
    // Read after the move, because scrolling shifts the row rectangles: the twelfth row must now
    // lie wholly within the 408.
    const QRectF last = switcher().rowRect(11);
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), switcher().height());
    EXPECT_EQ(ModeSwitchNavigation::keyCapLabel(9), "0");
    EXPECT_EQ(ModeSwitchNavigation::keyCapLabel(10), "");
}

TEST_F(ModeSwitchViewTest, NamesWithMarkupAnEmptyNameAndAnUnknownSymbolAreDrawnWithoutFailing)
{
    // The active mode b is the row with neither name nor symbol, and the name of c is 300 wide
    // letters long, so missing and overlong text are both painted.
    model.setModeRows({{"a", "<b>Bold</b> & more", "no.such.symbol"}, {"b", "", ""}, {"c", QString(300, 'W'), "mic"}},
                      "b");
    showSwitcher();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this fill the alpha check at the end would prove
    // nothing.
    image.fill(Qt::transparent);
    view.render(&image);
    // The rows' plates are drawn: the first row's centre is not transparent.
    const QPoint inRow = switcher().mapTo(&view, switcher().rowRect(0).center().toPoint());
    EXPECT_GT(qAlpha(image.pixel(inRow)), 0);
}

TEST_F(ModeSwitchViewTest, AnEmptyListShowsNoRowsAndChoosesNothing)
{
    model.setModeRows({}, QString());
    showSwitcher();
    EXPECT_EQ(switcher().rowAt(QPointF(20, 20)), -1);
    navigation().submit();
    scheduler.advance(1);
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(ModeSwitchViewTest, TheWindowNeverMeasuresTheLeavingAndTheComingDisplayTogether)
{
    // The window follows the content's measured height on every layout
    // request and resize; a moment with both displays shown would leave it
    // too tall.
    struct HeightWatcher : QObject {
        // Has to be set before the filter is installed, since eventFilter uses it without a check.
        QWidget* watched = nullptr;
        int tallest = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
                tallest = std::max({tallest, watched->sizeHint().height(), watched->minimumHeight()});
            // False passes the event on, so the view still lays itself out while it is being
            // measured.
            return false;
        }
    } watcher;
    // One row needs only 12 + 36 = 48, so the switcher alone stays within the wave display's
    // height and a larger value points to both being counted.
    model.setModeRows(rows(1), QStringLiteral("mode-1"));
    model.setRecordingState(RecordingState::recording);
    QApplication::processEvents();
    const int waveHeight = view.sizeHint().height();
    watcher.watched = &view;
    view.installEventFilter(&watcher);
    showSwitcher();
    model.setShowModeSwitch(false);
    QApplication::processEvents();
    EXPECT_LE(watcher.tallest, waveHeight);
    view.removeEventFilter(&watcher);
}
