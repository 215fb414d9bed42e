// The input-device menu over a device source of our own: its rows, what a
// choice switches, the device button's label, and the presenter's placement.
#include "audio/InputDeviceExclusions.h"
#include "shell/StatusMenuSources.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/panel/Panel.h"
#include "ui/recording/InputDeviceMenuModel.h"
#include "ui/recording/InputDeviceMenuView.h"
#include "ui/recording/InputDevicePickerPresenter.h"

#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace velm {
namespace {

// A device source that tests fill by hand. It logs the choices made through it and also applies
// them, so a model reading it back sees the new selection.
class RecordedDevices final : public StatusMenuAudioDevices {
public:
    std::vector<VLAudioDevice> devices;
    QString selected;
    std::optional<VLAudioDevice> defaultDevice;
    // One entry for each call, with an empty optional for the system default. That separates
    // choosing the default from choosing nothing, which leaves the list empty.
    std::vector<std::optional<VLAudioDevice>> selections;

    QString selectedDeviceDisplayName() const override { return {}; }
    std::vector<VLAudioDevice> audioInputDevices() const override { return devices; }
    QString selectedDeviceID() const override { return selected; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return defaultDevice; }
    QString systemDefaultChoiceLabel() const override { return {}; }
    // Built from the device id, so an expected symbol such as "mic.pci-internal" shows which
    // device a row or button asked about.
    QString audioDeviceSymbolName(const VLAudioDevice& device) const override { return "mic." + device.uniqueID; }
    void selectDevice(const std::optional<VLAudioDevice>& device) override
    {
        selections.push_back(device);
        // An empty id stands for following the system default.
        selected = device ? device->uniqueID : QString();
    }
};

/// Exclusions and stars kept as the manager keeps them: an excluded device
/// leaves the offered list and loses its star; taken back, it returns.
class RecordedExclusions final : public InputDeviceExclusions {
public:
    // Changes the device list of the source it is given, which therefore has to outlive it.
    explicit RecordedExclusions(RecordedDevices& devices) : m_devices(devices) {}
    std::vector<ExcludedDevice> excluded;
    std::set<QString> priority;
    QStringList calls;

    std::vector<ExcludedDevice> userExcludedDevices() const override { return excluded; }
    std::set<QString> priorityDeviceUIDs() const override { return priority; }
    void excludeDevice(const QString& uid, const QString& name) override
    {
        calls << "exclude " + uid + " " + name;
        auto& list = m_devices.devices;
        const auto found = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.uniqueID == uid; });
        if (found != list.end()) {
            // The whole device is put aside before it is erased, because the excluded entry keeps
            // only id and name and could not restore it.
            m_removed.push_back(*found);
            list.erase(found);
        }
        excluded.push_back({uid, name});
        // The star goes without an "unstar" entry, so the log shows just the one call that was
        // made.
        priority.erase(uid);
    }
    void includeDevice(const QString& uid) override
    {
        calls << "include " + uid;
        std::erase_if(excluded, [&](const ExcludedDevice& d) { return d.uid == uid; });
        // The device is found again by its id and appended, so it returns at the end of the list,
        // not at its old place.
        const auto back =
            std::find_if(m_removed.begin(), m_removed.end(), [&](const auto& d) { return d.uniqueID == uid; });
        if (back != m_removed.end())
            m_devices.devices.push_back(*back);
    }
    void addPriorityDevice(const QString& uid) override
    {
        calls << "star " + uid;
        priority.insert(uid);
    }
    void removePriorityDevice(const QString& uid) override
    {
        calls << "unstar " + uid;
        priority.erase(uid);
    }

private:
    RecordedDevices& m_devices;
    std::vector<VLAudioDevice> m_removed;
};

// The name carries a tag and an entity, so a label that treated it as rich text would no longer
// match it.
const VLAudioDevice kHeadset{3, QStringLiteral("Headset <b>&amp;</b>"), QStringLiteral("usb-headset")};
const VLAudioDevice kBuiltIn{1, QStringLiteral("Built-in"), QStringLiteral("pci-internal")};

