/*
 * Clicks shortcut capsules and feeds scripted key events to the manager behind them, then checks
 * what the capsules show, what is stored and which hot keys are grabbed. A click starts a
 * recording in the manager, the rig's key and button events reach it, and the capsules redraw from
 * its state, so capsules on one manager affect each other. Finishing a recording and regrabbing
 * keys can take later turns of the event loop, which is why some checks wait. The last tests cover
 * the configuration section, the Fn key tip and the contrast of the placeholder.
 */
#include "ui/settings/ShortcutCapsule.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/GlobeKeyActionTip.h"
#include "ui/settings/ShortcutsConfigurationView.h"

#include "ConfigurationTestSupport.h"
#include "support/EventLoop.h"
#include "support/GlyphContrast.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using Name = VLKeyboardShortcutName;
using State = ShortcutCapsule::State;
using Button = ShortcutCapsule::ButtonKind;

namespace {

// Modifier bits that are combined with |: Ctrl+Shift is 4096 + 512 = 4608 and Ctrl+Alt is 4096 +
// 2048 = 6144.
constexpr int kControl = 4096;
constexpr int kShift = 512;
constexpr int kOption = 2048;

class ShortcutCapsules : public ::testing::Test {
protected:
    ShortcutCapsule& capsule(const Name& name)
    {
        // The host is the parent and deletes the capsule, so tests hold a plain reference and need
        // no cleanup.
        auto* made = new ShortcutCapsule(*rig.manager, name, name.rawValue, &host);
        return *made;
    }
    /// Presses the keys in order and lets them go in reverse.
    void chord(const QList<int>& keys)
    {
        for (int code : keys)
            rig.key(code, true);
        for (auto code = keys.rbegin(); code != keys.rend(); ++code)
            rig.key(*code, false);
    }
    void waitForCaptureEnd()
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the checks after the
        // call still run and may fail as well.
        ASSERT_TRUE(test::waitUntil([&] { return !rig.manager->recordingState(); }, 3000));
    }

    // The order matters: the rig is built on the defaults, and the host, declared last, takes its
    // capsules down before the manager they refer to.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    test::ShortcutRig rig{defaults};
    QWidget host;
};

} // namespace

TEST_F(ShortcutCapsules, StatesFollowTheManager)
{
    // All three capsules share one manager, so a recording started in one can be seen to end in
    // another.
    ShortcutCapsule& toggle = capsule(Name::toggleRecording);
    ShortcutCapsule& pushToTalk = capsule(Name::pushToTalk);
    ShortcutCapsule& changeMode = capsule(Name::changeMode);

    EXPECT_EQ(pushToTalk.state(), State::empty);
    EXPECT_EQ(pushToTalk.placeholderText(), QStringLiteral("Record shortcut"));
    EXPECT_EQ(pushToTalk.buttonKind(), Button::none);
    EXPECT_EQ(toggle.state(), State::set);
    EXPECT_EQ(toggle.labels(), (QStringList{"Ctrl", "Alt", "Space"}));
    EXPECT_EQ(toggle.buttonKind(), Button::reset);
    EXPECT_EQ(toggle.caps().size(), 3);

    // Recording a name without a shortcut never shows held keys and has no button.
    QTest::mouseClick(pushToTalk.capsule(), Qt::LeftButton);
    EXPECT_EQ(pushToTalk.state(), State::recording);
    EXPECT_EQ(pushToTalk.placeholderText(), QStringLiteral("Recording.."));
    EXPECT_TRUE(pushToTalk.labels().isEmpty());
    EXPECT_EQ(pushToTalk.buttonKind(), Button::none);

    // Another recorder takes the recording over; the first goes back.
    QTest::mouseClick(changeMode.capsule(), Qt::LeftButton);
    EXPECT_EQ(pushToTalk.state(), State::empty);
    EXPECT_EQ(changeMode.buttonKind(), Button::cancel);
    // Codes 59 and 56 are the Ctrl and Shift keys, as the labels below confirm. They are only
    // held, since releasing them would finish the chord.
    rig.key(59, true);
    rig.key(56, true);
    EXPECT_EQ(changeMode.state(), State::recordingWithKeys);
    EXPECT_EQ(changeMode.labels(), (QStringList{"Ctrl", "Shift"}));
    EXPECT_EQ(changeMode.caps().size(), 2);
    // Ended with the keys still down: nothing is recorded when they go up.
    QTest::mouseClick(changeMode.capsule(), Qt::LeftButton);
    rig.key(56, false);
    rig.key(59, false);
    QTest::mouseClick(changeMode.capsule(), Qt::LeftButton);

    // Escape belongs to Cancel Recording.
    chord({53});
    EXPECT_EQ(changeMode.state(), State::conflict);
    EXPECT_EQ(changeMode.placeholderText(), QStringLiteral("Already in use"));

    // Fn with a mouse button is refused, and that wins over a conflict.
    rig.key(63, true);
    // The button goes down and up while Fn (63) is held; the refusal then replaces the conflict
    // left by the Escape chord.
    rig.monitor.button(4, true);
    rig.monitor.button(4, false);
    rig.key(63, false);
    EXPECT_EQ(changeMode.state(), State::rejected);
    EXPECT_EQ(changeMode.placeholderText(), QStringLiteral("Fn can't combine with mouse buttons"));

    // A second click on the capsule ends the recording without a change.
    QTest::mouseClick(changeMode.capsule(), Qt::LeftButton);
    EXPECT_EQ(changeMode.state(), State::set);
    const auto stored = VLKeyboardShortcut::stored(Name::changeMode, defaults);
    EXPECT_FALSE(stored.has_value()); // still the built-in default, nothing written
}

