/*
 * Checks the status menu and the tray icon, from the items the model builds to the images shown as
 * recording states change. Fixture joins the real model and manager to fake modes, devices and a
 * recording view. The manager sends menus and images to the view, posts commands as notifications
 * and hands mode choices to onSelectMode; tests that look at the posted commands wait for them on
 * the event loop. A menu reaches the view through rebuildMenu, which also picks up the click
 * setting. The last tests use the real QtStatusTrayView, both its QMenu and its place in the
 * accessible tree.
 */
#include "shell/QtStatusTrayView.h"
#include "shell/StatusItemManager.h"
#include "shell/StatusMenuModel.h"
#include "shell/StatusMenuSources.h"
#include "shell/StatusTrayView.h"
#include "support/EventLoop.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace velm;

namespace {

class FakeModes final : public StatusMenuModes {
public:
    QList<Mode> list;
    QString activeKey;
    QList<Mode> modes() const override { return list; }
    Mode activeMode() const override
    {
        for (const Mode& mode : list)
            if (mode.key == activeKey)
                return mode;
        // An activeKey that matches no mode gives the first one, or a default-built Mode when the
        // list is empty.
        return list.value(0);
    }
};

class FakeDevices final : public StatusMenuAudioDevices {
public:
    std::vector<VLAudioDevice> devices;
    QString selected;
    std::optional<VLAudioDevice> fallback;
    // One entry for each choice made; an empty optional stands for the system default.
    QList<std::optional<VLAudioDevice>> selections;
    // The same text whatever is selected, which lets the menu's device item be recognised by its
    // title.
    QString selectedDeviceDisplayName() const override { return QStringLiteral("Chosen mic"); }
    std::vector<VLAudioDevice> audioInputDevices() const override { return devices; }
    QString selectedDeviceID() const override { return selected; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return fallback; }
    QString systemDefaultChoiceLabel() const override
    {
        return fallback ? fallback->name + QStringLiteral(" (Default)") : QStringLiteral("System default");
    }
    QString audioDeviceSymbolName(const VLAudioDevice& device) const override
    {
        // Puts the device's ID in the symbol name, so an icon shows which device it was asked for:
        // usb gives sym-usb.
        return QStringLiteral("sym-") + device.uniqueID;
    }
    void selectDevice(const std::optional<VLAudioDevice>& device) override { selections << device; }
};

// Keeps what the manager sends to the tray: images and pop-ups pile up in order, while menu holds
// the latest list. Because a Q_OBJECT class is defined in a source file, the moc output has to be
// included at the end, or its signal and meta-object code would be missing at link time.
class RecordingTrayView final : public StatusTrayView {
    Q_OBJECT
public:
    QStringList images;
    QList<StatusMenuItem> menu;
    QStringList popUps;
    int closes = 0;
    void setImage(const QString& assetName) override { images << assetName; }
    void setMenu(const QList<StatusMenuItem>& items) override { menu = items; }
    void popUpMenu(const QString& activeIdentifier) override { popUps << activeIdentifier; }
    void closeMenu() override { ++closes; }
    // Sends the signal a real click would, with primary false for another button and control for
    // the held key.
    void click(bool primary, bool control) { emit clicked(primary, control); }
};

Mode mode(const char* key, ModeType type, const char* icon = "")
{
    Mode m;
    m.key = QString::fromLatin1(key);
    m.name = QString::fromLatin1(key);
    m.type = type;
    m.iconName = QString::fromLatin1(icon);
    return m;
}

// The order of members matters: the model is given the modes, devices and update item, and the
// manager the model, the fakes, the settings, the notification centre and the view. Each is built
// after what it uses and destroyed before it.
struct Fixture {
    FakeModes modes;
    FakeDevices devices;
    // Each fixture has its own store in memory, so a setting written in one test does not reach
    // the next.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter notifications;
    RecordingTrayView view;
    StatusMenuItem updateItem = [] {
        StatusMenuItem item;
        item.identifier = QStringLiteral("status.menu.checkForUpdates");
        item.action = StatusMenuAction::checkForUpdates;
        return item;
    }();
    StatusMenuModel model{modes, devices, QStringLiteral("0.1.0"), updateItem};
    StatusItemManager manager{{model, modes, devices, defaults, notifications, view}};
    QStringList posted;

