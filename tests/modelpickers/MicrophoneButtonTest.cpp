// The microphone button over a device source of our own: its symbol and
// name, the menu it opens under the circle, and what a choice switches.
#include "ui/modelpickers/MicrophoneButton.h"

#include "../ui/kit/ManualScheduler.h"

#include "shell/StatusMenuSources.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/recording/InputDeviceMenuModel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ComboPickerChecks.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Devices held in memory. Tests write the fields directly, and a choice made through selectDevice
// lands in the same selected field that the getters read back.
class Devices final : public StatusMenuAudioDevices {
public:
    std::vector<VLAudioDevice> devices;
    QString selected;
    std::optional<VLAudioDevice> defaultDevice;
    // One entry per selectDevice call, in order. An empty optional records a switch to the system
    // default, which selected alone could not tell from no call at all.
    std::vector<std::optional<VLAudioDevice>> selections;

    QString selectedDeviceDisplayName() const override
    {
        for (const VLAudioDevice& device : devices)
            if (device.uniqueID == selected)
                return device.name;
        // Reached when selected is empty or its id is no longer listed: with "usb" selected but
        // removed, the default's name "Built-in" is returned.
        return defaultDevice ? defaultDevice->name : QStringLiteral("System default");
    }
    std::vector<VLAudioDevice> audioInputDevices() const override { return devices; }
    QString selectedDeviceID() const override { return selected; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return defaultDevice; }
    QString systemDefaultChoiceLabel() const override { return "System default"; }
    // The id is part of the symbol, so "mic-usb" tells a test which device was asked about.
    QString audioDeviceSymbolName(const VLAudioDevice& device) const override { return "mic-" + device.uniqueID; }
    void selectDevice(const std::optional<VLAudioDevice>& device) override
    {
        selections.push_back(device);
        // The default is stored as an empty id, the same value selected has before any choice.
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

// Member order matters: members are destroyed in reverse, so the window and the button it owns go
// before the clock, menu and devices the button was built on.
struct MicrophoneButtonTest : ::testing::Test {
    Devices devices;
    InputDeviceMenuModel menu{devices};
    test::ManualScheduler time;
    QWidget window;
    MicrophoneButton* button = nullptr;

    void SetUp() override
    {
        // The markup in the first name lets a test see that the label shows it literally.
        devices.devices = {device("usb", "USB <b>Microphone</b>"), device("built-in", "Built-in")};
        // A copy, so the default stays "built-in" when a test later erases or clears the list.
        devices.defaultDevice = devices.devices[1];
        auto* layout = new QVBoxLayout(&window);
        button = new MicrophoneButton({menu, time}, &window);
        layout->addWidget(button);
        window.resize(400, 300);
        window.show();
    }
};

} // namespace

TEST_F(MicrophoneButtonTest, TheSymbolAndNameFollowTheChoiceAndAVanishedDeviceShowsTheDefault)
{
    EXPECT_EQ(button->circle().systemImage(), "mic-built-in");
    // The fake sends no notice of a direct write, so the test calls refresh itself.
    devices.selected = "usb";
    button->refresh();
    EXPECT_EQ(button->circle().systemImage(), "mic-usb");
    EXPECT_EQ(button->nameLabel().text(), "USB <b>Microphone</b>");
    EXPECT_EQ(button->nameLabel().textFormat(), Qt::PlainText);
    EXPECT_TRUE(button->nameLabel().isHidden());

    // Only the list loses the device; selected still says "usb", which makes this a stale choice
    // and not a return to the default.
    devices.devices.erase(devices.devices.begin());
    button->refresh();
    EXPECT_EQ(button->circle().systemImage(), "mic-built-in");

    devices.devices.clear();
    devices.defaultDevice.reset();
    // With neither a device nor a default left, the button falls back to a general symbol.
    button->refresh();
    EXPECT_EQ(button->circle().systemImage(), "headphones");
}

TEST_F(MicrophoneButtonTest, OpeningShowsTheMenuUnderTheCircleAndClosingLingersTheName)
{
    button->trigger().open();
    Panel* panel = button->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "VelmoPickerPanel-home-audio-device");
    EXPECT_FALSE(button->nameLabel().isHidden());
    // Global coordinates, like the panel's frames. QRectF's bottom is exactly top + 28, where an
    // integer QRect would give one less.
    const QRectF circle(QPointF(button->circle().mapToGlobal(QPoint(0, 0))), QSizeF(28, 28));
    // The visible menu's top 5 points under the circle, its right edge on the circle's.
    EXPECT_NEAR(panel->visibleFrame().top(), circle.bottom() + 5, 1);
    EXPECT_NEAR(panel->visibleFrame().right(), circle.right(), 1);
    // Five points more on each side make 38 by 38, which reaches down to the menu's top edge and
    // so covers the gap between the two.
    EXPECT_EQ(panel->excludeFrame(), circle.adjusted(-5, -5, 5, 5));
    // Every row registered for press-and-drag: the default and two devices.
    EXPECT_EQ(button->dragState().rowFrames().size(), 3);

    // Reopening closes the old panel and starts without a highlight.
    button->dragState().updateHighlight(button->dragState().rowFrames().at(1).second.center());
    button->trigger().open();
    EXPECT_NE(button->panel(), panel);
    EXPECT_FALSE(button->dragState().highlightedOption().isValid());
    EXPECT_TRUE(button->state().isPanelOpen());

    button->trigger().close();
    EXPECT_EQ(button->panel(), nullptr);
    EXPECT_FALSE(button->nameLabel().isHidden());
    // The name outlives the panel by the two-second wait; 2.01 steps just past it.
    time.advance(2.01);
    EXPECT_TRUE(button->nameLabel().isHidden());
}

TEST_F(MicrophoneButtonTest, ChoosingSwitchesThroughTheManagerAndTheFollowedDefaultPostsNothing)
{
    // An empty id stands for the system default, both as option and as selection. The selections
    // number counts calls that reached the source, so 0 means the choice was dropped before it.
    struct Case {
        const char* name;
        QString selectedBefore;
        QString option;
        int selections;
        QString selectedAfter;
    } const cases[] = {
        {"a listed device", "", "usb", 1, "usb"},
        {"the default while it is followed", "", "", 0, ""},
        {"the default after a device", "usb", "", 1, ""},
        {"a device that left the list", "usb", "gone", 1, ""},
    };
    for (const Case& c : cases) {
        devices.selected = c.selectedBefore;
        devices.selections.clear();
        // For "gone", no listed device matches, so the source gets an empty optional: one call,
        // and selected goes from "usb" to "". Choosing "" while selected is already "" makes no
        // call.
        button->trigger().select(c.option);
        EXPECT_EQ(int(devices.selections.size()), c.selections) << c.name;
        EXPECT_EQ(devices.selected, c.selectedAfter) << c.name;
    }
}

TEST_F(MicrophoneButtonTest, AssistiveTechnologiesSeeAComboBoxOfTheDevices)
{
    // Item 0 is the default row, so choosing item 1 picks the "usb" device. The value at the start
    // is the name of the device the default leads to, "Built-in", and not the row's own label.
    test::expectComboPicker(button, {.name = "Microphone",
                                     .value = "Built-in",
                                     .options = {"Use system default", "USB <b>Microphone</b>", "Built-in"},
                                     .selected = 0,
                                     .choose = 1,
                                     .valueAfterChoosing = "USB <b>Microphone</b>",
                                     .isOpen = [this] { return button->panel() != nullptr; }});
    // The helper sees only the accessible side; this confirms that the press on the item reached
    // the device source.
    EXPECT_EQ(devices.selected, "usb");
}