TEST_F(ShortcutCapsules, RecordedShortcutReachesTheHotKeysAndResetBringsTheDefault)
{
    ShortcutCapsule& toggle = capsule(Name::toggleRecording);
    QStringList calls;
    // Collects the names that fire, so the check below catches a wrong name as well as a double
    // call.
    rig.manager->setKeyDownCallback([&](const Name& name) { calls << name.rawValue; }, {Name::toggleRecording});

    QTest::mouseClick(toggle.capsule(), Qt::LeftButton);
    chord({59, 56, 2}); // Ctrl+Shift+D
    // The recording is not over as soon as the last key goes up, so reading the defaults before
    // this wait could find nothing stored.
    waitForCaptureEnd();
    const auto stored = VLKeyboardShortcut::stored(Name::toggleRecording, defaults);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->carbonKeyCode, 2);
    EXPECT_EQ(stored->carbonModifiers, kControl | kShift);
    EXPECT_EQ(toggle.labels(), (QStringList{"Ctrl", "Shift", "D"}));
    // Both halves matter: the new combination has to be grabbed and the old one, key 49 with Ctrl
    // and Alt, let go, or two shortcuts would trigger the same action.
    EXPECT_TRUE(rig.hotKeys.grabbed.contains({2, kControl | kShift}));
    EXPECT_FALSE(rig.hotKeys.grabbed.contains({49, kControl | kOption}));
    rig.hotKeys.press(2, kControl | kShift);
    rig.hotKeys.release(2, kControl | kShift);
    EXPECT_EQ(calls, QStringList{"toggleRecording"});

    QTest::mouseClick(toggle.button(), Qt::LeftButton);
    // The default may be grabbed again only after the click has returned, so the labels are read
    // once that has happened.
    ASSERT_TRUE(test::waitUntil([&] { return rig.hotKeys.grabbed.contains({49, kControl | kOption}); }));
    EXPECT_EQ(toggle.labels(), (QStringList{"Ctrl", "Alt", "Space"}));
    EXPECT_EQ(toggle.buttonKind(), Button::reset);
}

TEST_F(ShortcutCapsules, DisableRemovesAndTheButtonCancelsARecordingFirst)
{
    // Written before the new manager is built, so that it starts with this shortcut instead of
    // learning of it later.
    VLKeyboardShortcut::make(Name::pushToTalk, 61, kOption).store(defaults);
    // Destroys the old manager first. Assigning the new one directly would build it while the old
    // one was still attached to the same keyboard, hot keys and monitor. Capsules are made only
    // afterwards, as they refer to the manager itself.
    rig.manager = nullptr;
    rig.manager = std::make_unique<ShortcutManager>(ShortcutManager::Environment{
        defaults, rig.keyboard, rig.hotKeys, rig.monitor, [] { return std::make_unique<UnavailableFnComboTap>(); },
        [] { return 100.0; }, true});
    ShortcutCapsule& pushToTalk = capsule(Name::pushToTalk);
    ShortcutCapsule& toggle = capsule(Name::toggleRecording);
    EXPECT_EQ(pushToTalk.buttonKind(), Button::disable);
    EXPECT_EQ(pushToTalk.button()->toolTip(), QStringLiteral("Disable"));

    QTest::mouseClick(pushToTalk.capsule(), Qt::LeftButton);
    EXPECT_EQ(pushToTalk.buttonKind(), Button::cancel);
    EXPECT_EQ(pushToTalk.button()->toolTip(), QStringLiteral("Cancel"));
    // One click does two things here: it ends the running recording and leaves the name without a
    // shortcut, so the stored entry goes too.
    QTest::mouseClick(pushToTalk.button(), Qt::LeftButton);
    EXPECT_FALSE(rig.manager->recordingState());
    EXPECT_EQ(pushToTalk.state(), State::empty);
    EXPECT_TRUE(pushToTalk.button()->isHidden());
    EXPECT_FALSE(defaults.contains(VLKeyboardShortcut::storageKey(Name::pushToTalk)));
    EXPECT_EQ(toggle.state(), State::set); // the others stay
}