    Fixture()
    {
        // With a single mode the menu has no mode item; tests that want one append more modes.
        modes.list = {mode("voice", ModeType::voice)};
        // Just these four names are observed, so the size of posted counts menu commands and
        // leaves out others such as whisperStateChange.
        for (auto name : {notifications::toggleRecording, notifications::startTranscribeFromFile,
                          notifications::openHistoryWindow, notifications::openSettingsWindow})
            notifications.addObserver(QString(name), nullptr, [this](const Notification& n) { posted << n.name; });
    }
};

// Turns items into strings that compare easily: a dash for a separator, the identifier where there
// is one, else the title. The device item has no identifier and so appears as Chosen mic.
QStringList identifiers(const QList<StatusMenuItem>& items)
{
    QStringList result;
    for (const StatusMenuItem& item : items)
        result << (item.isSeparator ? QStringLiteral("-") : item.identifier.isEmpty() ? item.title : item.identifier);
    return result;
}

} // namespace

// Pins the order of the menu, which other tests rely on when they pick items by index.
TEST(StatusMenu, ItemsForOneModeAndForSeveral)
{
    Fixture f;
    f.manager.rebuildMenu();
    EXPECT_EQ(identifiers(f.view.menu),
              (QStringList{"status.menu.recordingToggle", "status.menu.fileTranscription", "status.menu.history",
                           "status.menu.settings", "-", "Chosen mic", "-", "status.menu.version",
                           "status.menu.checkForUpdates", "status.menu.quit"}));
    const StatusMenuItem version = f.view.menu[7];
    EXPECT_EQ(version.title, QStringLiteral("Version 0.1.0"));
    EXPECT_FALSE(version.enabled);
    EXPECT_EQ(f.view.menu[3].shortcut, QStringLiteral("Ctrl+,"));
    EXPECT_EQ(f.view.menu[9].shortcut, QStringLiteral("Ctrl+Q"));
    EXPECT_TRUE(f.view.menu[9].iconName.isEmpty());

    f.modes.list << mode("mail", ModeType::email) << mode("own", ModeType::custom, "star");
    f.modes.activeKey = QStringLiteral("mail");
    f.manager.rebuildMenu();
    // With more than one mode the mode item goes in at index 6, right after the device item at 5.
    // Everything below moves down by one, so quit goes from 9 to 10 and the size from 10 to 11.
    ASSERT_EQ(f.view.menu.size(), 11);
    const StatusMenuItem modeItem = f.view.menu[6];
    EXPECT_EQ(modeItem.accessibilityDescription, QStringLiteral("Mode"));
    ASSERT_EQ(modeItem.submenu.size(), 3);
    QList<bool> checks;
    QStringList icons;
    for (const StatusMenuItem& entry : modeItem.submenu) {
        checks << entry.checked;
        icons << entry.iconName;
    }
    EXPECT_EQ(checks, (QList<bool>{false, true, false}));
    // The voice and email modes show an icon for their type, the custom mode the one it was given.
    EXPECT_EQ(icons, (QStringList{"mic.fill", "envelope.fill", "star"}));
}

// Builds its own model because the one in Fixture has an update item. The check on the last two
// entries shows that version is followed directly by quit, with no gap left behind.
TEST(StatusMenu, NoUpdateItemWithoutAFeed)
{
    FakeModes modes;
    modes.list = {mode("voice", ModeType::voice)};
    FakeDevices devices;
    const StatusMenuModel model{modes, devices, QStringLiteral("0.1.0"), std::nullopt};
    const QStringList items = identifiers(model.menuItems());
    EXPECT_FALSE(items.contains(QStringLiteral("status.menu.checkForUpdates")));
    EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"status.menu.version", "status.menu.quit"}));
}

