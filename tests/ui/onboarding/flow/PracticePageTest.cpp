// The practice page on a scripted recording state and level feed, the real
// shortcut manager and the real "recordingComplete" bus.
#include "ManualDelays.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingRecordingFeed.h"
#include "ui/onboarding/flow/OnboardingShortcutKey.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingLevelFeed.h"
#include "ui/onboarding/kit/OnboardingMiniPill.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "ui/onboarding/practice/PracticeChatComposer.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::ManualDelays;
using test::spinFor;
using test::waitUntil;

class ScriptedRecording final : public OnboardingRecordingFeed {
public:
    bool isRecording() const override { return recording; }
    // Emits on every call, even when the value stays the same, so one dictation is always a pair
    // of calls: true, then false.
    void set(bool value)
    {
        // The value is stored before the signal goes out, so a slot that reads isRecording() while
        // handling it sees the new state and not the previous one.
        recording = value;
        emit recordingStateChanged();
    }
    bool recording = false;
};

class ScriptedLevels final : public OnboardingLevelFeed {
public:
    std::vector<int> levels() const override { return values; }
    void clearLevels() override { values.clear(); }
    // Keeps the latest request, so a test can tell whether the page has the level feed switched
    // on, and that destroying the page switches it off again.
    void setOnboardingConsumerActive(bool active) override { consumer = active; }
    std::vector<int> values;
    bool consumer = false;
};