TEST_F(ShortcutCapsules, ShortcutsSectionRowsFollowTheModeCount)
{
    test::ScriptedGlobeKeyActions globeKey;
    // With one mode the change mode row at index 3 is hidden together with its divider, which
    // leaves 4 rows; with two modes it returns and makes 5.
    ShortcutsConfigurationView section(*rig.manager, globeKey, 1);
    EXPECT_EQ(section.visibleRowCount(), 4);
    EXPECT_TRUE(section.rows().at(3).row->isHidden());
    EXPECT_TRUE(section.rows().at(3).dividerBefore->isHidden());
    section.setModeCount(2);
    EXPECT_EQ(section.visibleRowCount(), 5);
    EXPECT_EQ(section.rows().at(3).capsule->name(), Name::changeMode);
    EXPECT_EQ(section.capsule(Name::toggleRecording)->capsule()->accessibleName(),
              QStringLiteral("Toggle Recording shortcut"));
    // No shortcut uses Fn: no tip, whatever the desktop does with the key.
    EXPECT_TRUE(section.globeKeyTip()->isHidden());
}

TEST_F(ShortcutCapsules, GlobeKeyTipShowsOnlyForFnShortcutsWithADesktopAction)
{
    test::ScriptedGlobeKeyActions globeKey;
    GlobeKeyActionTip tip(*rig.manager, globeKey);
    EXPECT_TRUE(tip.isHidden());

    // The Fn key is the whole shortcut here, with 0 for no modifiers.
    VLKeyboardShortcut fn = VLKeyboardShortcut::make(Name::pushToTalk, GlobeKeyActionTip::kFnKeyCode, 0);
    fn.isActive = true;
    rig.manager->applyShortcut(fn);
    // Sent by hand so that the tip looks at the manager's shortcuts again after the change above.
    emit rig.manager->shortcutsChanged();
    EXPECT_FALSE(tip.isHidden());

    // The desktop refuses: its settings open and the tip stays.
    globeKey.updateSucceeds = false;
    QTest::mouseClick(tip.button(), Qt::LeftButton);
    EXPECT_EQ(globeKey.settingsOpened, 1);
    EXPECT_FALSE(tip.isHidden());
    // It takes the change: the tip goes and nothing opens.
    globeKey.updateSucceeds = true;
    QTest::mouseClick(tip.button(), Qt::LeftButton);
    // Still 1 from the refused attempt: a successful change must not open the settings a second
    // time.
    EXPECT_EQ(globeKey.settingsOpened, 1);
    EXPECT_TRUE(tip.isHidden());

    // The Fn shortcut is still applied in the manager, so a hidden tip here comes from what the
    // desktop's own actions report.
    DesktopGlobeKeyActions desktop;
    GlobeKeyActionTip onThisDesktop(*rig.manager, desktop);
    EXPECT_TRUE(onThisDesktop.isHidden());
}

// "Record shortcut", the empty capsule's placeholder, reads at 4.5:1 as
// drawn, light and dark.
TEST_F(ShortcutCapsules, ThePlaceholderReadsAtFourAndAHalfToOne)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette(dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF6, 0xF6, 0xF6),
                         dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        host.setPalette(palette);
        // Makes the host paint its palette's background, so the grabbed picture has the theme's
        // ground behind the text.
        host.setAutoFillBackground(true);
        ShortcutCapsule& empty = capsule(Name::pushToTalk);
        ASSERT_EQ(empty.placeholderText(), QStringLiteral("Record shortcut"));
        empty.show();
        empty.adjustSize();
        // Leaves 20 pixels to spare in both directions, so the capsule is not cut off in the
        // picture.
        host.resize(empty.size() + QSize(20, 20));
        host.show();
        QApplication::processEvents();
        const QImage picture = host.grab().toImage();
        EXPECT_GE(velm::test::glyphContrast(picture, empty.geometry()), 4.5);
        // Without this the light capsule would stay in the host, and the dark picture would hold
        // two capsules on the same spot.
        delete &empty;
    }
}