// The item's icon follows the device in use: the chosen one if it is present, else the default
// device, else plain headphones. The check marks follow the choice alone and do not fall back in
// this way.
TEST(StatusMenu, InputDeviceChecksAndImages)
{
    Fixture f;
    // No devices: only the system default, checked while nothing is chosen.
    StatusMenuItem item = f.model.inputDeviceMenuItem();
    ASSERT_EQ(item.submenu.size(), 1);
    EXPECT_EQ(item.submenu[0].title, QStringLiteral("System default"));
    EXPECT_TRUE(item.submenu[0].checked);
    EXPECT_EQ(item.iconName, QStringLiteral("headphones"));

    f.devices.devices = {{1, QStringLiteral("USB"), QStringLiteral("usb")},
                         {2, QStringLiteral("Jack"), QStringLiteral("jack")}};
    f.devices.fallback = f.devices.devices[1];
    // A chosen device that is no longer there. Something is chosen, so the system default is not
    // checked, and no device has this ID, so no other entry is either. The icon still falls back
    // to the default device, Jack.
    f.devices.selected = QStringLiteral("gone");
    item = f.model.inputDeviceMenuItem();
    ASSERT_EQ(item.submenu.size(), 3);
    for (const StatusMenuItem& entry : item.submenu)
        EXPECT_FALSE(entry.checked) << entry.title.toStdString();
    EXPECT_EQ(item.iconName, QStringLiteral("sym-jack"));
    EXPECT_EQ(item.submenu[0].title, QStringLiteral("Jack (Default)"));

    // The system default takes index 0, so a device's entry is one past its place in the list:
    // USB, first in the list, is entry 1.
    f.devices.selected = QStringLiteral("usb");
    item = f.model.inputDeviceMenuItem();
    EXPECT_TRUE(item.submenu[1].checked);
    EXPECT_EQ(item.iconName, QStringLiteral("sym-usb"));

    // Performing an item needs no menu in the view: rebuildMenu is not called in this test. Entry
    // 2 selects Jack, and entry 0 selects an empty optional, the system default.
    f.manager.perform(item.submenu[2]);
    f.manager.perform(item.submenu[0]);
    ASSERT_EQ(f.devices.selections.size(), 2);
    EXPECT_EQ(f.devices.selections[0]->uniqueID, QStringLiteral("jack"));
    EXPECT_FALSE(f.devices.selections[1]);
}

// Performs each top-level item, separators and the version line among them, and expects just four
// notifications, in menu order. The mode item itself must pick nothing, so picked holds only the
// mail mode chosen from the submenu.
TEST(StatusMenu, CommandsPostTheirNotificationsAndModesGoToTheHandler)
{
    Fixture f;
    f.modes.list << mode("mail", ModeType::email);
    QStringList picked;
    f.manager.onSelectMode = [&](const Mode& m) { picked << m.key; };
    f.manager.rebuildMenu();
    for (const StatusMenuItem& item : f.view.menu)
        f.manager.perform(item);
    // Index 6 is the mode item, there because of the second mode; entry 0 is the fixture's voice
    // mode and entry 1 is mail.
    f.manager.perform(f.view.menu[6].submenu[1]);
    ASSERT_TRUE(test::waitUntil([&] { return f.posted.size() == 4; }));
    EXPECT_EQ(f.posted,
              (QStringList{"toggleRecording", "startTranscribeFromFile", "openHistoryWindow", "openSettingsWindow"}));
    EXPECT_EQ(picked, QStringList{"mail"});
}

TEST(StatusMenu, ClicksToggleRecordingOnlyWhenSetAndControlClickOpensTheMenu)
{
    Fixture f;
    f.manager.rebuildMenu();
    f.view.click(true, false);
    EXPECT_EQ(f.view.popUps.size(), 1);

    f.defaults.setValue(QString::fromLatin1(StatusItemManager::kMenubarClickStartsRecordingKey), true);
    f.view.click(true, false); // takes effect at the next rebuild
    EXPECT_EQ(f.view.popUps.size(), 2);
    // After this rebuild the plain primary click toggles recording, while the control click and
    // the secondary click still open the menu. So of the three clicks two pop it up, and the count
    // goes from 2 to 4.
    f.manager.rebuildMenu();
    f.view.click(true, false);
    f.view.click(true, true);
    f.view.click(false, false);
    EXPECT_EQ(f.view.popUps.size(), 4);
    ASSERT_TRUE(test::waitUntil([&] { return f.posted.size() == 1; }));
    EXPECT_EQ(f.posted, QStringList{"toggleRecording"});
}

