#include "AgentTestSupport.h"

#include "support/EventLoop.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

namespace velm {
namespace {

using test::waitUntil;

constexpr const char* kAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})";
constexpr const char* kDeny =
    R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":""},"hookEventName":"PermissionRequest"}})";

QByteArray fixture(const QString& name)
{
    return test::readAll(QStringLiteral(BRONTEL_FIXTURES "/") + name);
}

struct RoundTrip {
    const char* name;
    const char* agent;
    const char* fixture;
    std::function<void(AgentSessionManager&)> answer;
    QByteArray output;
};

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
    brontel.closeWriteChannel();

    ASSERT_TRUE(waitUntil([&] { return !manager.displayedSessionId().isEmpty(); }, 15000))
        << brontel.readAllStandardError().toStdString();
    c.answer(manager);
    ASSERT_TRUE(waitUntil([&] { return brontel.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(brontel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brontel.exitCode(), 0);
    EXPECT_EQ(brontel.readAllStandardOutput().toStdString(), c.output.toStdString());
    EXPECT_TRUE(manager.activeSessionIds().isEmpty());
}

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

} // namespace
} // namespace velm
