// The recording window's content on real mode, state and shortcut services:
// the mode switcher follows the application's notifications and its choice
// makes the mode active.
#include "app/RecordingWindowContent.h"
#include "app/WaveFormHolder.h"
#include "catalog/ModelManager.h"
#include "dictation/ApplicationState.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedFrontmostApplication.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/recording/BottomBarView.h"
#include "ui/recording/ControlsOverlayView.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/ModeSwitchView.h"
#include "ui/recording/RecordingView.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Members are built in the order written and destroyed in reverse. Each service refers to ones
// above it, so moving a member up can hand an unbuilt object to another. The window and the
// content come last and therefore go before the services they use.
struct RecordingWindowContentTest : ::testing::Test {
    test::TempDir temp;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // The three system folders lie inside the temporary directory, so files of modes and settings
    // stay out of the user's own folders.
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    QNetworkAccessManager network;
    ModelManager models{ModelManager::Dependencies{defaults, bus, secureStore, folders, network}};
    SettingsManager settings{SettingsManager::Dependencies{bus, folders}};
    ModeManager modes{ModeManager::Dependencies{defaults, bus, folders, models, settings}};
    ApplicationState state{defaults, bus};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    WaveFormHolder waveForm;
    std::unique_ptr<RecordingWindowContent> content;
    std::unique_ptr<QWidget> window;
    RecordingView* view = nullptr;
    // Each entry is the notification's name, a colon and its object as text. A post without an
    // object ends at the colon, as in "cancelRecording:".
    QStringList posted;

    void SetUp() override
    {
        // The tests look up a mode's row by key through rowKeys and do not assume that these three
        // modes are the whole list or stand at its top.
        for (const QString& name : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
            Mode mode;
            mode.key = name;
            mode.name = name;
            mode.type = ModeType::voice;
            ASSERT_TRUE(modes.addMode(mode));
        }
        // Selected before the content is built, so its model has an active mode to start with,
        // which the first test reads back.
        modes.selectMode(QStringLiteral("first"));
        content = std::make_unique<RecordingWindowContent>(state, shortcuts, modes, waveForm, bus);
        window = std::make_unique<QWidget>();
        // The cast is unchecked and relies on createContent returning a RecordingView. The pointer
        // is only borrowed; the fixture never deletes it.
        view = static_cast<RecordingView*>(content->createContent(window.get()));
        window->show();
        for (QLatin1StringView name :
             {notifications::closeRecordingWindow, notifications::setModeChangeShown, notifications::cancelRecording})
            bus.addObserver(QString(name), nullptr,
                            [this](const Notification& note) { posted << note.name + ":" + note.object.toString(); });
    }

    // Read from the model at each call, in row order, so a position in this list is the row index
    // that the navigation uses.
    QStringList rowKeys() const
    {
        QStringList keys;
        for (const ModeSwitchRow& row : content->model().modeRows())
            keys << row.key;
        return keys;
    }
    ModeSwitchNavigation& navigation() const { return view->modeSwitch().navigation(); }
    void post(QLatin1StringView name, const QVariant& object = {}) { bus.post(QString(name), object); }
    // Waits out the pause between choosing a row and acting on the choice, with 150 ms on top. The
    // constant is in seconds, the wait in milliseconds.
    void waitForHandOver() { QTest::qWait(int(ModeSwitchNavigation::kHandOverSeconds * 1000) + 150); }
    /// The switcher's closing posts come a turn or two after the hand-over; a loaded machine needs longer.
    bool postsArrived(int count)
    {
        // Returns as soon as enough posts are in, and gives up after three seconds. The count is a
        // lower bound, so tests compare the whole list afterwards to catch a post too many.
        return test::waitUntil([&] { return posted.size() >= count; }, 3000);
    }
};

} // namespace

