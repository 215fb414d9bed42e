// The onboarding's microphone picker over a device source of our own.
#include "ui/modelpickers/VelmoAudioDevicePicker.h"

#include "shell/StatusMenuSources.h"
#include "support/EventLoop.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/recording/InputDeviceMenuModel.h"
#include "ui/recording/InputDeviceMenuView.h"

#include <QLabel>
#include <QTest>

#include "ComboPickerChecks.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// A device source held in memory. The menu model reads its list and selection, and a choice comes
// back through selectDevice, so a test can set up the state in the fields and check the outcome in
// the same place.
class Devices final : public StatusMenuAudioDevices {
public:
    std::vector<VLAudioDevice> devices;
    // The unique ID of the selected device; empty while the system default is followed.
    QString selected;
    // Gains one entry per selectDevice call, with nullopt for the default, so its size tells how
    // often a choice was posted.
    std::vector<std::optional<VLAudioDevice>> selections;

    // With a device selected this gives its ID, not its name: "built-in" rather than "Built-in".
    QString selectedDeviceDisplayName() const override { return selected.isEmpty() ? "System default" : selected; }
    std::vector<VLAudioDevice> audioInputDevices() const override { return devices; }
    QString selectedDeviceID() const override { return selected; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return std::nullopt; }
    QString systemDefaultChoiceLabel() const override { return "System default"; }
    QString audioDeviceSymbolName(const VLAudioDevice&) const override { return "mic"; }
    void selectDevice(const std::optional<VLAudioDevice>& device) override
    {
        selections.push_back(device);
        // Choosing the default clears the ID, which puts selectedDeviceDisplayName back to "System
        // default".
        selected = device ? device->uniqueID : QString();
    }
};

VLAudioDevice device(const QString& uid, const QString& name)
{
    VLAudioDevice d;
    d.uniqueID = uid;
    d.name = name;
    return d;
}

struct AudioDevicePickerFixture : ::testing::Test {
    Devices devices;
    // Declared after devices, so the source exists before the model is built on it and is
    // destroyed after it.
    InputDeviceMenuModel menu{devices};
    // Declared last and so destroyed first, taking a picker still parented to it along before the
    // menu model goes.
    QWidget window;

    VelmoAudioDevicePicker* make(Qt::Alignment alignment)
    {
        // The first name is 300 wide letters followed by markup. It is far wider than the 120
        // point picker, and its tags have to come through as plain text.
        devices.devices = {device("usb", QString(300, QChar('W')) + "<b>mic</b>"), device("built-in", "Built-in")};
        auto* picker = new VelmoAudioDevicePicker({menu}, "VelmoPickerPanel-onboarding-audio-device", alignment,
                                                  new QLabel("Microphone"), &window);
        picker->setGeometry(40, 50, 120, 24);
        window.resize(500, 400);
        window.show();
        return picker;
    }
};

} // namespace

TEST_F(AudioDevicePickerFixture, TheMenuOpensUnderTheLabelLinedUpByTheAlignment)
{
    // Each alignment gets a new picker, deleted at the end of the pass, so the window holds one at
    // a time.
    for (const Qt::Alignment alignment : {Qt::Alignment(Qt::AlignLeading), Qt::Alignment(Qt::AlignTrailing)}) {
        VelmoAudioDevicePicker* picker = make(alignment);
        picker->trigger().open();
        Panel* panel = picker->panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->objectName(), "VelmoPickerPanel-onboarding-audio-device");
        // Panel frames are in screen coordinates, so the picker's rectangle is mapped there first.
        // The size repeats the one set in make().
        const QRectF label(QPointF(picker->mapToGlobal(QPoint(0, 0))), QSizeF(120, 24));
        const QRectF visible = panel->visibleFrame();
        // In window coordinates the picker ends at 50 + 24 = 74, so the visible menu starts at
        // about 79.
        EXPECT_NEAR(visible.top(), label.bottom() + 5, 1);
        // Leading puts the menu's left edge at the picker's 40; trailing puts its right edge at 40
        // + 120 = 160.
        if (alignment == Qt::AlignLeading)
            EXPECT_NEAR(visible.left(), label.left(), 1);
        else
            EXPECT_NEAR(visible.right(), label.right(), 1);
        // The excluded area is the picker grown by 5 on each side: (40, 50, 120, 24) becomes (35,
        // 45, 130, 34) in window coordinates.
        EXPECT_EQ(panel->excludeFrame(), label.adjusted(-5, -5, 5, 5));
        // Two devices and the row for the system default.
        EXPECT_EQ(picker->dragState().rowFrames().size(), 3);
        delete picker;
    }
}

