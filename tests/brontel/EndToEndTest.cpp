/*
 * Runs Brontel as a separate process inside a throwaway Sandbox, hands it one hook event and
 * checks what the agent would see: exit status, standard output and error output. The tests also
 * look at what Brontel leaves for the application, namely JSON payloads in the inbox, files in the
 * exchange folder and wake links logged by a fake xdg-open. In the relay tests the test itself
 * plays the application: it waits for the update payload, writes an answer to the response file
 * that the payload names, and then collects the hook's output. The signal tests end the hook
 * during that wait, so they must first know that its handler is installed.
 */
#include "BrontelTestSupport.h"

#include "brontel/Markers.h"
#include "brontel/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace brontel::test {
namespace {

// The hook's whole output is compared with this text, so key order and spacing count: "decision"
// stands before "hookEventName" because the keys are sorted. Permission requests, approved plans
// and answered questions all expect these same bytes.
constexpr const char* kAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})";

// A git repository standing in for the agent's project, on a named branch.
fs::path makeRepository(const Sandbox& sandbox) {
    // The folder name matters: the relay tests expect "demo-repo" as the project in the payload.
    const fs::path repo = sandbox.root.path() / "demo-repo";
    // The subfolder lets a test place the agent below the repository's root, where the project
    // must still be named after the root and not "sub".
    fs::create_directories(repo / "sub");
    // No commit is made, so the branch has to be found in a repository whose HEAD names a branch
    // that has no commit yet.
    const std::string command = "git init -q -b feature/voice '" + repo.string() + "' >/dev/null 2>&1";
    // An ASSERT cannot stand here, since it returns without a value and this function returns a
    // path; a failed git call is recorded and the test goes on.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return repo;
}

// Points a fixture at a real folder by replacing the first occurrence of the placeholder path. An
// event that does not contain the placeholder comes back unchanged.
std::string withCwd(std::string event, const fs::path& cwd) {
    const std::string placeholder = "/srv/projects/demo";
    const auto at = event.find(placeholder);
    if (at != std::string::npos) event.replace(at, placeholder.size(), cwd.string());
    return event;
}

TEST(BrontelProjectInfo, NameAndBranchOfTheWorkingFolder) {
    Sandbox sandbox;
    const fs::path repo = makeRepository(sandbox);
    const fs::path detached = sandbox.root.path() / "detached-repo";
    // A detached HEAD needs a commit to point at, hence the empty commit. The identity is given on
    // the command line so that it works on a machine where git has no user configured.
    const std::string detach = "git init -q -b main '" + detached.string() + "' && cd '" + detached.string() +
                               "' && git -c user.name=t -c user.email=t@t commit -q --allow-empty -m x"
                               " && git checkout -q --detach >/dev/null 2>&1";
    ASSERT_EQ(std::system(detach.c_str()), 0);
    const fs::path plain = sandbox.root.path() / "plain-folder";
    fs::create_directories(plain);

    struct Case {
        std::string cwd;
        std::string project;
        std::string branch;
    };
    // A folder inside a repository, or one written with a trailing slash, yields the repository's
    // name. A detached HEAD gives the project without a branch. Outside a repository the last path
    // component is the project, even when the folder does not exist: ".../missing/leaf" gives
    // "leaf".
    for (const Case& c : {Case {(repo / "sub").string(), "demo-repo", "feature/voice"},
                          Case {repo.string() + "/", "demo-repo", "feature/voice"},
                          Case {detached.string(), "detached-repo", ""},
                          Case {plain.string(), "plain-folder", ""},
                          Case {(sandbox.root.path() / "missing" / "leaf").string(), "leaf", ""},
                          Case {"", "", ""}}) {
        EXPECT_EQ(getProjectInfo(c.cwd), std::make_pair(c.project, c.branch)) << c.cwd;
    }
}

TEST(BrontelBinary, WrongArgumentPrintsUsage) {
    // No argument, an unknown name and a known name with a letter added are all refused; "claudex"
    // shows that matching the beginning of an agent's name is not enough.
    for (const std::vector<std::string>& args : {std::vector<std::string> {}, {"gemini"}, {"claudex"}}) {
        Sandbox sandbox;
        BrontelProcess brontel(sandbox, args, "{}");
        EXPECT_EQ(brontel.wait(), 64);
        EXPECT_EQ(brontel.errors(), "usage: Brontel <claude|codex|grok>\n");
        EXPECT_EQ(brontel.output(), "");
        // Arguments are judged before any logging starts, so a refused call leaves no log behind.
        EXPECT_FALSE(fs::exists(sandbox.agentFolder() / "debug.log"));
    }
}