TEST(InputDeviceMenuModel, RowsFollowTheManagerAndMarkTheChoice)
{
    RecordedDevices devices;
    InputDeviceMenuModel model(devices);
    // No device: only the system-default row, selected.
    auto rows = model.rows();
    ASSERT_EQ(rows.size(), 1u);
    // The system-default row has an empty option id, and is selected because the stored id is
    // empty too.
    EXPECT_EQ(rows[0], (InputDeviceMenuRow{{}, "Use system default", "speaker.wave.2", true}));

    // The model was built before these were set, so its rows must be read from the source on each
    // call. Devices follow the default row in the order of the source.
    devices.devices = {kBuiltIn, kHeadset};
    devices.selected = kHeadset.uniqueID;
    rows = model.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(rows[1], (InputDeviceMenuRow{kBuiltIn.uniqueID, "Built-in", "mic.pci-internal", false}));
    EXPECT_EQ(rows[2].label, kHeadset.name) << "markup stays text";
    EXPECT_TRUE(rows[2].selected);

    // A stored id that is no longer listed selects no row at all.
    devices.selected = QStringLiteral("gone");
    for (const auto& row : model.rows())
        EXPECT_FALSE(row.selected) << row.option.toStdString();
}

TEST(InputDeviceMenuModel, ChoosingSwitchesTheMicrophone)
{
    struct Case {
        const char* name;
        QString selectedBefore;
        QString option;
        std::vector<std::optional<VLAudioDevice>> expected;
    };
    // Choosing the default makes no call when it is already followed. An id that is not in the
    // list ends in the default rather than being ignored, so it logs one empty selection.
    const std::vector<Case> cases = {
        {"a listed device", {}, kHeadset.uniqueID, {kHeadset}},
        {"the system default while a device is chosen", kHeadset.uniqueID, {}, {std::nullopt}},
        {"the system default while it is followed", {}, {}, {}},
        {"a device that left the list", kBuiltIn.uniqueID, QStringLiteral("gone"), {std::nullopt}},
    };
    for (const Case& c : cases) {
        RecordedDevices devices;
        devices.devices = {kBuiltIn, kHeadset};
        devices.selected = c.selectedBefore;
        InputDeviceMenuModel model(devices);
        model.choose(c.option);
        // Has to stop the test on a mismatch, since the loop below reads both lists by the same
        // index.
        ASSERT_EQ(devices.selections.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(devices.selections[i].has_value(), c.expected[i].has_value()) << c.name;
            if (c.expected[i]) {
                EXPECT_EQ(devices.selections[i]->uniqueID, c.expected[i]->uniqueID) << c.name;
            }
        }
    }
}

TEST(InputDeviceMenuModel, ButtonNamesTheSelectedElseTheDefaultDevice)
{
    RecordedDevices devices;
    InputDeviceMenuModel model(devices);
    // With neither a selected nor a default device the button falls back to a fixed text and
    // symbol.
    EXPECT_EQ(model.buttonLabel(), (InputDeviceButtonLabel{"System default", "headphones"}));
    devices.defaultDevice = kBuiltIn;
    devices.devices = {kBuiltIn, kHeadset};
    // The stored id matches no device, so the button names the default device instead. That
    // differs from the menu, where such an id marks no row.
    devices.selected = QStringLiteral("gone");
    EXPECT_EQ(model.buttonLabel(), (InputDeviceButtonLabel{"Built-in", "mic.pci-internal"}));
    devices.selected = kHeadset.uniqueID;
    EXPECT_EQ(model.buttonLabel().text, kHeadset.name);
}

TEST(InputDeviceMenuView, AClickOnARowSwitchesAndClosesThePanel)
{
    RecordedDevices devices;
    devices.devices = {kBuiltIn, kHeadset};
    InputDeviceMenuModel model(devices);
    int closes = 0;
    // The view does not close anything itself; it calls this function, and the counter shows how
    // often.
    InputDeviceMenuView view(model, [&] { ++closes; });
    ASSERT_EQ(view.rows().size(), 3u);
    EXPECT_EQ(view.sizeHint().width(), 220);

    // Row 0 is the system default, so row 2 is the second device, the headset.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rowRect(2).center().toPoint());
    ASSERT_EQ(devices.selections.size(), 1u);
    EXPECT_EQ(devices.selections[0]->uniqueID, kHeadset.uniqueID);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(view.rows()[2].selected) << "the menu reads the new choice";

    // Between rows and outside them nothing is chosen.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(1, 1));
    // Still 1 from the click on the row, so the click in the corner, outside every row, has closed
    // nothing.
    EXPECT_EQ(closes, 1);
}