TEST_F(AudioDevicePickerFixture, AZeroFrameStillPlacesTheMenuUnderTheWindowTop)
{
    VelmoAudioDevicePicker* picker = make(Qt::AlignTrailing);
    // With no size, the picker's bottom and right edges both fall on the window's top-left corner,
    // so the menu starts 5 below it and extends to the left of the window.
    picker->setGeometry(0, 0, 0, 0);
    picker->trigger().open();
    ASSERT_NE(picker->panel(), nullptr);
    const QPointF windowTop(window.mapToGlobal(QPoint(0, 0)));
    EXPECT_NEAR(picker->panel()->visibleFrame().top(), windowTop.y() + 5, 1);
    EXPECT_NEAR(picker->panel()->visibleFrame().right(), windowTop.x(), 1);
}

TEST_F(AudioDevicePickerFixture, ChoicesGoThroughTheManagerAndTheFollowedDefaultPostsNothing)
{
    VelmoAudioDevicePicker* picker = make(Qt::AlignLeading);
    struct Case {
        const char* name;
        QString before;
        QString option;
        int selections;
        QString after;
    } const cases[] = {
        {"a listed device", "", "usb", 1, "usb"},
        {"the default while it is followed", "", "", 0, ""},
        {"the default after a device", "usb", "", 1, ""},
        {"a device that left", "usb", "gone", 1, ""},
    };
    for (const Case& c : cases) {
        // One picker serves all the cases, so the selection and the record are reset before each
        // one.
        devices.selected = c.before;
        devices.selections.clear();
        // An option is a device ID, and the empty one stands for the default. "gone" matches no
        // listed device, so nullopt is posted and the selection goes from "usb" to empty.
        picker->trigger().select(c.option);
        EXPECT_EQ(int(devices.selections.size()), c.selections) << c.name;
        EXPECT_EQ(devices.selected, c.after) << c.name;
    }
}

TEST_F(AudioDevicePickerFixture, LeavingTheScreenClosesTheMenuAndAnEmptyListKeepsTheDefaultRow)
{
    VelmoAudioDevicePicker* picker = make(Qt::AlignLeading);
    // Emptied after the picker is built and before the menu opens, so the rows have to come from
    // the list as it is at opening.
    devices.devices.clear();
    picker->trigger().open();
    ASSERT_NE(picker->menuView(), nullptr);
    EXPECT_EQ(picker->menuView()->rows().size(), 1u);
    // A guarded pointer, because hiding the picker may delete the panel; the last check accepts a
    // deleted panel as well as a closed one.
    QPointer<Panel> panel = picker->panel();
    picker->hide();
    EXPECT_EQ(picker->panel(), nullptr);
    EXPECT_TRUE(!panel || panel->isClosed());
}

TEST_F(AudioDevicePickerFixture, AssistiveTechnologiesSeeAComboBoxOfTheDevices)
{
    VelmoAudioDevicePicker* picker = make(Qt::AlignLeading);
    // Option 0 is the default row, so the two devices are options 1 and 2, and choosing 2 takes
    // "Built-in". The long name must appear in the options unshortened, tags included.
    test::expectComboPicker(picker, {.name = "Microphone",
                                     .value = "System default",
                                     .options = {"Use system default", devices.devices[0].name, "Built-in"},
                                     .selected = 0,
                                     .choose = 2,
                                     .valueAfterChoosing = "Built-in",
                                     .isOpen = [picker] { return picker->panel() != nullptr; }});
    EXPECT_EQ(devices.selected, "built-in");
}

// The keyboard reaches the picker by Tab, with the kit's ring, and opens
// its menu with Space as a click does.
TEST_F(AudioDevicePickerFixture, TabReachesThePickerAndSpaceOpensItsMenu)
{
    auto* before = new QLabel("Before", &window);
    // A label takes no focus by default; without this policy there would be no widget to press Tab
    // from.
    before->setFocusPolicy(Qt::TabFocus);
    VelmoAudioDevicePicker* picker = make(Qt::AlignLeading);
    QWidget::setTabOrder(before, picker);
    // Keyboard focus needs an active window, so the test waits for activation before it moves the
    // focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(velm::test::waitUntil([&] { return picker->hasFocus(); }, 2000)) << "Tab never reached the picker";
    ASSERT_NE(KitFocusRing::of(picker), nullptr);
    EXPECT_TRUE(velm::test::waitUntil([&] { return KitFocusRing::of(picker)->isShown(); }, 2000));
    QTest::keyClick(picker, Qt::Key_Space);
    ASSERT_NE(picker->panel(), nullptr) << "Space opened no menu";
    EXPECT_TRUE(velm::test::waitUntil([&] { return picker->panel()->isVisible(); }, 2000));
    // Closing the picker hides it, and hiding it closes the menu.
    picker->close();
}