TEST_F(RecordingWindowContentTest, TheSwitcherListsTheModesAndFollowsTheShowNotification)
{
    EXPECT_TRUE(rowKeys().contains(QStringLiteral("second")));
    EXPECT_EQ(content->model().activeModeKey(), QStringLiteral("first"));

    // With a Bool the notification sets the switcher's visibility; without one it flips it. The
    // sequence below goes through shown, hidden, shown and hidden, so both forms are tried in both
    // directions.
    post(notifications::modeChangeShow, true);
    EXPECT_EQ(view->display(), RecordingViewState::modeSwitch);
    post(notifications::modeChangeShow); // no Bool: toggles
    EXPECT_NE(view->display(), RecordingViewState::modeSwitch);
    post(notifications::modeChangeShow);
    EXPECT_EQ(view->display(), RecordingViewState::modeSwitch);
    post(notifications::modeChangeShow, false);
    EXPECT_NE(view->display(), RecordingViewState::modeSwitch);

    // Hidden, the navigation keys do nothing to it.
    post(notifications::navigateDown);
    post(notifications::actionSubmit);
    // A choice made by mistake would post only after the hand-over pause, so an immediate check
    // would prove nothing. The empty list also shows that showing and hiding from outside posts no
    // setModeChangeShown back.
    waitForHandOver();
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(RecordingWindowContentTest, ArrowsAndReturnChooseAModeThatBecomesActive)
{
    post(notifications::modeChangeShow, true);
    const int second = int(rowKeys().indexOf(QStringLiteral("second")));
    // A missing key gives -1, which would make the loop below do nothing and blur the reason for
    // the failure.
    ASSERT_GE(second, 0);
    for (int i = 0; i < second; ++i)
        post(notifications::navigateDown);
    // The number of steps equals the row's index, which is right for a hover that starts at row 0.
    EXPECT_EQ(navigation().hoverIndex(), second);
    post(notifications::actionSubmit);
    // The checkmark is expected at once, before the hand-over pause has passed, so the user sees
    // which row was taken.
    EXPECT_EQ(view->modeSwitch().checkmarkRow(), second);
    waitForHandOver();
    // Both closing posts must be in before the exact comparison below, which also fixes their
    // order.
    ASSERT_TRUE(postsArrived(2)) << "the switcher posted only: " << posted.join(u' ').toStdString();
    EXPECT_EQ(modes.activeMode().key, QStringLiteral("second"));
    // Not recording: the window closes and the switcher goes.
    EXPECT_EQ(posted, (QStringList{"closeRecordingWindow:", "setModeChangeShown:false"}));
    EXPECT_EQ(content->model().activeModeKey(), QStringLiteral("second"));
}

TEST_F(RecordingWindowContentTest, ANumberChoosesItsRowWhileRecordingAndTheWindowStays)
{
    // This state makes the difference to the test before: the same choice must then leave out
    // closeRecordingWindow.
    content->model().setRecordingState(RecordingState::recording);
    post(notifications::modeChangeShow, true);
    // Text holding a digit could be converted to a valid row number, so this checks that the
    // object's type counts and not just its value.
    post(notifications::modeSelect, QStringLiteral("3")); // not a number: ignored
    post(notifications::modeSelect, 99);                  // out of range: ignored
    EXPECT_FALSE(navigation().selectionIndex());
    const int third = int(rowKeys().indexOf(QStringLiteral("third")));
    // The notification counts rows from 1 and the list from 0, so a mode at index 2 is chosen by
    // posting 3.
    post(notifications::modeSelect, third + 1);
    waitForHandOver();
    ASSERT_TRUE(postsArrived(1)) << "the switcher never closed itself";
    // One post has arrived; the extra 50 ms give an unwanted window close the time to show up
    // before the list is compared.
    QTest::qWait(50);
    EXPECT_EQ(modes.activeMode().key, QStringLiteral("third"));
    EXPECT_EQ(posted, QStringList{"setModeChangeShown:false"});
}

TEST_F(RecordingWindowContentTest, UnderTheCancelGuardTheSubmitKeyConfirmsTheDiscard)
{
    content->model().setRecordingState(RecordingState::recording);
    state.setDisplayState(ApplicationState::DisplayState::cancelRecording);
    EXPECT_EQ(view->display(), RecordingViewState::cancel);
    // The same notification picks a row when the switcher is open. What it does depends on the
    // display, here the cancel guard.
    post(notifications::actionSubmit);
    QTest::qWait(50);
    // The whole list is compared, so a window close or a switcher post beside the cancellation
    // would fail too.
    EXPECT_EQ(posted, QStringList{"cancelRecording:"});
}

TEST_F(RecordingWindowContentTest, CapturedContextReachesTheChipAndMinimizeAsksForThePill)
{
    Mode selectionMode;
    selectionMode.key = QStringLiteral("rewrite");
    selectionMode.name = QStringLiteral("Rewrite");
    selectionMode.type = ModeType::custom;
    selectionMode.languageModelID = QStringLiteral("some-model");
    // This is the setting the chip depends on: the mode takes the selected text as context.
    selectionMode.contextFromSelection = true;
    ASSERT_TRUE(modes.addMode(selectionMode));
    modes.selectMode(selectionMode.key);
    post(notifications::modeActiveUpdate);
    content->model().setRecordingState(RecordingState::recording);
    // Wanting the selection is not enough. The chip needs captured text as well, and there is none
    // yet.
    EXPECT_FALSE(view->controlsOverlay().chipShown());

    state.setActiveSelectionContent(QStringLiteral("the words the user selected"));
    EXPECT_TRUE(view->controlsOverlay().chipShown());
    // Empty text counts as nothing captured, so the chip must go again and not stay with old
    // content.
    state.setActiveSelectionContent({});
    EXPECT_FALSE(view->controlsOverlay().chipShown());

    // The fixture does not record this name, so the test adds an observer of its own. It stores
    // the bare name without a colon, which is what the check below looks for.
    bus.addObserver(QString(notifications::toggleIsMinimized), nullptr,
                    [this](const Notification& note) { posted << note.name; });
    // Emitted from outside in place of a user's click; only the path from the view's signal to the
    // notification is under test.
    emit view->minimizeRequested();
    QTest::qWait(20);
    EXPECT_TRUE(posted.contains(QStringLiteral("toggleIsMinimized")));
}

TEST_F(RecordingWindowContentTest, AModeTypingIntoTheFocusedApplicationShowsThatApplicationsPicture)
{
    ScriptedFrontmostApplication frontmost;
    RunningApplication editor;
    // No desktop entry is given, so the window's icon is the only picture this application has.
    // That matters at the end, when the icon is taken away and nothing may replace it.
    editor.windowIdentifier = 7;
    frontmost.setFrontmost(editor);
    frontmost.setWindowIcon(WindowIconPixels{2, 2, {0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu}});
    content->useFrontmostApplication(frontmost);
    // A voice mode keeps its own symbol.
    EXPECT_TRUE(content->model().activeAppIcon().isNull());
    EXPECT_EQ(view->bottomBar().decision().modeGlyph, BottomBarModeGlyph::modeSymbol);

    Mode velmMode;
    velmMode.key = QStringLiteral("velm");
    velmMode.name = QStringLiteral("Velmo");
    // The type decides the glyph. With the same application in front, the voice mode above shows
    // its symbol and this one the application's picture.
    velmMode.type = ModeType::velm;
    ASSERT_TRUE(modes.addMode(velmMode));
    modes.selectMode(velmMode.key);
    post(notifications::modeActiveUpdate);
    EXPECT_FALSE(content->model().activeAppIcon().isNull());
    EXPECT_EQ(view->bottomBar().decision().modeGlyph, BottomBarModeGlyph::frontmostAppIcon);

    // An application in front without any picture: the mode's symbol.
    frontmost.setWindowIcon(std::nullopt);
    // Changing the scripted icon alone is not relied on to reach the content; this notification
    // makes it read the picture again, even though the active mode is the same.
    post(notifications::modeActiveUpdate);
    EXPECT_TRUE(content->model().activeAppIcon().isNull());
    EXPECT_EQ(view->bottomBar().decision().modeGlyph, BottomBarModeGlyph::modeSymbol);
}

// The key caps beside "Stop" and "Start recording" name the keys the desktop
// delivers: none while it has bound nothing (no shortcut exists there), then
// the keys it chose.
TEST_F(RecordingWindowContentTest, KeyCapsNameOnlyTheKeysTheDesktopDelivers)
{
    // A separate fake keeps the grabs of this test apart from those of the fixture's own manager,
    // while defaults, layout and monitor are shared.
    ScriptedGlobalHotKeys desktopKeys;
    const VLKeyboardShortcut toggle = VLKeyboardShortcut::defaults().value(VLKeyboardShortcutName::toggleRecording);
    const quint16 key = quint16(toggle.carbonKeyCode);
    // Entered before the manager exists, so the first grab already meets a desktop that has
    // accepted the request but bound no key to it.
    desktopKeys.triggers.insert({key, toggle.carbonModifiers}, HotKeyTrigger{false, {}});
    // The last argument is true here and false in the fixture.
    ShortcutManager grabbing{ShortcutManager::Environment{defaults, keyboard, desktopKeys, monitor,
                                                          [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                          [] { return 100.0; }, true}};
    // A second content over the same services. It is never given a window, as only its model is
    // read.
    RecordingWindowContent bound(state, grabbing, modes, waveForm, bus);
    // Proves that the shortcut was asked for, so the empty labels below come from the missing
    // binding and not from a grab that never took place.
    ASSERT_TRUE(desktopKeys.grabbed.contains({key, toggle.carbonModifiers}));
    EXPECT_TRUE(bound.model().startKeyLabels().isEmpty()) << bound.model().startKeyLabels().join(',').toStdString();

    // The desktop reports its choice later, and the labels must follow without the content being
    // rebuilt. The description is split at each plus sign into one cap per key.
    desktopKeys.setTrigger(key, toggle.carbonModifiers, HotKeyTrigger{true, QStringLiteral("Ctrl+Alt+Space")});
    EXPECT_EQ(bound.model().startKeyLabels(),
              (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}));
}
