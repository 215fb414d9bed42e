/*
 * Drives an AgentSessionManager with fakes for the host, the frontmost application, the focus and
 * the clock, and checks when an agent's request is shown, sounded, dismissed and followed by a
 * return of focus. A test sets the fakes' state, starts the manager, feeds it updates, and then
 * reads signals, fake counters or log lines. The manager works with the fixture's own fakes, so
 * changing a field between two calls stands for a change on the desktop. Delayed effects need the
 * event loop, so tests wait for what should happen and spin for a fixed time where nothing should.
 */
#include "AgentTestSupport.h"

#include "platform/FocusedElementReader.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::AgentSandbox;
using test::FakeReplyClock;
using test::waitUntil;

// Derives the session and the response file from the request id, so "r1" belongs to session "s-r1"
// and different ids never share a session.
AgentInboxItem update(const AgentSandbox& sandbox, const QString& requestId, const QString& status = "permission")
{
    AgentInboxPayload payload;
    payload.agent = "codex";
    payload.requestId = requestId;
    payload.sessionId = "s-" + requestId;
    payload.status = status;
    payload.message = R"({"toolName":"Bash","summary":"Run command?","details":"make"})";
    payload.responseFile = sandbox.exchange() + "/" + requestId + "-response.txt";
    return {payload, std::nullopt};
}

/// A focused element of another application, with the role it reports.
class FakeInput final : public AccessibleElement {
public:
    explicit FakeInput(QString role) : m_role(std::move(role)) {}
    int grabs = 0;
    AccessibilityRead<QString> stringAttribute(const QString& name) override
    {
        if (name == kAXRoleAttribute)
            return {m_role};
        // Everything but the role fails with noValue, so a decision in the manager can rest only
        // on the role given by the test.
        return AccessibilityRead<QString>::failure(AccessibilityError::noValue);
    }
    AccessibilityRead<bool> boolAttribute(const QString&) override
    {
        return AccessibilityRead<bool>::failure(AccessibilityError::noValue);
    }
    std::optional<TextRange> selectedTextRange() override { return std::nullopt; }
    void setMessagingTimeout(double) override {}
    AccessibilityError grabFocus() override
    {
        ++grabs;
        return AccessibilityError::none;
    }

private:
    QString m_role;
};

class FakeFocusedElements final : public FocusedElementReader {
public:
    // Shared ownership lets a test keep an element and read its counter after this field has been
    // cleared.
    std::shared_ptr<FakeInput> focused;
    std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32>) override { return focused; }
};

// The manager is declared last and so destroyed first. It holds plain pointers to the fakes above,
// which must outlive it.
struct DisplayFixture : ::testing::Test {
    AgentSandbox sandbox;
    FakeReplyClock clock;
    test::FakeFrontmost frontmost;
    test::FakeFocusRestorer focus;
    test::FakeCompanionHost host;
    FakeFocusedElements elements;
    std::unique_ptr<AgentSessionManager> manager;

    DisplayFixture() { frontmost.front = RunningApplication{4321, 7, "Editor", "editor", {}, {}, {}, {}}; }
    // Shortens the delays to 20 ms for a deferred show and 5 ms for the sound; the fixed waits in
    // the tests are chosen against these. A second call replaces the manager, and the new one is
    // constructed before the old one is destroyed.
    void startManager()
    {
        AgentSessionManager::Dependencies dependencies = sandbox.dependencies(clock, &frontmost, &focus);
        dependencies.host = &host;
        dependencies.focusedElements = &elements;
        dependencies.deferredShowDelayMs = 20;
        dependencies.updateSoundDelayMs = 5;
        manager = std::make_unique<AgentSessionManager>(std::move(dependencies));
        manager->start();
    }
};

TEST_F(DisplayFixture, ARequestDuringADictationWaitsForItsEndThenShows)
{
    startManager();
    QSignalSpy shown(manager.get(), &AgentSessionManager::showRecordingView);
    host.dictationActive = true;
    manager->handleUpdate(update(sandbox, "r1"));
    EXPECT_EQ(manager->displayedSessionId(), "r1");
    EXPECT_TRUE(manager->pendingShowOnWindowClose());
    // Five times the 20 ms delay, so a retry on a timer would have shown up by now.
    test::spinFor(100);
    EXPECT_EQ(shown.count(), 0); // no retry while the dictation runs
    EXPECT_FALSE(host.pendingSend);

    // The host's state is changed before the notification, so the manager finds the dictation
    // already over when it is told.
    host.dictationActive = false;
    host.completedAt = QDateTime::currentDateTimeUtc();
    manager->dictationStateChanged();
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    EXPECT_TRUE(host.pendingSend);
    EXPECT_EQ(manager->agentStatus(), AgentStatus::permissionNeeded);
    EXPECT_FALSE(manager->pendingShowOnWindowClose());
    // Asserted and not just expected, because last() on an empty list is invalid.
    ASSERT_FALSE(host.shortcutChanges.isEmpty());
    EXPECT_EQ(host.shortcutChanges.last().first, AgentSessionManager::kNavigationShortcuts);
    EXPECT_EQ(host.shortcutChanges.last().first.size(), 12);
    EXPECT_FALSE(host.shortcutChanges.last().second);
    EXPECT_GE(host.navigationUpdates, 1);
    ASSERT_TRUE(manager->layoutHint());
    test::spinFor(60);
    EXPECT_EQ(shown.count(), 1); // the window's own re-show found nothing left to do
}