TEST(StatusMenu, DemonstrationOpensTheMenuItselfAndTypesNothing)
{
    Fixture f;
    f.manager.rebuildMenu();
    f.notifications.post(QString::fromLatin1(StatusItemManager::kShowStatusbarMenu));
    // By the time this command arrives the menu has been opened with the settings item active and
    // closed again, so both can be checked without another wait.
    ASSERT_TRUE(test::waitUntil([&] { return f.posted.contains(QStringLiteral("openSettingsWindow")); }));
    EXPECT_EQ(f.view.popUps, QStringList{"status.menu.settings"});
    EXPECT_EQ(f.view.closes, 1);

    // With clicks starting recordings there is no menu to show.
    f.defaults.setValue(QString::fromLatin1(StatusItemManager::kMenubarClickStartsRecordingKey), true);
    f.manager.rebuildMenu();
    f.posted.clear();
    f.manager.demonstrateMenu();
    // That nothing happens can be shown only by waiting: a pop-up or a command from the
    // demonstration has this long to turn up.
    test::spinFor(1200);
    EXPECT_EQ(f.view.popUps.size(), 1);
    EXPECT_TRUE(f.posted.isEmpty());
}

// Leaving ready plays the five frames forwards and rests on the loading image; coming back plays
// them in reverse and rests on IconReady.
TEST(StatusMenu, IconFollowsTheRecordingStateThroughTheAnimation)
{
    Fixture f;
    f.notifications.post(QString(notifications::whisperStateChange), QVariant::fromValue(RecordingState::initializing));
    EXPECT_TRUE(f.manager.isMenuItemAnimating());
    // A state that arrives during the animation adds no image of its own: the frames run to the
    // end and stop at IconLoading. That is why ready is applied a second time below, once the
    // animation is over.
    f.manager.applyRecordingState(RecordingState::ready); // during the loading animation
    ASSERT_TRUE(test::waitUntil([&] { return !f.manager.isMenuItemAnimating(); }));
    EXPECT_EQ(f.view.images,
              (QStringList{"IconReady1", "IconReady2", "IconReady3", "IconReady4", "IconReady5", "IconLoading"}));

    f.view.images.clear();
    f.manager.applyRecordingState(RecordingState::ready);
    ASSERT_TRUE(test::waitUntil([&] { return !f.manager.isMenuItemAnimating(); }));
    EXPECT_EQ(f.view.images,
              (QStringList{"IconReady5", "IconReady4", "IconReady3", "IconReady2", "IconReady1", "IconReady"}));

    // The payload is not a RecordingState; the states that follow must still show their images.
    f.notifications.post(QString(notifications::whisperStateChange), QStringLiteral("not a state"));
    f.manager.applyRecordingState(RecordingState::recording);
    f.manager.applyRecordingState(RecordingState::printing);
    EXPECT_EQ(f.manager.currentImage(), QStringLiteral("IconWorking"));
    // Complete, then a new recording within four seconds: no return to ready.
    f.manager.applyRecordingState(RecordingState::complete);
    f.manager.applyRecordingState(RecordingState::recording);
    // Spins past the hold time with 300 ms to spare, so a return to ready still timed from the
    // complete state would have shown by now.
    test::spinFor(StatusItemManager::kCompleteHoldMs + 300);
    EXPECT_EQ(f.manager.currentImage(), QStringLiteral("IconRecording"));
    EXPECT_FALSE(f.manager.isMenuItemAnimating());
}

// While a meeting records, its image is the resting one: a dictation's processing shows over it,
// but complete and ready give way to it. Without the meeting, the icon rests on IconReady.
TEST(StatusMenu, IconShowsRecordingWhileAMeetingRecordsAndADictationsOwnStatesOverIt)
{
    Fixture f;
    struct Step {
        std::optional<RecordingState> dictation;
        std::optional<bool> meeting;
        const char* image;
    };
    const std::vector<Step> steps = {
        {std::nullopt, true, "IconRecording"},
        {RecordingState::recording, std::nullopt, "IconRecording"},
        {RecordingState::processing, std::nullopt, "IconWorking"},
        {RecordingState::complete, std::nullopt, "IconRecording"}, // the meeting still records
        {RecordingState::ready, std::nullopt, "IconRecording"},
        {std::nullopt, false, "IconReady"},
        {RecordingState::complete, true, "IconRecording"},
        {std::nullopt, false, "IconReady"}, // no late completion flash
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The dictation state goes in before the meeting flag. In the step that sets both,
        // complete arrives while no meeting is recording, and the meeting's start then replaces
        // its image.
        if (steps[i].dictation)
            f.manager.applyRecordingState(*steps[i].dictation);
        if (steps[i].meeting)
            f.manager.setMeetingRecording(*steps[i].meeting);
        // Some changes play an animation first, so the image is compared once it has come to rest.
        ASSERT_TRUE(test::waitUntil([&] { return !f.manager.isMenuItemAnimating(); }));
        EXPECT_EQ(f.manager.currentImage(), QString::fromLatin1(steps[i].image)) << "step " << i;
    }
}

