/*
 * Runs the real hook program as a child process against an AgentSessionManager living in the test,
 * inside a sandbox home. An agent's event goes to the hook's standard input, the request surfaces
 * in the manager, the test answers there, and the hook's standard output is what the agent would
 * read. The first suite compares that output for different agents and answers. The second kills
 * the hook while its request is shown, then checks that a following Stop event inherits nothing
 * from it. In both, the manager is started before the hook, and each wait ends on a change in the
 * manager or in the process.
 */
#include "AgentTestSupport.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace velm {
namespace {

using test::waitUntil;

// Compared with the hook's whole output as text, so the order of the members counts, and even a
// trailing newline would fail the test.
constexpr const char* kAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})";
constexpr const char* kDeny =
    R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":""},"hookEventName":"PermissionRequest"}})";

// The name is relative to the fixture folder and carries the agent's subfolder, as in
// "claude/stop.json". BRONTEL_FIXTURES has to be a string literal, because it is joined to the "/"
// at compile time.
QByteArray fixture(const QString& name)
{
    return test::readAll(QStringLiteral(BRONTEL_FIXTURES "/") + name);
}

// One row of the table: the agent is the hook's only argument, the fixture is its standard input,
// and the output is everything it may print.
struct RoundTrip {
    const char* name;
    const char* agent;
    const char* fixture;
    // Takes the manager rather than a text, because the question and cancel rows need other calls
    // than reply().
    std::function<void(AgentSessionManager&)> answer;
    QByteArray output;
};

// Goes the way of a typed answer: the text is first stored as the pending message, and the send
// then picks it up from the manager.
void reply(AgentSessionManager& manager, const QString& text)
{
    manager.setPendingMessage(text);
    manager.sendPendingMessage();
}

class BrontelRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BrontelRoundTrip, TheManagerAnswersTheRealHookProgram)
{
    const RoundTrip& c = GetParam();
    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    AgentSessionManager manager(sandbox.dependencies(clock));
    manager.start();

    QProcess brontel;
    // A default-constructed environment is empty, so the hook sees the sandbox's folders and
    // nothing of the developer's own variables. The sandbox's bin folder leads PATH, so a program
    // there wins over a system one of the same name.
    QProcessEnvironment environment;
    environment.insert("HOME", sandbox.home());
    environment.insert("XDG_RUNTIME_DIR", sandbox.runtime());
    environment.insert("XDG_DATA_HOME", sandbox.data());
    environment.insert("PATH", sandbox.bin() + ":/usr/bin:/bin");
    brontel.setProcessEnvironment(environment);
    brontel.setWorkingDirectory(sandbox.home());
    brontel.start(BRONTEL_BINARY, {c.agent});
    ASSERT_TRUE(brontel.waitForStarted());
    brontel.write(fixture(c.fixture));
    // The end of input tells the hook that the event is complete. QProcess only buffers the write,
    // and closes the channel once the buffered bytes have gone out.
    brontel.closeWriteChannel();

