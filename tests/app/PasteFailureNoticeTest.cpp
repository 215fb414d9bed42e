/*
 * Follows a text that could not be pasted to the places where the user hears of it: the onboarding
 * practice page, the recording window and the desktop notifications. One test reports failures
 * directly with the practice shown and then hidden. Another sends texts through a ResultPaster
 * whose clipboard starts refusing them. The last one checks the wording for a table of reasons.
 */
#include "app/PasteFailureNotice.h"
#include "WindowFakes.h"
#include "app/RecordingWindowController.h"
#include "dictation/ApplicationState.h"
#include "dictation/ResultPaster.h"
#include "input/PasteConfirmation.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "support/EventLoop.h"
#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingRecordingFeed.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/recording/RecordingFailureView.h"
#include "ui/windows/FloatingPanel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A clipboard whose owner withdrew it mid-session: the first write is
/// taken, the later ones refused.
class WithdrawnClipboard final : public PasteClipboard {
public:
    // Reports no earlier contents to save, which goes with restoreItems() doing nothing.
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    // The count is compared before it is raised: the first call sees 0 and succeeds, the second
    // sees 1 and is refused. Refused writes are counted too.
    bool setString(const QString&, bool) override { return writes++ == 0; }
    // True from the first attempt on, and it stays true after a refusal, so the paster is not told
    // that another program changed the clipboard.
    bool isOwnChange() const override { return writes > 0; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    int writes = 0;
};

class CountingKeys final : public PasteKeys {
public:
    // Reports success each time, so a count that stays at 1 means no keys were asked for, not that
    // they failed.
    bool postPasteKeystroke() override
    {
        ++pastes;
        return true;
    }
    QCoro::Task<TypingResult> typeText(QString) override { co_return TypingResult{}; }
    std::optional<FocusedFieldSnapshot> captureFocusedEditableField() override { return std::nullopt; }
    QCoro::Task<PasteLanding> pasteLanding(FocusedFieldSnapshot) override { co_return PasteLanding::landed; }
    int pastes = 0;
};

class ScriptedRecording final : public OnboardingRecordingFeed {
public:
    bool isRecording() const override { return recording; }
    void set(bool value)
    {
        // The flag changes before the signal goes out, so a slot that asks isRecording() sees the
        // new value.
        recording = value;
        emit recordingStateChanged();
    }
    bool recording = false;
};

class LabelContent final : public WindowContentProvider {
public:
    QWidget* createContent(QWidget* parent) override { return new QLabel(QStringLiteral("recording"), parent); }
};

} // namespace

TEST(PasteFailureNotice, WhileThePracticeShowsTheRecordingItsPageSaysTheTextWasNotPastedUntilDismissedOrRedictated)
{
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    // Handed to the window by pointer, so it is declared first and outlives the window.
    LabelContent content;
    RecordingWindowController recordingWindow(state, defaults, &content, {});
    RecordingDesktopNotifications notifications;
    OnboardingKnobs knobs;
    ScriptedRecording recording;
    OnboardingServices services{defaults, bus, knobs};
    // Set before the page is constructed, because the page is given the services there.
    services.recording = &recording;
    DictationPage page(services, [] {});
    page.resize(480, 600);
    page.show();
    // A child widget counts as visible only while its parents are shown, so without this wait the
    // notice checks could fail for the page's sake.
    ASSERT_TRUE(test::waitUntil([&] { return page.isVisible(); }));
    state.isOnboardingPresented = true;
    state.isOnboardingPracticeShown = true;
    RecordingFailureView& notice = *page.notPastedNotice();
    // Both parts are needed: a visible notice without text tells the user nothing.
    const auto noticeShown = [&] { return notice.isVisible() && !notice.text().text().isEmpty(); };
    ASSERT_FALSE(noticeShown());

    // Runs one whole recording first, since the report of a failed paste comes after a dictation
    // has ended.
    recording.set(true);
    recording.set(false);
    tellTextNotPasted(PasteShortfall::missing, QStringLiteral("Shift+Insert"), recordingWindow, bus, notifications);
    ASSERT_TRUE(test::waitUntil(noticeShown)) << "the practice did not say the text was not pasted";
    EXPECT_EQ(notice.text().text(), RecordingWindowController::clipboardNoticeText(QStringLiteral("Shift+Insert")))
        << "the practice words it as the recording window does";
    EXPECT_EQ(notice.text().text(), QStringLiteral("Not pasted — your text is on the clipboard (Shift+Insert)"));
    // Either outcome will do: the window was never created, or it exists and is hidden.
    EXPECT_TRUE(recordingWindow.window() == nullptr || !recordingWindow.window()->isVisible())
        << "the recording window stays away while the practice shows the recording";
    // The desktop notification comes in addition to the notice on the page, and exactly once.
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_EQ(notifications.shown[0].notice.title, QStringLiteral("Your text was not pasted"));
    // It stays however long the user looks away, and goes when dismissed.
    test::spinFor(300);
    EXPECT_TRUE(noticeShown());
    notice.dismissButton().click();
    EXPECT_FALSE(notice.isVisible());

    // The next dictation's start takes it away.
    tellTextNotPasted(PasteShortfall::keysHeld, QStringLiteral("Ctrl+V"), recordingWindow, bus, notifications);
    // Dismissing the first notice must not silence the next failure; the new text also shows that
    // the keys are taken from each report.
    ASSERT_TRUE(test::waitUntil(noticeShown));
    EXPECT_EQ(notice.text().text(), QStringLiteral("Not pasted — your text is on the clipboard (Ctrl+V)"));
    // The check follows with no turn of the event loop, so the notice has to go while
    // recordingStateChanged is being emitted.
    recording.set(true);
    EXPECT_FALSE(notice.isVisible()) << "a new dictation started";

    // Without the practice on screen the recording window says it, and the page nothing.
    recording.set(false);
    // isOnboardingPresented stays true here: having the onboarding open is not enough to keep the
    // message out of the recording window.
    state.isOnboardingPracticeShown = false;
    page.hide();
    tellTextNotPasted(PasteShortfall::missing, QStringLiteral("Ctrl+V"), recordingWindow, bus, notifications);
    ASSERT_TRUE(test::waitUntil([&] { return recordingWindow.window() && recordingWindow.window()->isVisible(); }));
    EXPECT_FALSE(recordingWindow.shownFailure().isEmpty());
    // On a hidden page the notice would count as invisible whatever its state. Showing the page
    // again reveals a notice that was set behind the user's back.
    page.show();
    test::spinFor(20);
    EXPECT_FALSE(notice.isVisible());
}