// A completed dictation shows its tick only once its text is known to have
// landed; a text known not to have landed shows a warning instead, until
// the next dictation.
TEST(StatusMenu, TheTickWaitsUntilTheTextLandedAndAMissedTextShowsAWarning)
{
    // An unset optional means that call is not made in the step. The calls that are made run in a
    // fixed order: pending, then the dictation state, then the judgement.
    struct Step {
        std::optional<RecordingState> dictation;
        std::optional<bool> delivery; ///< false: judged missed, true: landed.
        bool pending = false;
        const char* image;
    };
    // In the first run a delivery is pending when complete arrives, so the icon stays at
    // IconWorking; the judgement true then brings IconComplete. In the second the judgement is
    // false, so IconWarning shows until the next recording replaces it.
    const std::vector<std::vector<Step>> runs = {
        {{RecordingState::processing, {}, true, "IconWorking"},
         {RecordingState::complete, {}, false, "IconWorking"},
         {{}, true, false, "IconComplete"}},
        {{RecordingState::recording, {}, false, "IconRecording"},
         {{}, {}, true, "IconRecording"},
         {RecordingState::complete, {}, false, "IconWorking"},
         {{}, false, false, "IconWarning"},
         {RecordingState::recording, {}, false, "IconRecording"}},
        // Judged before the completion shows (an early paste).
        {{RecordingState::processing, {}, true, "IconWorking"},
         {{}, false, false, "IconWorking"},
         {RecordingState::complete, {}, false, "IconWarning"}},
        // Nothing handed to a paste (an agent's reply): the tick as ever.
        {{RecordingState::recording, {}, false, "IconRecording"},
         {RecordingState::complete, {}, false, "IconComplete"}},
    };
    for (std::size_t run = 0; run < runs.size(); ++run) {
        // A new fixture for each run, so no pending delivery or warning carries over from the one
        // before.
        Fixture f;
        for (std::size_t i = 0; i < runs[run].size(); ++i) {
            const Step& step = runs[run][i];
            if (step.pending)
                f.manager.deliveryPending();
            if (step.dictation)
                f.manager.applyRecordingState(*step.dictation);
            if (step.delivery)
                f.manager.deliveryJudged(*step.delivery);
            // Checked right after the calls, with no event loop in between: the image must already
            // be right when they return.
            EXPECT_EQ(f.manager.currentImage(), QString::fromLatin1(step.image)) << "run " << run << " step " << i;
        }
    }
}

TEST(StatusMenu, QtViewBuildsTheMenuAndDrawsEveryImage)
{
    Fixture f;
    // The second mode brings in the mode item, hence 11 actions below; separators are actions too
    // and are counted.
    f.modes.list << mode("mail", ModeType::email);
    QtStatusTrayView view;
    view.setMenu(f.model.menuItems());
    QStringList names;
    for (QAction* action : view.menu()->actions())
        names << action->objectName();
    EXPECT_EQ(names.size(), 11);
    EXPECT_EQ(names[3], QStringLiteral("status.menu.settings"));
    for (const char* image : {"IconLoading", "IconReady", "IconReady1", "IconReady5", "IconRecording", "IconWorking",
                              "IconComplete", "IconWarning"})
        EXPECT_FALSE(QtStatusTrayView::drawnIcon(QString::fromLatin1(image)).isNull()) << image;
    // The frames run from 1 to 5, so a name past the end gives a null icon.
    EXPECT_TRUE(QtStatusTrayView::drawnIcon(QStringLiteral("IconReady6")).isNull());
}