    // A displayed session shows that the event passed through the hook and reached the manager. If
    // it doesn't within 15 seconds, the hook's error output explains the failure.
    ASSERT_TRUE(waitUntil([&] { return !manager.displayedSessionId().isEmpty(); }, 15000))
        << brontel.readAllStandardError().toStdString();
    c.answer(manager);
    // The hook has to end by itself after the answer. Its exit status and code mean something only
    // once it has stopped.
    ASSERT_TRUE(waitUntil([&] { return brontel.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(brontel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brontel.exitCode(), 0);
    EXPECT_EQ(brontel.readAllStandardOutput().toStdString(), c.output.toStdString());
    // Answering or cancelling also takes the request out of the manager, so nothing is left
    // waiting for a hook that has ended.
    EXPECT_TRUE(manager.activeSessionIds().isEmpty());
}

// The same word or number can lead to different output, depending on the agent and its event: "2"
// allows for codex, while "3" denies for grok with a flat decision object. The full-width digit １
// counts as a plain 1. A cancel prints nothing, yet the hook still exits with 0. The names become
// parts of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrontelRoundTrip,
    ::testing::Values(
        RoundTrip{"ClaudeYes", "claude", "claude/permission-bash.json", [](auto& m) { reply(m, "Yes"); }, kAllow},
        RoundTrip{"ClaudeDeny", "claude", "claude/permission-bash.json", [](auto& m) { reply(m, "deny"); }, kDeny},
        RoundTrip{"ClaudeAlways", "claude", "claude/permission-bash.json", [](auto& m) { reply(m, "always allow"); },
                  kAllow},
        RoundTrip{"ClaudeBypass", "claude", "claude/permission-bash.json", [](auto& m) { reply(m, "yolo"); }, kAllow},
        RoundTrip{"ClaudeSuggestionNumber", "claude", "claude/permission-bash.json", [](auto& m) { reply(m, "1"); },
                  kAllow},
        RoundTrip{"CodexSecondChoiceBypasses", "codex", "codex/permission-bash.json", [](auto& m) { reply(m, "2"); },
                  kAllow},
        RoundTrip{"GrokThirdChoiceDenies", "grok", "grok/pre-tool-use.json", [](auto& m) { reply(m, "3"); },
                  R"({"decision":"deny"})"},
        RoundTrip{"CodexDefaultYes", "codex", "codex/permission-bash.json",
                  [](auto& m) { reply(m, QString::fromUtf8("１")); }, kAllow},
        RoundTrip{"GrokFreeTextKeepsCase", "grok", "grok/pre-tool-use.json",
                  [](auto& m) { reply(m, "Use the Docs folder"); },
                  R"({"decision":"deny","reason":"Use the Docs folder"})"},
        RoundTrip{"GrokJapaneseYes", "grok", "grok/permission.json",
                  [](auto& m) { reply(m, QString::fromUtf8("はい")); }, kAllow},
        RoundTrip{
            "ClaudeQuestion", "claude", "claude/question.json",
            [](auto& m) {
                // Answers are given by the position of the question, but the output lists them by
                // its text: index 0 becomes "Which database?":"SQLite" and index 1 becomes "Add
                // tests?":"No". No pending text is set before this send.
                m.setElicitationAnswers(0, {"SQLite"});
                m.setElicitationAnswers(1, {"No"});
                m.sendPendingMessage();
            },
            R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Add tests?":"No","Which database?":"SQLite"},"questions":[{"header":"DB","multiSelect":false,"options":[{"description":"A file","label":"SQLite"},{"label":"Postgres"}],"question":"Which database?"},{"options":[{"label":"Yes"},{"label":"No"}],"question":"Add tests?"}]}}})"},
        RoundTrip{"ClaudeFinishedTurn", "claude", "claude/stop.json", [](auto& m) { reply(m, "Thanks, now commit"); },
                  R"({"decision":"block","reason":"Thanks, now commit"})"},
        RoundTrip{"CancelReleasesTheHook", "codex", "codex/permission-bash.json", [](auto& m) { m.cancelAgentSend(); },
                  ""}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// The hook program started as an agent runs its hooks: the event on its
// standard input, which then closes.
void startHook(QProcess& hook, const test::AgentSandbox& sandbox, const QByteArray& event)
{
    QProcessEnvironment environment;
    environment.insert("HOME", sandbox.home());
    environment.insert("XDG_RUNTIME_DIR", sandbox.runtime());
    environment.insert("XDG_DATA_HOME", sandbox.data());
    environment.insert("PATH", sandbox.bin() + ":/usr/bin:/bin");
    hook.setProcessEnvironment(environment);
    hook.setWorkingDirectory(sandbox.home());
    hook.start(BRONTEL_BINARY, {QStringLiteral("claude")});
    // A fatal assertion needs a function returning void, so the process comes in by reference. It
    // leaves this helper only, and the calling test carries on.
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(event);
    hook.closeWriteChannel();
}

struct KilledHookCase {
    const char* name;
    int signal;          ///< how the agent ended its hook (at its timeout, or with its terminal)
    bool sameSession;    ///< the Stop comes from the killed request's own session
    bool minimized;      ///< the recorder is the Mini pill
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in place of the
// struct's raw bytes.
void PrintTo(const KilledHookCase& c, std::ostream* os)
{
    *os << c.name;
}

/// The request files left in the exchange folder, by name.
std::string requestFiles(const test::AgentSandbox& sandbox)
{
    // The System filter adds entries that are not regular files, such as pipes and sockets, so a
    // leftover of that kind is counted too. With no match the result is an empty string.
    const QStringList names =
        QDir(sandbox.exchange()).entryList({"*-message.txt", "*-response.txt"}, QDir::AllEntries | QDir::System);
    return names.join(u' ').toStdString();
}

class BrontelKilledHook : public ::testing::TestWithParam<KilledHookCase> {};

// A permission request is shown; the agent kills its hook; a Stop comes next.
// The panel goes with the killed request, the Stop is drawn from the Stop
// alone, and the answer the user gave the killed request reaches nobody.
TEST_P(BrontelKilledHook, TheNextRequestIsDrawnAndAnsweredAsItself)
{
    const KilledHookCase& c = GetParam();
    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    test::FakeCompanionHost host;
    host.minimized = c.minimized;
    AgentSessionManager::Dependencies dependencies = sandbox.dependencies(clock);
    dependencies.host = &host;
    dependencies.updateSoundDelayMs = 0;
    AgentSessionManager manager(std::move(dependencies));
    // Attached before the manager starts, so that no dismissal goes uncounted.
    QSignalSpy windowsDismissed(&manager, &AgentSessionManager::dismissAgentWindows);
    manager.start();

    QProcess permission;
    startHook(permission, sandbox, fixture("claude/permission-bash.json"));
    ASSERT_TRUE(waitUntil([&] { return manager.prompt().permission.has_value(); }, 15000))
        << permission.readAllStandardError().toStdString();
    ASSERT_EQ(manager.prompt().permission->details, "npm test --watch");
    // The user clicks Yes; the send runs on a later turn, after the hook is gone.
    manager.setPendingMessage(QStringLiteral("1"));
    // The number identifies the request that was on screen at the click. Zero stands for no
    // request shown, as the check after the kill confirms.
    const quint64 clickedRequest = manager.shownRequest();
    ASSERT_NE(clickedRequest, 0u);

    // Proves that the files exist before the kill; otherwise finding none afterwards would show
    // nothing.
    ASSERT_NE(requestFiles(sandbox), "");
    ::kill(pid_t(permission.processId()), c.signal);
    // Nobody has answered, so the session can only go because the manager notices the end of the
    // hook. After SIGKILL the hook itself had no chance to clean up.
    ASSERT_TRUE(waitUntil([&] { return manager.activeSessionIds().isEmpty(); }, 15000));
    // However the hook ended, its request's files went with it.
    EXPECT_EQ(requestFiles(sandbox), "") << "the killed request's files stayed";
    // The panel closes by one of two routes: through the host when minimized, through the signal
    // otherwise. Either way it must happen exactly once.
    EXPECT_EQ(c.minimized ? host.minimizedClosed : int(windowsDismissed.size()), 1) << "the panel stayed";
    EXPECT_FALSE(host.pendingSend);
    EXPECT_FALSE(manager.prompt().permission.has_value()) << "the killed request is still drawn";
    EXPECT_EQ(manager.prompt().pendingMessage, QString());
    EXPECT_EQ(manager.shownRequest(), 0u);

    // The replacement works on the raw bytes, so it relies on the fixture naming its session
    // c0ffee-1.
    QByteArray stopEvent = fixture("claude/stop.json");
    if (!c.sameSession)
        stopEvent.replace("c0ffee-1", "5eed-2");
    QProcess stop;
    startHook(stop, sandbox, stopEvent);
    ASSERT_TRUE(waitUntil([&] { return !manager.displayedSessionId().isEmpty(); }, 15000))
        << stop.readAllStandardError().toStdString();
    // The suffix tells the Stop from the killed request even when both belong to the same session.
    EXPECT_TRUE(manager.displayedSessionId().endsWith("-stop"));
    EXPECT_TRUE(host.pendingSend);
    EXPECT_EQ(manager.agentStatus(), AgentStatus::completed);
    EXPECT_EQ(manager.summaryText(), QStringLiteral("Done: the tests pass."));
    EXPECT_FALSE(manager.prompt().permission.has_value()) << "the Stop is drawn as the killed request";
    EXPECT_FALSE(manager.prompt().permissionBatch.has_value());
    EXPECT_EQ(manager.prompt().pendingMessage, QString()) << "the killed request's choice carried over";

    // The click on the killed request's Yes arrives now: it answers nothing.
    manager.sendPendingMessage(clickedRequest);
    // The old number no longer matches the shown request, so the Stop stays queued and its hook
    // keeps waiting.
    EXPECT_EQ(manager.activeSessionIds().size(), 1);
    EXPECT_EQ(stop.state(), QProcess::Running);

    manager.setPendingMessage(QStringLiteral("Thanks, now commit"));
    // The same call with the current number does go through and releases the hook.
    manager.sendPendingMessage(manager.shownRequest());
    ASSERT_TRUE(waitUntil([&] { return stop.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(stop.exitCode(), 0);
    EXPECT_EQ(stop.readAllStandardOutput().toStdString(), R"({"decision":"block","reason":"Thanks, now commit"})");
    EXPECT_TRUE(manager.activeSessionIds().isEmpty());
}

// Each signal is tried twice: once with the same session in the full panel, once with another
// session in the Mini pill.
INSTANTIATE_TEST_SUITE_P(
    Ends, BrontelKilledHook,
    ::testing::Values(KilledHookCase{"TermThenStopOfTheSameSession", SIGTERM, true, false},
                      KilledHookCase{"KillThenStopOfTheSameSession", SIGKILL, true, false},
                      KilledHookCase{"TermThenStopOfAnotherSessionInMini", SIGTERM, false, true},
                      KilledHookCase{"KillThenStopOfAnotherSessionInMini", SIGKILL, false, true}),
    [](const ::testing::TestParamInfo<KilledHookCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velm