TEST(InputDevicePickerPresenter, PlacesTheMenuUnderOrOverTheWindow)
{
    const QSizeF panel(260, 140); // a 100-point menu inside 20-point shadow margins
    const qreal inset = 20;
    const QRectF screen(0, 0, 1920, 1050);
    // Given relative to the window, not to the screen; the expected frame further down depends on
    // it.
    const QRectF excluded(300, 80, 120, 30);

    // Room underneath: the menu's top 4 points under the window, right edges in line.
    const QRectF window(800, 400, 440, 120);
    auto placed = placeInputDeviceMenu(window, std::nullopt, excluded, true, panel, inset, screen);
    EXPECT_TRUE(placed.below);
    // The window ends at x = 800 + 440 = 1240 and y = 400 + 120 = 520, so the menu starts at 1020
    // and 524. The panel itself begins 20 points further out on both axes, because its shadow
    // margin lies around the menu.
    EXPECT_EQ(placed.panelTopLeft + QPointF(inset, inset), QPointF(1240 - 220, 524));
    ASSERT_TRUE(placed.excludeFrame);
    // Moved by the window's origin the area starts at 1100, 480. It then grows by 5 on each side,
    // which gives 1095, 475 and a size of 130 by 40.
    EXPECT_EQ(*placed.excludeFrame, QRectF(1095, 475, 130, 40));

    // Near the bottom: over the window, its bottom 4 points above the window's top.
    const QRectF low(800, 900, 440, 120);
    // The window ends at 1020, so a menu underneath would run from 1024 to 1124, past the screen's
    // end at 1050. Above, it ends at 896 and starts at 796.
    placed = placeInputDeviceMenu(low, std::nullopt, std::nullopt, true, panel, inset, screen);
    EXPECT_FALSE(placed.below);
    EXPECT_EQ(placed.panelTopLeft.y() + inset + 100, 900 - 4);
    EXPECT_FALSE(placed.excludeFrame);

    // Leading alignment: the menu's left edge on the anchor's left edge.
    const QRectF anchor(10, 20, 60, 24);
    // With an anchor, the menu hangs from that area instead of the whole window. The anchor is
    // relative to the window as well: left 800 + 10 = 810, top 400 + 44 + 4 = 448.
    placed = placeInputDeviceMenu(window, anchor, anchor, false, QSizeF(220 + 40, 140), inset, screen);
    EXPECT_EQ(placed.panelTopLeft.x() + inset, window.left() + anchor.left());
    EXPECT_EQ(placed.panelTopLeft.y() + inset, window.top() + anchor.bottom() + 4);

    // No screen: nothing limits the room below.
    EXPECT_TRUE(placeInputDeviceMenu(low, std::nullopt, std::nullopt, true, panel, inset, std::nullopt).below);
}

