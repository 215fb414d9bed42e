/*
 * Tests a picker that opens a grid of cells in a panel, and a list that sends an existing
 * recording through a chosen mode again. The grid tests drive the widget with togglePanel() and
 * simulated clicks, while the panel fixture's fakes supply time and workspace changes. The
 * reprocess tests write mode files and empty audio files to temporary folders, then check the
 * posted notifications and the active mode key. That key and the files carry over from call to
 * call within one test, so the order of steps matters.
 */
#include "PanelFixture.h"

#include "modes/ModesFixture.h"
#include "support/TempDir.h"
#include "ui/pickers/PickerDragState.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/pickers/VelmoModeReprocessPicker.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

namespace velm::test {
namespace {

// The quotient is (max(width − 4, 0) + spacing) / (cell + spacing), rounded down and raised to at
// least one. Width 175 gives (171 + 8) / 36 = 4.97, so 4. The last row gives 96 / 20 = 4.8, so 4;
// without the subtracted 4 it would be 5.
TEST(GridPickerColumns, CountTable)
{
    struct Case {
        qreal width, cell, spacing;
        int columns;
    } const cases[] = {
        {200, 28, 8, 5},                 // (196 + 8) / 36 = 5.67
        {180, 28, 8, 5},                 // (176 + 8) / 36 = 5.11
        {175, 28, 8, 4}, {31, 28, 8, 1}, // narrower than one cell
        {3, 28, 8, 1},                   // max(−1, 0): still one
        {200, 0, 0, 1},                  // no finite quotient: one
        {100, 20, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VelmoGridPicker::columnCount(c.width, c.cell, c.spacing), c.columns)
            << c.width << " " << c.cell << " " << c.spacing;
}

class GridPicker : public PanelFixture {
protected:
    GridPicker()
    {
        VelmoGridPicker::Layout layout;
        layout.panelWidth = 200;
        picker = new VelmoGridPicker(QStringLiteral("emoji-grid"), {"a", "b", "c", "d", "e", "f", "g"}, "c", layout,
                                     nullptr, &owner, environment);
        picker->setGeometry(150, 20, 40, 30);
        picker->show();
    }
    VelmoGridPicker* picker;
};

TEST_F(GridPicker, TogglesAndFollowsItsPanel)
{
    QSignalSpy active(picker, &VelmoGridPicker::panelActiveChanged);
    picker->togglePanel();
    ASSERT_TRUE(picker->panel());
    EXPECT_TRUE(picker->isPanelActive());
    EXPECT_EQ(picker->panel()->objectName(), "emoji-grid");
    const QRectF button(QPointF(picker->mapToGlobal(QPoint())), QSizeF(picker->size()));
    // For integer rectangles right() is left + width − 1, so one is added to compare it with the
    // true edge that QRectF::right() returns.
    EXPECT_EQ(picker->panel()->geometry().right() + 1, int(button.right() + 200));
    EXPECT_EQ(picker->panel()->visibleFrame().top(), button.bottom() + 5);
    picker->togglePanel();
    EXPECT_FALSE(picker->isPanelActive());
    EXPECT_EQ(active.count(), 2);

    // A click on a cell writes the selection, then closes.
    picker->togglePanel();
    auto* grid = static_cast<GridPickerPanelView*>(picker->panel()->content());
    EXPECT_EQ(grid->columns(), 5);
    // With five columns, index 5 is the first cell of the second row, so the click checks the row
    // step as well as the column.
    const QPoint cell = grid->cellRect(5).center().toPoint();
    QTest::mouseClick(grid, Qt::LeftButton, {}, cell);
    EXPECT_EQ(picker->selection(), "f");
    EXPECT_FALSE(picker->isPanelActive());

    // A dismissal of the panel's own also ends the active state.
    picker->togglePanel();
    // The panel has to be armed before the workspace switches, or the switch would not test a
    // dismissal.
    scheduler.advance(Panel::kArmingDelay);
    workspaces.switchWorkspace();
    EXPECT_FALSE(picker->isPanelActive());
    EXPECT_EQ(picker->panel(), nullptr);
}

TEST_F(GridPicker, DisablingClosesAndKeepsItClosed)
{
    picker->togglePanel();
    // Closing may delete the panel. QPointer then becomes null, so the check below accepts either
    // outcome without reading freed memory.
    QPointer<Panel> panel = picker->panel();
    picker->setDisabled(true);
    EXPECT_FALSE(picker->isPanelActive());
    EXPECT_TRUE(!panel || panel->isClosed());
    picker->togglePanel();
    EXPECT_EQ(picker->panel(), nullptr);
    EXPECT_FALSE(picker->isPanelActive());
}

/// Modes on a temporary folder and a recording folder.
class ReprocessPicker : public ModesFixture {
protected:
    ReprocessPicker()
    {
        // Two modes end up with the name "beta" under different keys, so the list test can see
        // which one a lookup by name picks.
        for (const char* key : {"alpha", "beta", "beta-copy"}) {
            Mode mode = modeNamed(QString::fromLatin1(key));
            if (mode.key == "beta-copy")
                mode.name = QStringLiteral("beta");
            writeMode(mode);
        }
        writeMode(modeNamed("system-meeting", ModeType::meeting));
        // The mode files must exist before they are loaded, and alpha can be selected only after
        // that. Starting from alpha makes a later change of the active key visible.
        modes().loadModes();
        modes().selectMode("alpha");
        recording = recordingFolder.path();
    }
    // An empty file is enough, since the tests compare paths and not audio. A failed ASSERT
    // returns from this helper alone; the calling test runs on.
    void touch(const QString& name) const
    {
        QFile file(QDir(recording).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    TempDir recordingFolder;
    QString recording;
};

// Takes one folder through three states: empty, wav alone, then both files. The requested mode
// alternates, so the final "beta" must come from the third call, not be left over from the first.
TEST_F(ReprocessPicker, PostsTheAudioFileOggBeforeWav)
{
    NotificationCounter posts(notifications, QString(notifications::startTranscribeFromFile));
    const QString wav = QDir(recording).filePath("output.wav");
    const QString ogg = QDir(recording).filePath("output.ogg");
    EXPECT_TRUE(VelmoModeReprocessPicker::reprocess(recording, "beta", modes(), notifications));
    touch("output.wav");
    EXPECT_TRUE(VelmoModeReprocessPicker::reprocess(recording, "alpha", modes(), notifications));
    touch("output.ogg");
    EXPECT_TRUE(VelmoModeReprocessPicker::reprocess(recording, "beta", modes(), notifications));
    // A fatal check, because the lines below index the list of posted objects.
    ASSERT_EQ(posts.count, 3);
    EXPECT_EQ(posts.objects[0], QUrl::fromLocalFile(wav)) << "neither file: the wav name all the same";
    EXPECT_EQ(posts.objects[1], QUrl::fromLocalFile(wav));
    EXPECT_EQ(posts.objects[2], QUrl::fromLocalFile(ogg));
    EXPECT_EQ(modes().activeModeKey(), "beta");
}

TEST_F(ReprocessPicker, AMeetingModeOrUnknownKeyPostsNothing)
{
    NotificationCounter posts(notifications, QString(notifications::startTranscribeFromFile));
    EXPECT_FALSE(VelmoModeReprocessPicker::reprocess(recording, "system-meeting", modes(), notifications));
    EXPECT_FALSE(VelmoModeReprocessPicker::reprocess(recording, "gone", modes(), notifications));
    EXPECT_EQ(posts.count, 0);
    EXPECT_EQ(modes().activeModeKey(), "alpha");
}

TEST_F(ReprocessPicker, ListChecksTheFirstModeOfTheRecordingsNameAndClicksPost)
{
    NotificationCounter posts(notifications, QString(notifications::startTranscribeFromFile));
    // Shared by both pickers and declared before them, so it is destroyed after them.
    PickerDragState drag;
    int dismissed = 0;
    VelmoModeReprocessPicker picker(
        QStringLiteral("mode-reprocess-picker-x"), recording, QStringLiteral("beta"), drag, [&] { ++dismissed; },
        modes(), notifications);
    picker.resize(220, int(VelmoModeReprocessPicker::panelHeight(int(modes().modes().size()))));
    picker.show();
    EXPECT_EQ(picker.currentModeKey(), "beta") << "the first of two modes named like the recording's";
    // Rows are found by key, which keeps the test independent of their order. A missing key gives
    // −1, hence the fatal checks before rowRect() is used.
    const int beta = int(picker.rowKeys().indexOf("beta"));
    const int alpha = int(picker.rowKeys().indexOf("alpha"));
    ASSERT_GE(beta, 0);
    ASSERT_GE(alpha, 0);
    // The drag state holds the rows; a drag highlight shows as the hover.
    ASSERT_TRUE(drag.optionAt(picker.rowRect(alpha).center()).has_value());
    EXPECT_EQ(*drag.optionAt(picker.rowRect(alpha).center()), "alpha");
    drag.updateHighlight(picker.rowRect(beta).center());
    EXPECT_EQ(picker.hoveredModeKey(), "beta");
    drag.updateHighlight(std::nullopt);
    EXPECT_FALSE(picker.hoveredModeKey().has_value());

    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.rowRect(alpha).center().toPoint());
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(dismissed, 1);

    // Without a recording name there is nothing to match, so no row is checked.
    VelmoModeReprocessPicker unnamed(QStringLiteral("x"), recording, std::nullopt, drag, nullptr, modes(),
                                     notifications);
    EXPECT_FALSE(unnamed.currentModeKey().has_value());
    EXPECT_EQ(VelmoModeReprocessPicker::panelHeight(0), 32);
    // Three rows of 26, two gaps of 2 and 6 of padding make 88. The same sum for one row is 32,
    // the height expected above for an empty list; for 40 rows it is 1124, which the panel caps at
    // 300.
    EXPECT_EQ(VelmoModeReprocessPicker::contentHeight(3), 26 * 3 + 2 * 2 + 6);
    EXPECT_EQ(VelmoModeReprocessPicker::panelHeight(40), 300);
}

} // namespace
} // namespace velm::test