// Popped up by the application (no status notifier host shows it), the
// menu is a child of the application's accessible root, where a screen
// reader walking the tree looks for its items; Qt leaves popups out.
TEST(StatusMenu, ThePoppedUpMenuIsUnderTheApplicationsAccessibleRoot)
{
    Fixture f;
    QtStatusTrayView view;
    view.setMenu(f.model.menuItems());
    view.popUpMenu(QStringLiteral("status.menu.settings"));
    ASSERT_TRUE(test::waitUntil([&] { return view.menu()->isVisible(); }));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(root);
    QAccessibleInterface* menu = nullptr;
    // Looks through the root's children instead of asking for the menu's own interface, which
    // could exist without the root listing it. Children are matched by their object, not by name.
    for (int i = 0; i < root->childCount() && !menu; ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child && child->object() == view.menu())
            menu = child;
    }
    ASSERT_TRUE(menu) << "the open menu is not under the application";
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    // The link has to hold both ways: a reader that goes up from the menu must reach the same root
    // that lists it, and the root must be able to give its index.
    EXPECT_EQ(menu->parent(), root);
    EXPECT_GE(root->indexOfChild(menu), 0);
    QStringList items;
    for (int i = 0; i < menu->childCount(); ++i)
        items << menu->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(items.contains(QStringLiteral("Settings..."))) << items.join(u", ").toStdString();
    view.closeMenu();
    // The menu has to be hidden before the root is searched again, as it is listed there while it
    // is open.
    ASSERT_TRUE(test::waitUntil([&] { return !view.menu()->isVisible(); }));
    for (int i = 0; i < root->childCount(); ++i)
        EXPECT_NE(root->child(i)->object(), view.menu()) << "the closed menu is still listed";
}

// The microphone submenu by keys, as the panel-less menu shows it: Right
// opens it as Return does, and its entries are read once, under the
// submenu item, not again as a menu of the application's own.
TEST(StatusMenu, RightOpensTheSubmenuWhoseItemsAreReadOnce)
{
    Fixture f;
    f.devices.devices = {{1, QStringLiteral("USB"), QStringLiteral("usb")},
                         {2, QStringLiteral("Jack"), QStringLiteral("jack")}};
    QtStatusTrayView view;
    view.setMenu(f.model.menuItems());
    // The loop keeps the last action that has a submenu. The fixture has one mode and so no mode
    // item, which leaves the microphone's.
    QAction* microphone = nullptr;
    for (QAction* action : view.menu()->actions())
        if (action->menu())
            microphone = action;
    ASSERT_NE(microphone, nullptr) << "no submenu in the tray's menu";
    QMenu* devices = microphone->menu();
    ASSERT_FALSE(devices->actions().isEmpty());
    // No default device is set, so this first entry is System default, the name counted in the
    // tree below.
    const QString entry = devices->actions().first()->text();

    // Both keys are tried on the same view, so each round must end with both menus hidden;
    // otherwise the second could pass on a submenu left open by the first.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Right}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Right");
        view.popUpMenu();
        ASSERT_TRUE(test::waitUntil([&] { return view.menu()->isVisible(); }));
        // The key acts on the active entry, so the microphone item is made active first.
        view.menu()->setActiveAction(microphone);
        QTest::keyClick(view.menu(), key);
        ASSERT_TRUE(test::waitUntil([&] { return devices->isVisible(); })) << "the submenu did not open";

        // Every node named as the submenu's first entry, found from the root down.
        int found = 0;
        // Held in a std::function so that the lambda can call itself. Null nodes are skipped, and
        // the depth limit ends the walk even if the tree loops back on itself.
        std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
            if (!node || depth > 12)
                return;
            if (node->text(QAccessible::Name) == entry)
                ++found;
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(qApp), 0);
        // Two would mean the submenu is also listed outside its item, and none that a reader
        // cannot reach its entries.
        EXPECT_EQ(found, 1) << entry.toStdString() << " is read " << found << " times";
        view.closeMenu();
        // The submenu is closed on its own as well, and the wait covers both menus, so neither is
        // still open when the next key is tried.
        devices->close();
        ASSERT_TRUE(test::waitUntil([&] { return !view.menu()->isVisible() && !devices->isVisible(); }));
    }
}

#include "StatusItemTest.moc"