TEST(PasteFailureNotice, AClipboardThatStopsTakingTextIsToldToTheUserEachTime)
{
    WithdrawnClipboard clipboard;
    CountingKeys keys;
    ResultPaster paster(clipboard, keys, [] { return PasteSettings{}; });
    RecordingDesktopNotifications notifications;
    // Connected before the first paste, so that no refusal can go unheard.
    tellRefusedClipboardWrites(paster, notifications);

    paster.pasteResult(QStringLiteral("first"));
    ASSERT_TRUE(test::waitUntil([&] { return paster.isIdle(); }, 3000));
    // The first text is the one the clipboard takes, so its keys are sent and there is nothing to
    // tell.
    EXPECT_EQ(keys.pastes, 1);
    EXPECT_TRUE(notifications.shown.isEmpty());

    paster.pasteResult(QStringLiteral("second"));
    // Handed over without waiting for the second text, so the paster has to deal with both and
    // report each refusal separately.
    paster.pasteResult(QStringLiteral("third"));
    ASSERT_TRUE(test::waitUntil([&] { return paster.isIdle() && notifications.shown.size() == 2; }, 3000));
    EXPECT_EQ(keys.pastes, 1) << "no paste keys for a text the clipboard never took";
    // The clipboard never held this text, so the message must send the user to the history
    // instead.
    EXPECT_TRUE(notifications.shown[0].notice.body.contains(QStringLiteral("history window")));
}

// Each reason names the keys of the field the text was meant for (a terminal
// pastes with its own), where those keys paste it.
TEST(PasteFailureNotice, EveryReasonATextWasNotPastedSaysWhyAndWhereTheTextIs)
{
    // One row is one call of textNotPastedReason(): `says` is a fragment its answer must contain,
    // and `namesTheKeys` tells whether that answer advises pressing the paste keys.
    struct Case {
        PasteShortfall why;
        ClipboardReach reach;
        const char* says;
        bool namesTheKeys;
    };
    const Case cases[] = {
        {PasteShortfall::missing, ClipboardReach::everyWindow, "did not change", true},
        {PasteShortfall::keysHeld, ClipboardReach::everyWindow, "still held down", true},
        {PasteShortfall::keysUnavailable, ClipboardReach::everyWindow, "send no keys", true},
        {PasteShortfall::noFocusedWindow, ClipboardReach::everyWindow, "No window had the keyboard focus", true},
        {PasteShortfall::ownWindow, ClipboardReach::everyWindow, "A Velmorandine window had the keyboard focus", true},
        {PasteShortfall::charactersDropped, ClipboardReach::everyWindow, "could not be typed", true},
        {PasteShortfall::keysUnavailable, ClipboardReach::x11WindowsOnly, "only X11 (XWayland) windows", true},
        {PasteShortfall::selectionRefused, ClipboardReach::everyWindow, "did not take your text", false},
        {PasteShortfall::targetLeft, ClipboardReach::everyWindow, "lost the keyboard focus", true},
        // The text may still arrive: no keys are advised, they would paste it twice.
        {PasteShortfall::windowUnchanged, ClipboardReach::everyWindow, "may still arrive", false},
        {PasteShortfall::selectionTaken, ClipboardReach::everyWindow, "took the clipboard", false},
    };
    for (const Case& c : cases) {
        const QString reason = textNotPastedReason(c.why, QStringLiteral("Shift+Insert"), c.reach);
        SCOPED_TRACE(reason.toStdString());
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.says)));
        // Whatever went wrong, the sentence has to say where the text can still be found.
        EXPECT_TRUE(reason.contains(QStringLiteral("clipboard")) || reason.contains(QStringLiteral("history")));
        // Compared as equal, so it works both ways: a row with false fails if the keys are named
        // after all.
        EXPECT_EQ(reason.contains(QStringLiteral("Shift+Insert")), c.namesTheKeys);
        // Shift+Insert was passed in, so the more common keys must not slip into the sentence.
        EXPECT_FALSE(reason.contains(QStringLiteral("Ctrl+V")));
    }
    // No window to ask: the keys each kind of window takes.
    const QString unknown = textNotPastedReason(PasteShortfall::noFocusedWindow, QString());
    EXPECT_TRUE(unknown.contains(QStringLiteral("Ctrl+V")) && unknown.contains(QStringLiteral("Shift+Insert")))
        << unknown.toStdString();
}