TEST(BrontelBinary, MalformedEventExitsWithOne) {
    // The agent's name is accepted in any of these spellings, and a second argument does no harm:
    // each run gets as far as decoding the event.
    for (const char* agent : {"claude", "Codex", "GROK"}) {
        Sandbox sandbox;
        // The JSON ends right after a colon, so decoding has to fail. The reason goes to
        // debug.log, while standard output, which the agent reads as an answer, stays empty.
        BrontelProcess brontel(sandbox, {agent, "extra"}, "{\"session_id\": ");
        EXPECT_EQ(brontel.wait(), 1) << agent;
        EXPECT_EQ(brontel.output(), "");
        EXPECT_NE(readText(sandbox.agentFolder() / "debug.log").find("Failed to decode JSON"), std::string::npos);
    }
}

// One event that the hook settles without waiting for an answer. The flag dismisses tells whether
// it posts a single dismiss payload or leaves the inbox untouched.
struct SilentCase {
    std::string agent;
    std::string fixture;
    std::string output;
    bool dismisses;
};

TEST(BrontelBinary, EventsAnsweredWithoutTheApplication) {
    // A new prompt, or the end of a session, makes an earlier request pointless, so those events
    // withdraw it. An already answered question is simply allowed, and the remaining events,
    // unknown ones included, pass without a word.
    const std::vector<SilentCase> cases = {
        {"claude", "claude/notification.json", "", false},
        {"claude", "claude/prompt-submit.json", "", true},
        {"claude", "claude/question-answered.json", kAllow, false},
        {"claude", "claude/unknown.json", "", false},
        {"codex", "codex/session-start.json", "", false},
        {"codex", "codex/prompt-submit.json", "", true},
        {"codex", "codex/unknown.json", "", false},
        {"codex", "codex/pre-tool-use.json", "", false},
        {"grok", "grok/session-end.json", "", true},
        {"grok", "grok/unknown.json", "", false},
        {"grok", "grok/post-tool-use.json", "", false},
    };
    for (const SilentCase& c : cases) {
        Sandbox sandbox;
        BrontelProcess brontel(sandbox, {c.agent}, fixture(c.fixture));
        EXPECT_EQ(brontel.wait(), 0) << c.fixture;
        EXPECT_EQ(brontel.output(), c.output) << c.fixture;
        const auto payloads = sandbox.payloads();
        // This has to be an ASSERT: payloads[0] is read below and would be out of range if the
        // dismiss payload were absent.
        ASSERT_EQ(payloads.size(), c.dismisses ? 1u : 0u) << c.fixture;
        if (c.dismisses) {
            EXPECT_EQ(payloads[0].at("kind"), "dismiss");
            // A dismiss payload wakes the application just as a request does. Without
            // VELMORANDINE_SCHEME in the environment the link uses the default scheme.
            EXPECT_EQ(sandbox.wakeLinks(1), std::vector<std::string> {"velmorandine://agent-wake"});
        }
    }
}

TEST(BrontelBinary, TheWakeLinkNeverHoldsTheHookUntilTheApplicationEnds) {
    // Without a launcher service xdg-open runs the application in the foreground.
    Sandbox sandbox;
    // The fake xdg-open logs its link and then turns into a 30-second sleep through exec, so the
    // launched process long outlives the hook's work.
    writeText(sandbox.bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + sandbox.wakeLog.string() +
                                            "'\nexec sleep 30\n");
    const auto started = std::chrono::steady_clock::now();
    BrontelProcess brontel(sandbox, {"codex"}, fixture("codex/prompt-submit.json"));
    EXPECT_EQ(brontel.wait(10000), 0);
    // Five seconds lies well between a normal run and the 30 seconds of the sleep, so a hook that
    // waited for the launcher to end would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(sandbox.wakeLinks(1), std::vector<std::string> {"velmorandine://agent-wake"});
}