TEST(InputDevicePickerPresenter, OpensOverItsWindowAndClosesOnEachTrigger)
{
    RecordedDevices devices;
    devices.devices = {kBuiltIn};
    InputDeviceMenuModel model(devices);
    InputDevicePickerPresenter presenter(model);

    // No window of that name: nothing stays open.
    presenter.present(std::nullopt, std::nullopt, true, QStringLiteral("RecordingWindow"));
    // The presenter looks its window up by object name, and no widget has that name yet.
    EXPECT_FALSE(presenter.isShown());

    QWidget window;
    // This name is what ties the window to the id handed to the presenter.
    window.setObjectName(QStringLiteral("RecordingWindow"));
    window.setGeometry(100, 100, 440, 120);
    window.show();

    const QString id = QStringLiteral("RecordingWindow");
    presenter.toggle(std::nullopt, QRectF(300, 80, 120, 30), true, id);
    ASSERT_TRUE(presenter.isShown());
    ASSERT_TRUE(presenter.panel());
    EXPECT_EQ(presenter.panel()->objectName(), "BottomBarAudioDevice");
    // The same arguments as before: toggle() closes what is open, whereas present() opens the menu
    // anew.
    presenter.toggle(std::nullopt, QRectF(300, 80, 120, 30), true, id);
    EXPECT_FALSE(presenter.isShown()) << "a second click on the button closes the menu";

    // A new warning leaves it open; its end closes it.
    presenter.present(std::nullopt, std::nullopt, true, id);
    presenter.silentMicWarningChanged(true);
    EXPECT_TRUE(presenter.isShown());
    // Only the end of the warning closes the menu, so the order of the two calls matters here.
    presenter.silentMicWarningChanged(false);
    EXPECT_FALSE(presenter.isShown());

    // Presenting again replaces the open panel.
    presenter.present(std::nullopt, std::nullopt, true, id);
    Panel* first = presenter.panel();
    presenter.present(std::nullopt, std::nullopt, true, id);
    EXPECT_NE(presenter.panel(), first);
    EXPECT_TRUE(presenter.isShown());

    // A choice in the menu closes it.
    auto* menu = presenter.panel()->findChild<InputDeviceMenuView*>();
    ASSERT_TRUE(menu);
    // Row 1 is the built-in microphone, the only device. The click passes through the model to the
    // source, which is why the selected id can be checked afterwards.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(1).center().toPoint());
    EXPECT_FALSE(presenter.isShown());
    EXPECT_EQ(devices.selected, kBuiltIn.uniqueID);
}