TEST_F(DisplayFixture, ARequestRightAfterADictationShowsAMomentLaterUnlessAnsweredMeanwhile)
{
    startManager();
    QSignalSpy shown(manager.get(), &AgentSessionManager::showRecordingView);
    // A dictation that ended one second ago still holds the request back, while one that ended ten
    // seconds ago, further down, does not.
    host.completedAt = QDateTime::currentDateTimeUtc().addMSecs(-1000);
    manager->handleUpdate(update(sandbox, "r1"));
    EXPECT_EQ(shown.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));

    // One that is answered before its moment comes is not shown at all.
    manager->clearSessions({"r1"});
    host.completedAt = QDateTime::currentDateTimeUtc();
    manager->handleUpdate(update(sandbox, "r2"));
    manager->clearSessions({"r2"});
    // Four times the deferred delay: a show still pending for r2 would have fired within it.
    test::spinFor(80);
    EXPECT_EQ(shown.count(), 1);

    // Long after the dictation, a request shows at once.
    host.completedAt = QDateTime::currentDateTimeUtc().addSecs(-10);
    manager->handleUpdate(update(sandbox, "r3"));
    // Checked without running the event loop, so the signal has to come from within handleUpdate
    // itself.
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(DisplayFixture, EveryUpdateSoundsShownOrQueuedWithTheErrorSoundForErrors)
{
    startManager();
    manager->handleUpdate(update(sandbox, "r1"));
    manager->handleUpdate(update(sandbox, "r2", "error"));
    manager->handleUpdate(update(sandbox, "r3", "completed"));
    ASSERT_TRUE(waitUntil([&] { return host.sounds.size() == 3; }));
    // True stands for the error sound. Only r2 has the status "error"; "completed" sounds like an
    // ordinary request. The list also fixes the order of arrival.
    EXPECT_EQ(host.sounds, (QList<bool>{false, true, false}));
}

TEST_F(DisplayFixture, DismissalClosesTheMinimisedRecordersPanelInsteadOfTheWindows)
{
    startManager();
    QSignalSpy dismissed(manager.get(), &AgentSessionManager::dismissAgentWindows);
    manager->handleUpdate(update(sandbox, "r1"));
    ASSERT_TRUE(host.pendingSend);
    // With the recorder minimised, the dismissal must go to the host's panel and the window signal
    // must stay silent. The second half turns the flag back and expects the reverse, so the
    // panel's count stays at 1.
    host.minimized = true;
    manager->handleDismiss(QString("s-r1"));
    EXPECT_EQ(host.minimizedClosed, 1);
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_FALSE(host.pendingSend);
    EXPECT_FALSE(manager->layoutHint());

    host.minimized = false;
    manager->handleUpdate(update(sandbox, "r2"));
    manager->handleDismiss(std::nullopt);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(host.minimizedClosed, 1);
}

TEST_F(DisplayFixture, FocusReturnsToTheTextFieldTheUserWasIn)
{
    startManager();
    test::LogCapture logs;
    // Nothing has been shown yet, so there is no remembered application, and even a forced return
    // is skipped.
    manager->restoreFocus(true);
    EXPECT_EQ(logs->count("[AgentFocusRestore] Skipped \u2014 no external app to restore"), 1);

    // The request is shown while the editor's text field has the focus.
    elements.focused = std::make_shared<FakeInput>("AXTextArea");
    // Keeps the element alive past the reset below, so its grab count can still be read.
    const auto field = elements.focused;
    manager->handleUpdate(update(sandbox, "r1", "completed"));
    // In the background the editor no longer names its focused field.
    elements.focused.reset();
    manager->setPendingMessage("go on");
    manager->sendPendingMessage();
    ASSERT_TRUE(waitUntil([&] { return field->grabs == 1; }));
    ASSERT_EQ(focus.restored.size(), 1);
    EXPECT_EQ(focus.restored[0].processIdentifier, 4321);
    EXPECT_EQ(logs->count("input=true recording=false force=true"), 1);
}

TEST_F(DisplayFixture, AnUnforcedReturnNeedsATextInputOrARunningDictation)
{
    struct Case {
        const char* role; // focused element's role; null: none
        bool dictating;
        bool activates;
    };
    // Without force, a text-like role or a running dictation is enough on its own. A button counts
    // as no input, and the last case shows that a dictation suffices with no focused element at
    // all.
    const Case cases[] = {
        {nullptr, false, false},     {"AXButton", false, false}, {"AXTextField", false, true},
        {"AXTerminal", false, true}, {"AXWebArea", false, true}, {"AXComboBox", false, true},
        {nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role ? c.role : "none");
        // The fakes are shared by all cases, so earlier returns are cleared and each case gets a
        // new manager.
        focus.restored.clear();
        startManager();
        // Set before the update, since the focused element is remembered when the request is
        // shown.
        elements.focused = c.role ? std::make_shared<FakeInput>(c.role) : nullptr;
        manager->handleUpdate(update(sandbox, "r1", "completed"));
        manager->clearSessions({"r1"});
        // Switched on only after the update, because a dictation already running at that point
        // would hold the request back.
        host.dictationActive = c.dictating;
        // Begun after the update, so the log holds only what the return of focus writes.
        test::LogCapture logs;
        manager->restoreFocus(false);
        test::spinFor(10);
        EXPECT_EQ(focus.restored.size(), c.activates ? 1 : 0);
        if (!c.activates) {
            EXPECT_EQ(logs->count("not recording and no input focused (state=complete)"), 1);
        }
        // Left on, this would defer the next case's request.
        host.dictationActive = false;
    }
}

} // namespace
} // namespace velm
