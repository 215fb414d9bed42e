/*
 * Plays one agent reply through against the real test application on the private desktop. The
 * application starts with its Message field focused, an agent update opens a session, the active
 * window is cleared and focus moves to the password field, and then the reply is sent. The test
 * passes when the reply text is in the response file and the application is in front again with
 * Message focused.
 */
#include "AccessibilityDesktopFixture.h"

#include "AgentTestSupport.h"
#include "support/EventLoop.h"

using namespace velm;
using namespace velm::test;

namespace {

/// Activates the window as the window manager would on _NET_ACTIVE_WINDOW
/// (the private desktop has none; the message itself is tested on its own).
class SessionActivation final : public ApplicationActivation {
public:
    explicit SessionActivation(const DesktopSession& session) : m_session(session) {}
    bool activate(const RunningApplication& application) override
    {
        return m_session.activateWindowOf(application.processIdentifier);
    }

private:
    const DesktopSession& m_session;
};

QString focusedTitle(AxManager& manager)
{
    // No focused element and an element without a title both give an empty string, so a poll that
    // compares against a title simply goes on.
    const auto element = manager.focusedElement();
    return element ? element->title.value_or(QString()) : QString();
}

} // namespace

using AgentFocusReturn = AccessibilityDesktopTest;

TEST_F(AgentFocusReturn, AfterTheReplyTheApplicationIsActiveWithItsTextFieldFocused)
{
    startApplication();
    const qint32 pid = qint32(application->processIdentifier());
    ASSERT_TRUE(waitUntil([&] { return focusedTitle(*manager) == QStringLiteral("Message"); }));

    AgentSandbox sandbox;
    FakeReplyClock clock;
    SessionActivation activation(*session);
    AgentSessionManager::Dependencies dependencies = sandbox.dependencies(clock, frontmost.get(), &activation);
    dependencies.focusedElements = reader.get();
    AgentSessionManager agents(std::move(dependencies));
    agents.start();

    AgentInboxPayload payload;
    payload.agent = "claude-code";
    payload.requestId = "r1";
    payload.sessionId = "s1";
    payload.status = "completed";
    payload.message = "Done. Anything else?";
    payload.responseFile = sandbox.exchange() + "/r1-response.txt";
    agents.handleUpdate({payload, std::nullopt});
    // The displayed session goes by the request id "r1", not by the payload's sessionId "s1".
    ASSERT_EQ(agents.displayedSessionId(), "r1");

    // The reply screen takes the keyboard; meanwhile the application moves
    // its own focus elsewhere, as terminals and browsers do when left.
    session->clearActiveWindow();
    // With focus now on the password field, the final wait for Message cannot succeed just because
    // nothing moved.
    ASSERT_TRUE(application->command("focus password"));

    agents.setPendingMessage("Run the tests");
    agents.sendPendingMessage();
    EXPECT_EQ(readAll(payload.responseFile.value()), "Run the tests");
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto front = frontmost->frontmostApplication();
            return front && front->processIdentifier == pid && focusedTitle(*manager) == QStringLiteral("Message");
        },
        10000))
        << "focused: " << focusedTitle(*manager).toStdString();
}