TEST(BrontelBinary, BypassAndDisabledMarkersAnswerAtOnce) {
    struct Case {
        std::string agent;
        std::string fixture;
        std::string session;
        std::string output;
    };
    // The session must be the one inside the fixture, because markers are looked up by session id;
    // another id would leave the marker unnoticed and the hook waiting for an answer. The
    // pre-tool-use event expects a different form of allow from the permission events.
    for (const Case& c : {Case {"claude", "claude/permission-bash.json", "c0ffee-1", kAllow},
                          Case {"codex", "codex/permission-bash.json", "019a-codex", kAllow},
                          Case {"grok", "grok/permission.json", "grok-s1", kAllow},
                          Case {"grok", "grok/pre-tool-use.json", "grok-s1", R"({"decision":"allow"})"}}) {
        Sandbox bypass;
        // The bypass marker makes the hook allow the request by itself, so no payload reaches the
        // inbox.
        Markers(bypass.paths().agentFolder).createBypass(c.session);
        BrontelProcess allowed(bypass, {c.agent}, fixture(c.fixture));
        EXPECT_EQ(allowed.wait(), 0);
        EXPECT_EQ(allowed.output(), c.output) << c.fixture;
        EXPECT_TRUE(bypass.payloads().empty());

        // A fresh sandbox keeps the bypass marker from above out of this half; with both markers
        // present the result would depend on which is checked first.
        Sandbox disabled;
        // The session id ends this marker's name, as in "disabled-c0ffee-1", whereas the bypass
        // marker begins with it. A disabled session gets neither a decision nor a relay, so the
        // agent goes on as if there were no hook.
        writeText(disabled.paths().agentFolder / ("disabled-" + c.session), "");
        BrontelProcess silent(disabled, {c.agent}, fixture(c.fixture));
        EXPECT_EQ(silent.wait(), 0);
        EXPECT_EQ(silent.output(), "") << c.fixture;
        EXPECT_TRUE(disabled.payloads().empty());
    }
}