struct PracticePageTest : ::testing::Test {
    // Builds a shown, active page wired to the fixture's fakes. The services hold pointers to
    // fixture members and the callback captures the fixture, so the page must go first; the tests
    // ensure this by keeping it in a local unique_ptr.
    std::unique_ptr<DictationPage> makePage()
    {
        OnboardingServices services{defaults, bus, knobs};
        services.delays = &delays;
        services.shortcuts = &shortcuts;
        services.recording = &recording;
        services.levels = &levels;
        auto page = std::make_unique<DictationPage>(services, [this] { ++completed; });
        page->resize(480, 600);
        page->show();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function returns a page. The window has to be active for the field to gain keyboard
        // focus later.
        EXPECT_TRUE(test::activateWindow(*page));
        spinFor(10);
        return page;
    }
    QPlainTextEdit& field(DictationPage& page) { return page.chat()->composer().editor(); }
    void focusField(DictationPage& page)
    {
        field(page).setFocus();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(waitUntil([&] { return page.chat()->isFieldFocused(); }, 1000));
    }
    // Inserts straight into the editor, whatever has the focus. In the unfocused case the text
    // therefore does arrive, and the missing landing comes from the focus alone.
    void paste(DictationPage& page, const QString& text) { field(page).insertPlainText(text); }
    void finishDictation()
    {
        // The short spin after the post lets work that the page queued in the event loop run
        // before the caller checks anything.
        bus.post(QString(notifications::recordingComplete));
        spinFor(5);
    }
    /// One dictation: recording starts, stops, then its text and the notification
    /// arrive in the given order.
    void dictate(DictationPage& page, const QString& text, bool pasteFirst)
    {
        // Recording is already off again when the text or the notification arrives, in either
        // order.
        recording.set(true);
        recording.set(false);
        if (pasteFirst)
            paste(page, text);
        finishDictation();
        if (!pasteFirst)
            paste(page, text);
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingKnobs knobs;
    ManualDelays delays;
    ScriptedRecording recording;
    ScriptedLevels levels;
    ScriptedKeyboardLayout layout;
    // Holds a reference to the layout above, and the shortcut manager below is built from the
    // defaults, the keyboard, the hot keys and the monitor. Members are built in declaration order
    // and destroyed in reverse, so these must stay above their users.
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    ShortcutManager shortcuts{ShortcutManager::Environment{defaults, keyboard, hotKeys, monitor,
                                                           [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                           [] { return 100.0; }, false}};
    int completed = 0;
};

TEST_F(PracticePageTest, LandingNeedsAFinishedDictationWhoseTextReachedTheFocusedField)
{
    // Each row is one dictation on a fresh page. All four count as an attempt; a row with blank
    // text in the focused field neither lands nor raises the coach beat, while the unfocused row
    // raises it to 1.
    struct Case {
        const char* name;
        bool focused;
        QString text;
        bool pasteFirst;
        bool lands;
        int coachBeat;
    };
    const Case cases[] = {
        {"text after the notification", true, "hello there", false, true, 0},
        {"text before the notification", true, "hello there", true, true, 0},
        {"only blanks", true, " \n\t ", false, false, 0},
        {"field not focused", false, "hello there", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = makePage();
        if (c.focused)
            focusField(*page);
        else
            page->chat()->setFocus();
        dictate(*page, c.text, c.pasteFirst);
        EXPECT_EQ(page->landed(), c.lands);
        EXPECT_EQ(page->completedAttempts(), 1);
        EXPECT_EQ(page->coachBeat(), c.coachBeat);
        EXPECT_EQ(page->landedBeat(), c.lands ? 1 : 0);
        EXPECT_EQ(page->continueButton()->isEnabled(), c.lands);
        EXPECT_EQ(page->continueButton()->title(), c.lands ? "Continue" : "Waiting for dictation…");
        // Exactly the skip delay is let pass in the landed rows too, which shows that a landing
        // leaves no skip to appear later.
        delays.advance(2);
        EXPECT_EQ(page->showsSkip(), !c.lands) << "the skip shows 2 s after an attempt that did not land";
        EXPECT_EQ(page->skipButton()->isVisible(), !c.lands);
        // Clicked in every row: where nothing landed the button is disabled, and the click must
        // leave the count at 0.
        page->continueButton()->click();
        EXPECT_EQ(completed, c.lands ? 1 : 0);
        // The counter belongs to the fixture and outlives the page of this round. Without the
        // reset the second landed row would read 2 instead of 1.
        completed = 0;
    }
}

TEST_F(PracticePageTest, TypingAloneNeverLandsAndTheSkipWaitRestartsWithEachAttempt)
{
    auto page = makePage();
    focusField(*page);
    paste(*page, QStringLiteral("typed by hand"));
    EXPECT_FALSE(page->landed());
    // Far longer than the skip delay, so a wait wrongly started by the typed text would have run
    // out by now.
    delays.advance(10);
    EXPECT_FALSE(page->showsSkip()) << "no attempt yet";

    page->chat()->setFocus(); // the next dictations go elsewhere
    recording.set(true);
    recording.set(false);
    finishDictation();
    delays.advance(1.5);
    recording.set(true);
    recording.set(false);
    finishDictation();
    delays.advance(1.5);
    // With the first attempt at 0 s and the second at 1.5 s, the clock is now at 3 s. A wait kept
    // from the first attempt would have ended at 2 s; the restarted one ends at 3.5 s, which the
    // next half second reaches.
    EXPECT_FALSE(page->showsSkip()) << "the second attempt restarted the wait";
    delays.advance(0.5);
    EXPECT_TRUE(page->showsSkip());
    EXPECT_EQ(page->completedAttempts(), 2);
    page->skipButton()->click();
    EXPECT_EQ(completed, 1);
}

TEST_F(PracticePageTest, ThePillFollowsTheRecordingStateAndTheInstructionNamesTheKey)
{
    auto page = makePage();
    // The instruction names the key only after a while, so the test waits for the name before it
    // compares the whole text.
    ASSERT_TRUE(waitUntil([&] { return page->instruction().contains("Super"); }));
    EXPECT_EQ(page->instruction(), "Click the message field,\nthen hold Right Super to reply.")
        << "the default shortcut is saved when none exists";
    const VLKeyboardShortcut* saved = OnboardingShortcutKey::pushToTalk(shortcuts);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->carbonKeyCode, 54);
    EXPECT_EQ(saved->carbonModifiers, 256);
    EXPECT_TRUE(levels.consumer) << "the live pill asks for levels while shown";

    recording.set(true);
    EXPECT_TRUE(page->isDictating());
    EXPECT_TRUE(page->miniPill()->isRecording());
    // The recording flag flips at once, but the pill's shape gets there gradually and needs a
    // wait.
    ASSERT_TRUE(waitUntil([&] { return page->miniPill()->shapeProgress() > 0.99; }, 3000));
    recording.set(false);
    EXPECT_FALSE(page->isDictating());
    EXPECT_FALSE(page->miniPill()->isRecording());
    // The feed belongs to the fixture and outlives the page, so it can still be asked whether the
    // page let go of it.
    page.reset();
    EXPECT_FALSE(levels.consumer);
}

TEST_F(PracticePageTest, AnExistingInactiveShortcutIsKept)
{
    VLKeyboardShortcut own = VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, 58, 2048);
    // An inactive shortcut is the hard case: a page that looked only for active ones would find
    // none and save the default over it.
    own.isActive = false;
    shortcuts.saveShortcut(own);
    // The page must not be built until the manager returns this shortcut, or it could find none
    // and save the default.
    ASSERT_TRUE(waitUntil([&] { return OnboardingShortcutKey::pushToTalk(shortcuts) != nullptr; }));
    auto page = makePage();
    // Gives a wrong overwrite time to happen; checked at once, the old key code could still be
    // there and hide it.
    spinFor(20);
    EXPECT_EQ(OnboardingShortcutKey::pushToTalk(shortcuts)->carbonKeyCode, 58);
    EXPECT_TRUE(page->instruction().contains("Left Alt"));
}

} // namespace
} // namespace velm