TEST(InputDeviceMenuModel, RowControlsFollowHoverStarsAndTheLastDevice)
{
    RecordedDevices devices;
    devices.devices = {kBuiltIn, kHeadset};
    RecordedExclusions exclusions(devices);
    exclusions.priority = {kHeadset.uniqueID};
    InputDeviceMenuModel model(devices, &exclusions);
    // Taken once and used for the rest of the test. The rows are copies, so later changes of stars
    // do not show in them.
    const auto rows = model.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[1].priority);
    EXPECT_TRUE(rows[2].priority);

    // The expected pair is the minus first, then the star. A star stays without hovering, but the
    // minus needs both the pointer and more than one device, so the list can never be emptied
    // through it.
    struct Case {
        const char* what;
        InputDeviceMenuRow row;
        bool hovered;
        size_t deviceCount;
        InputDeviceRowControls controls;
    } const cases[] = {
        {"system default, hovered", rows[0], true, 2, {false, false}},
        {"device at rest", rows[1], false, 2, {false, false}},
        {"device hovered", rows[1], true, 2, {true, true}},
        {"starred device at rest keeps its star", rows[2], false, 2, {false, true}},
        {"the only device cannot be excluded", rows[1], true, 1, {false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.controlsFor(c.row, c.hovered, c.deviceCount), c.controls) << c.what;
    EXPECT_TRUE(model.includeShown(true));
    EXPECT_FALSE(model.includeShown(false));

    // Without the manager's exclusions the menu offers selection only.
    InputDeviceMenuModel selectionOnly(devices);
    // The headset row still says it is starred and counts as hovered, yet gets no controls,
    // because this model was given no exclusions.
    EXPECT_EQ(selectionOnly.controlsFor(rows[2], true, 2), (InputDeviceRowControls{}));
    EXPECT_FALSE(selectionOnly.includeShown(true));
    EXPECT_TRUE(selectionOnly.excludedRows().empty());

    // The system-default row never reaches the exclusion or star operations.
    model.exclude(rows[0]);
    model.togglePriority(rows[0]);
    EXPECT_TRUE(exclusions.calls.isEmpty());
    // The direction comes from the star state in the row: the headset is starred and loses it, the
    // built-in device is not and gains it.
    model.togglePriority(rows[2]);
    model.togglePriority(rows[1]);
    EXPECT_EQ(exclusions.calls, (QStringList{"unstar usb-headset", "star pci-internal"}));
}

TEST(InputDeviceMenuView, ExcludingAndIncludingKeepTheMenuOpenAndMoveTheDevice)
{
    RecordedDevices devices;
    devices.devices = {kBuiltIn, kHeadset};
    RecordedExclusions exclusions(devices);
    InputDeviceMenuModel model(devices, &exclusions);
    int closes = 0;
    InputDeviceMenuView view(model, [&] { ++closes; });
    // Kept to check that the excluded section takes up room only while it has something to show.
    const int restHeight = view.sizeHint().height();
    EXPECT_TRUE(view.excludeControlRect(2).isEmpty()) << "no minus without the pointer";

    // Stands in for the pointer; the minus has an empty rectangle until its row is hovered.
    view.setHoveredOption(kHeadset.uniqueID);
    const QRectF minus = view.excludeControlRect(2);
    ASSERT_FALSE(minus.isEmpty());
    // The minus lies inside a row that would otherwise choose the device. No selection and no
    // close prove that the click was used up by the minus.
    QTest::mouseClick(&view, Qt::LeftButton, {}, minus.center().toPoint());
    EXPECT_EQ(exclusions.calls, QStringList{"exclude usb-headset " + kHeadset.name});
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(devices.selections.empty());
    // Left are the system default and the built-in device. The view has read its rows again
    // without being reopened.
    ASSERT_EQ(view.rows().size(), 2u);
    ASSERT_EQ(view.excludedRows().size(), 1u);
    EXPECT_EQ(view.excludedRows()[0].name, kHeadset.name);
    EXPECT_GT(view.sizeHint().height(), restHeight) << "divider and excluded section";

    // The last listed device shows no minus.
    view.setHoveredOption(kBuiltIn.uniqueID);
    // Hovered, but one device remains, so the minus stays away just as in the model's table.
    EXPECT_TRUE(view.excludeControlRect(1).isEmpty());

    // The excluded row does nothing but through its plus.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.excludedRowRect(0).center().toPoint());
    // Still the single "exclude" entry: a click in the middle of the excluded row has neither
    // included nor chosen the device.
    EXPECT_EQ(exclusions.calls.size(), 1);
    // Excluded rows have a hover state of their own, separate from that of the listed devices.
    view.setHoveredExcluded(kHeadset.uniqueID);
    const QRectF plus = view.includeControlRect(0);
    ASSERT_FALSE(plus.isEmpty());
    QTest::mouseClick(&view, Qt::LeftButton, {}, plus.center().toPoint());
    EXPECT_EQ(exclusions.calls.last(), "include usb-headset");
    EXPECT_EQ(closes, 0);
    // The default row and both devices again, the headset at the end.
    EXPECT_EQ(view.rows().size(), 3u);
    EXPECT_TRUE(view.excludedRows().empty());
    EXPECT_EQ(view.sizeHint().height(), restHeight) << "the divider goes with the last excluded device";
}

TEST(InputDeviceMenuView, TheStarShowsOnHoverOrWhenStarredAndTogglesThePriority)
{
    RecordedDevices devices;
    devices.devices = {kBuiltIn, kHeadset};
    RecordedExclusions exclusions(devices);
    exclusions.priority = {kBuiltIn.uniqueID};
    InputDeviceMenuModel model(devices, &exclusions);
    InputDeviceMenuView view(model, {});
    // Needed because isVisible() is false for a child widget as long as its parent has not been
    // shown.
    view.show();
    EXPECT_EQ(view.star(QString()), nullptr) << "the system-default row has none";
    FavoriteStarButton* starred = view.star(kBuiltIn.uniqueID);
    FavoriteStarButton* plain = view.star(kHeadset.uniqueID);
    ASSERT_TRUE(starred && plain);
    // The built-in device is starred, so its button shows with no row hovered, while the other one
    // stays hidden.
    EXPECT_TRUE(starred->isVisible());
    EXPECT_TRUE(starred->isFavorite());
    EXPECT_FALSE(plain->isVisible());

    view.setHoveredOption(kHeadset.uniqueID);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FALSE(plain->isFavorite());
    // The star is a widget of its own, so it is clicked directly, unlike the minus and plus, which
    // are areas within the view.
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(exclusions.calls, QStringList{"star usb-headset"});
    // The button is asked for again instead of using the earlier pointer, so the check also holds
    // if the view replaces its buttons after a change.
    EXPECT_TRUE(view.star(kHeadset.uniqueID)->isFavorite());
    // Takes the pointer off all rows, so only the new star can keep the button visible.
    view.setHoveredOption(std::nullopt);
    EXPECT_TRUE(view.star(kHeadset.uniqueID)->isVisible()) << "a starred device keeps its star";
}

} // namespace
} // namespace velm