TEST(BrontelBinary, RememberedRuleAllowsAndTheLogStaysRedacted) {
    Sandbox sandbox;
    // Rules are kept per session and tool, one command to a line. The fixture's command is "npm
    // test --watch", so the rule "npm test" covers a command that goes on after the remembered
    // words.
    writeText(sandbox.paths().agentFolder / "c0ffee-1-autoaccept-Bash", "npm test\n");
    BrontelProcess brontel(sandbox, {"claude"}, fixture("claude/permission-bash.json"));
    EXPECT_EQ(brontel.wait(), 0);
    EXPECT_EQ(brontel.output(), kAllow);
    const fs::path log = sandbox.agentFolder() / "debug.log";
    const std::string text = readText(log);
    EXPECT_NE(text.find("Auto-accept matched for Bash target="), std::string::npos);
    // The log may say that a rule matched, but not the command itself: "--watch" occurs in the
    // event and not in the rule, so finding it would mean that the command had been logged.
    EXPECT_EQ(text.find("--watch"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner may read and write,
    // nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BrontelBinary, RefusesAnExchangeFolderThatIsASymbolicLink) {
    Sandbox sandbox;
    const fs::path planted = sandbox.root.path() / "planted";
    fs::create_directories(planted);
    // This is the marker that would allow the request if the hook followed the link, so an allow
    // on standard output would reveal that it did.
    writeText(planted / "c0ffee-1-bypass-perms", "");
    // The link has to be made while nothing exists at this path; creating a symbolic link over an
    // existing folder throws.
    fs::create_directory_symlink(planted, sandbox.agentFolder());
    BrontelProcess brontel(sandbox, {"claude"}, fixture("claude/permission-bash.json"));
    EXPECT_EQ(brontel.wait(), 0);
    EXPECT_EQ(brontel.output(), "");  // the planted marker is not honoured and nothing is relayed
    EXPECT_TRUE(sandbox.payloads().empty());
    // The refusal is reported on the error output, because the log belongs in the very folder that
    // is refused; the next check confirms that no log was written through the link.
    EXPECT_NE(brontel.errors().find("it is a symbolic link"), std::string::npos);
    EXPECT_FALSE(fs::exists(planted / "debug.log"));
}

TEST(BrontelBinary, AnInboxThatIsASymbolicLinkEndsWithAnErrorAndNoDecision) {
    Sandbox sandbox;
    const fs::path elsewhere = sandbox.root.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // The link's parent must exist before the link can be created, and the inbox itself must not.
    fs::create_directories(sandbox.inbox().parent_path());
    fs::create_directory_symlink(elsewhere, sandbox.inbox());
    BrontelProcess brontel(sandbox, {"claude"}, fixture("claude/permission-bash.json"));
    // A failed inbox ends with status 1, unlike the refused exchange folder, which ends with 0:
    // here a request was under way and could not be delivered.
    EXPECT_EQ(brontel.wait(), 1);
    EXPECT_EQ(brontel.output(), "");  // the agent asks in its own terminal
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// One full round trip: the event goes in, agentText, status and summary are expected in the
// payload, answer is what the application writes to the response file, and output is what the hook
// then prints for the agent.
struct RelayCase {
    std::string name;
    std::string agent;
    std::string fixture;
    std::string answer;
    // The name in the payload can differ from the command-line argument: "claude" is posted as
    // "claude-code".
    std::string agentText;
    std::string status;
    std::string summary;
    std::string output;
    std::string messageStart;  // the message file's text begins with this
};

// GoogleTest finds this through the argument's namespace and uses it to show the parameter;
// without it a failure would print the struct's raw bytes.
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }

class BrontelBinaryRelay : public ::testing::TestWithParam<RelayCase> {};

TEST_P(BrontelBinaryRelay, TestApplicationAnswersWhileBrontelPolls) {
    const RelayCase& c = GetParam();
    Sandbox sandbox;
    const fs::path repo = makeRepository(sandbox);
    // The hook runs as if the agent were in the subfolder: cwd must be passed on exactly, while
    // project and branch come from the repository above it.
    BrontelProcess brontel(sandbox, {c.agent}, withCwd(fixture(c.fixture), repo / "sub"));

    // The payload names both files, so nothing below can run without it. If none arrives, the
    // hook's own error output is shown as the reason.
    const auto payload = waitForUpdatePayload(sandbox);
    ASSERT_TRUE(payload.has_value()) << brontel.errors();
    EXPECT_EQ(payload->at("agent"), c.agentText);
    EXPECT_EQ(payload->at("status"), c.status);
    EXPECT_EQ(payload->at("summary"), c.summary);
    EXPECT_EQ(payload->at("project"), "demo-repo");
    EXPECT_EQ(payload->at("branch"), "feature/voice");
    EXPECT_EQ(payload->at("cwd"), (repo / "sub").string());
    // The payload carries the process id of the waiting hook itself, not that of a helper process
    // or of the test.
    EXPECT_EQ(payload->at("hookPid"), brontel.pid());
    const fs::path messageFile = payload->at("messageFile").get<std::string>();
    const fs::path responseFile = payload->at("responseFile").get<std::string>();
    EXPECT_EQ(messageFile.parent_path(), sandbox.agentFolder());
    EXPECT_EQ(responseFile.parent_path(), sandbox.agentFolder());
    // Searching backwards from position 0 can match at the very start alone, so this is a "begins
    // with" test. The whole message is printed when it fails.
    EXPECT_EQ(readText(messageFile).rfind(c.messageStart, 0), 0u) << readText(messageFile);

    // The wake link precedes the wait; answer once brontel is polling.
    for (int i = 0; i < 500 && sandbox.wakeLinks().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Still running here means that the output below stems from the answer and was not decided by
    // the hook beforehand.
    EXPECT_TRUE(brontel.running());
    writeResponse(responseFile, c.answer);
    EXPECT_EQ(brontel.wait(), 0);
    EXPECT_EQ(sandbox.wakeLinks(1), std::vector<std::string> {"velmorandine://agent-wake"});
    EXPECT_EQ(brontel.output(), c.output);
    // A stop request uses the fixed key "stop", giving a request id such as "<session>-stop", and
    // its files remain after the answer. Other ids end in a process id, and both their files are
    // removed.
    const bool keyed = payload->at("requestId").get<std::string>().ends_with("-stop");
    EXPECT_EQ(fs::exists(messageFile), keyed);
    EXPECT_EQ(fs::exists(responseFile), keyed);
}

// The answers cover each way a reply is turned into output. "allow" with a line end still counts
// as allow, and "always" prints the same decision. Answers to questions are matched by position
// and returned under the question's text, so [["SQLite"],["No"]] fills "Which database?" and "Add
// tests?". Free text on a pre-tool-use event becomes a denial with that text as its reason, and on
// a stop event a block that hands the agent its next instruction. The case names become part of
// the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Agents, BrontelBinaryRelay,
    ::testing::Values(
        RelayCase {"ClaudePermission", "claude", "claude/permission-bash.json", "allow\n", "claude-code", "permission",
                   "Run command?", kAllow, R"({"details":"npm test --watch","suggestions":[)"},
        RelayCase {"ClaudeQuestion", "claude", "claude/question.json", R"({"answers":[["SQLite"],["No"]]})",
                   "claude-code", "question", "Which database?",
                   R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Add tests?":"No","Which database?":"SQLite"},"questions":[{"header":"DB","multiSelect":false,"options":[{"description":"A file","label":"SQLite"},{"label":"Postgres"}],"question":"Which database?"},{"options":[{"label":"Yes"},{"label":"No"}],"question":"Add tests?"}]}}})",
                   R"({"questions":[)"},
        RelayCase {"ClaudePlan", "claude", "claude/plan.json", R"({"answers":[["Approve"]]})", "claude-code", "question",
                   "Review implementation plan", kAllow, R"({"questions":[{"header":"Plan")"},
        RelayCase {"ClaudeStop", "claude", "claude/stop.json", "Thanks, now commit", "claude-code", "completed",
                   "Task complete", R"({"decision":"block","reason":"Thanks, now commit"})", "Done: the tests pass."},
        RelayCase {"CodexPermissionAlways", "codex", "codex/permission-bash.json", "always", "codex", "permission",
                   "Run command?", kAllow, R"({"details":"cargo build --release",)"},
        RelayCase {"CodexStopReleased", "codex", "codex/stop.json", "", "codex", "completed", "Task complete", "",
                   "Build fixed."},
        RelayCase {"GrokPermissionDeny", "grok", "grok/permission.json", "deny", "grok", "permission", "Run command?",
                   R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":""},"hookEventName":"PermissionRequest"}})",
                   R"({"details":"make check",)"},
        RelayCase {"GrokPreToolUseFreeText", "grok", "grok/pre-tool-use.json", "Use the Docs folder", "grok", "permission",
                   "Write the notes", R"({"decision":"deny","reason":"Use the Docs folder"})",
                   R"({"details":"\/)"},
        RelayCase {"GrokStop", "grok", "grok/stop.json", "Next task", "grok", "completed", "Task complete",
                   R"({"decision":"block","reason":"Next task"})", "All checks pass."}),
    [](const ::testing::TestParamInfo<RelayCase>& info) { return info.param.name; });

TEST(BrontelBinary, NoWakeLinkWhileTheApplicationListens) {
    Sandbox sandbox;
    const fs::path socketPath = sandbox.runtime / "velmorandine.sock";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and at most size minus one bytes are copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening must begin before the hook starts, because a socket that is merely bound does not
    // count as a running application. No accept is needed: the kernel completes the connection
    // through the backlog.
    ASSERT_EQ(::listen(server, 8), 0);

    BrontelProcess brontel(sandbox, {"codex"}, fixture("codex/prompt-submit.json"));
    EXPECT_EQ(brontel.wait(), 0);
    ::close(server);
    // A listening application changes nothing but the wake link; the payload is posted all the
    // same.
    EXPECT_EQ(sandbox.payloads().size(), 1u);
    EXPECT_TRUE(sandbox.wakeLinks().empty());
}

TEST(BrontelBinary, InterruptWhileWaitingDismissesAndExitsQuietly) {
    Sandbox sandbox;
    // The environment's scheme replaces the default in each wake link, the one for the request as
    // well as the one for the dismissal.
    BrontelProcess brontel(sandbox, {"grok"}, fixture("grok/permission.json"),
                           {{"VELMORANDINE_SCHEME", "velmorandine-debug"}});
    ASSERT_TRUE(waitForUpdatePayload(sandbox).has_value());
    // The handler is installed right after the payload is posted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(brontel.pid(), SIGINT);
    EXPECT_EQ(brontel.wait(), 0);
    EXPECT_EQ(brontel.output(), "");
    const auto payloads = sandbox.payloads();
    // The first payload is the request, the second withdraws it. Each is followed by a wake link
    // of its own, which is why two are expected below.
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(json::compact(payloads[1]), R"({"kind":"dismiss","sessionId":"grok-s1"})");
    EXPECT_EQ(sandbox.wakeLinks(2),
              (std::vector<std::string> {"velmorandine-debug://agent-wake", "velmorandine-debug://agent-wake"}));
    EXPECT_NE(readText(sandbox.agentFolder() / "debug.log").find("SIGINT received"), std::string::npos);
}

// True once the process catches `signal` (its handler is installed), as the
// kernel reports it; false when that did not happen within 10 s.
bool waitUntilCaught(pid_t pid, int signal) {
    // The steady clock keeps the limit at 10 seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string status = readText("/proc/" + std::to_string(pid) + "/status");
        const auto at = status.find("SigCgt:");
        if (at != std::string::npos) {
            // The field is a hexadecimal mask after a tab. Adding 7 skips "SigCgt:", and strtoull
            // passes over the tab and stops at the line end.
            const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
            // Signal n is bit n - 1: SIGTERM is 15, so bit 14 is tested, which is 0x4000 in the
            // mask.
            if ((mask >> (signal - 1)) & 1u) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The request's files in the exchange folder.
std::vector<std::string> requestFiles(const Sandbox& sandbox) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sandbox.agentFolder())) {
        const std::string name = entry.path().filename().string();
        // The folder also holds debug.log, which outlives the request, so only message and
        // response files are counted.
        if (name.find("-message.txt") != std::string::npos || name.find("-response.txt") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// One way of ending a waiting hook, with the exit status and the payload that must follow from it.
struct EndingCase {
    const char* name;
    int signal;
    int status;       // the exit status the agent sees
    bool dismissed;   // a dismiss payload withdraws the session
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class BrontelEndedWhileWaiting : public ::testing::TestWithParam<EndingCase> {};

// However the agent ends a waiting hook, the hook takes its request's files
// with it; an interrupt withdraws the session and ends quietly, the others
// end the hook as the signal does.
TEST_P(BrontelEndedWhileWaiting, LeavesTheExchangeFolderClean) {
    const EndingCase& c = GetParam();
    Sandbox sandbox;
    BrontelProcess brontel(sandbox, {"grok"}, fixture("grok/permission.json"));
    const auto payload = waitForUpdatePayload(sandbox);
    ASSERT_TRUE(payload.has_value());
    // The message file must be there before the signal; otherwise finding none afterwards would
    // prove nothing about the cleanup.
    ASSERT_TRUE(fs::exists(payload->at("messageFile").get<std::string>()));
    // A signal that came before the handler was installed would kill the process by default and
    // leave the files behind, so the test asks the kernel instead of relying on a fixed pause.
    ASSERT_TRUE(waitUntilCaught(brontel.pid(), c.signal));
    ::kill(brontel.pid(), c.signal);
    EXPECT_EQ(brontel.wait(), c.status);
    EXPECT_EQ(brontel.output(), "");
    EXPECT_EQ(requestFiles(sandbox), std::vector<std::string> {});
    const auto payloads = sandbox.payloads();
    // The request's own payload is still in the inbox in each case; an interrupt adds the
    // dismissal as a second one.
    ASSERT_EQ(payloads.size(), c.dismissed ? 2u : 1u);
    if (c.dismissed) {
        EXPECT_EQ(payloads[1].at("kind"), "dismiss");
    }
}

// An interrupt ends with 0, while the others give 128 plus the signal's number: 143 for SIGTERM
// and 129 for SIGHUP.
INSTANTIATE_TEST_SUITE_P(Signals, BrontelEndedWhileWaiting,
                         ::testing::Values(EndingCase {"Interrupt", SIGINT, 0, true},
                                           EndingCase {"Terminate", SIGTERM, 128 + SIGTERM, false},
                                           EndingCase {"HangUp", SIGHUP, 128 + SIGHUP, false}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST(BrontelBinary, GrokStopFromTheEnvironmentAlone) {
    Sandbox sandbox;
    // A session's files lie two levels below "sessions": a group folder, here "2025", and then the
    // session id. The hook knows just the id and has to find the group itself.
    writeText(sandbox.home / ".grok" / "sessions" / "2025" / "env-session" / "chat_history.jsonl",
              "{\"type\":\"assistant\",\"content\":\"Read from the session\"}\n");
    // The event's name, the session and the workspace are supplied through environment variables,
    // which must be enough to build a complete stop request.
    BrontelProcess brontel(sandbox, {"grok"}, "",
                           {{"GROK_HOOK_EVENT", "Stop"}, {"GROK_SESSION_ID", "env-session"}, {"GROK_WORKSPACE_ROOT", "/w/x"}});
    const auto payload = waitForUpdatePayload(sandbox);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->at("sessionId"), "env-session");
    EXPECT_EQ(payload->at("requestId"), "env-session-stop");
    // The message is the last assistant text of the session's chat history, read from disk since
    // the environment does not carry it.
    EXPECT_EQ(readText(payload->at("messageFile").get<std::string>()), "Read from the session");
    // The hook waits until a response file appears, so one must be written even though no text is
    // to be passed on.
    writeResponse(payload->at("responseFile").get<std::string>(), "");
    EXPECT_EQ(brontel.wait(), 0);
    EXPECT_EQ(brontel.output(), "");
}

}  // namespace
}  // namespace brontel::test
