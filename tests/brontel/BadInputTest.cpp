// Hostile or broken input from the agent: paths that are not regular files,
// names too long for the file system, a relative project folder and a
// planted inbox link. Each fixture in fixtures/bad-input once misled brontel.
#include "BrontelTestSupport.h"

#include "brontel/ClaudePermissions.h"
#include "brontel/Files.h"
#include "brontel/HookContext.h"
#include "brontel/Markers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace brontel::test {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(BrontelBadInput, ReadsAcceptOnlyRegularFilesAndStayBounded) {
    TempFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeText(folder.path() / "small", "one\ntwo\nthree");
    // No reader may block on a FIFO without a writer or run on in a device.
    for (const fs::path& path : {fs::path("/dev/zero"), fifo, folder.path()}) {
        EXPECT_FALSE(files::readFile(path).has_value()) << path;
        EXPECT_FALSE(files::readUtf8(path).has_value()) << path;
        EXPECT_FALSE(files::readTail(path, 1024).has_value()) << path;
    }
    EXPECT_EQ(files::readFile(folder.path() / "small"), "one\ntwo\nthree");
    EXPECT_FALSE(files::readFile(folder.path() / "small", 12).has_value());  // larger than the bound
    EXPECT_EQ(files::readFile(folder.path() / "small", 13), "one\ntwo\nthree");
    EXPECT_EQ(files::readTail(folder.path() / "small", 9), "three");
}

TEST(BrontelBadInput, TranscriptThatIsNotARegularFileEndsTheHookAtOnce) {
    struct Case {
        std::string agent;
        std::string fixture;
        bool fifo;
    };
    for (const Case& c : {Case {"claude", "bad-input/claude-transcript-devzero.json", false},
                          Case {"grok", "bad-input/grok-transcript-devzero.json", false},
                          Case {"claude", "bad-input/claude-transcript-devzero.json", true},
                          Case {"grok", "bad-input/grok-transcript-devzero.json", true}}) {
        Sandbox sandbox;
        std::string input = fixture(c.fixture);
        if (c.fifo) {
            const fs::path fifo = sandbox.root.path() / "transcript.fifo";
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            input = replaced(input, "/dev/zero", fifo.string());
        }
        const auto start = std::chrono::steady_clock::now();
        BrontelProcess brontel(sandbox, {c.agent}, input);
        EXPECT_EQ(brontel.wait(10000), 0) << c.fixture << (c.fifo ? " (FIFO)" : "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(brontel.output(), "");
        EXPECT_TRUE(sandbox.payloads().empty());  // no final message: nothing to relay
    }
}

TEST(BrontelBadInput, OverlongSessionIdGetsABoundedFileName) {
    Sandbox sandbox;
    const std::string input = fixture("bad-input/claude-long-session-id-stop.json");
    const std::string sessionId(250, 's');
    ASSERT_NE(input.find(sessionId), std::string::npos);
    BrontelProcess brontel(sandbox, {"claude"}, input);

    const auto payload = waitForUpdatePayload(sandbox);
    ASSERT_TRUE(payload.has_value()) << brontel.errors();
    EXPECT_EQ(payload->at("sessionId"), sessionId);
    EXPECT_EQ(payload->at("requestId"), md5Hex(sessionId) + "-stop");
    const fs::path messageFile = payload->at("messageFile").get<std::string>();
    EXPECT_EQ(readText(messageFile), "done");
    writeResponse(payload->at("responseFile").get<std::string>(), "Next");
    EXPECT_EQ(brontel.wait(), 0);
    EXPECT_EQ(brontel.output(), R"({"decision":"block","reason":"Next"})");

    // The session's markers use the same bounded name, so they can be written and found.
    const Markers markers(sandbox.paths().agentFolder);
    EXPECT_TRUE(markers.createBypass(sessionId));
    EXPECT_TRUE(markers.hasBypass(sessionId));
    EXPECT_EQ(markers.autoAcceptRulesFile(sessionId, std::string(300, 't'))->filename(),
              md5Hex(sessionId) + "-autoaccept-" + md5Hex(std::string(300, 't')));
    EXPECT_EQ(boundedNamePart(std::string(kMaxNamePartBytes, 'a')), std::string(kMaxNamePartBytes, 'a'));
}

TEST(BrontelBadInput, AlwaysNeverWritesOutsideTheEventsProjectFolder) {
    Sandbox sandbox;
    // brontel runs in <root>/w/a/b, where "../../x" would be <root>/w/x.
    const fs::path working = sandbox.root.path() / "w" / "a" / "b";
    fs::create_directories(working);
    BrontelProcess brontel(sandbox, {"claude"}, fixture("bad-input/claude-always-relative-cwd.json"), {}, working);
    const auto payload = waitForUpdatePayload(sandbox);
    ASSERT_TRUE(payload.has_value()) << brontel.errors();
    writeResponse(payload->at("responseFile").get<std::string>(), "always");
    EXPECT_EQ(brontel.wait(), 0);
    EXPECT_NE(brontel.output().find(R"("behavior":"allow")"), std::string::npos);
    EXPECT_FALSE(fs::exists(sandbox.root.path() / "w" / "x"));
    EXPECT_FALSE(fs::exists(working / ".claude"));
    EXPECT_NE(readText(sandbox.agentFolder() / "debug.log").find("not persisting rules"), std::string::npos);
}

TEST(BrontelBadInput, AlwaysRulesGoOnlyIntoAnExistingFolderOfThisUser) {
    InProcessRun run;
    const fs::path root = run.sandbox.root.path();
    const fs::path project = root / "project";
    fs::create_directories(project);
    const fs::path foreign = root / "foreign";
    fs::create_directories(foreign);
    // Another user's folder can be made only as root, which CI is.
    const bool canChown = ::chown(foreign.c_str(), 65534, 65534) == 0;

    std::vector<std::pair<std::string, fs::path>> refused = {{(root / "missing" / "p").string(), root / "missing"}};
    if (canChown) refused.emplace_back(foreign.string(), foreign / ".claude");
    for (const auto& [cwd, mustNotExist] : refused) {
        Claude::persistAllowRules(cwd, {"Bash(npm test)"});
        EXPECT_FALSE(fs::exists(mustNotExist)) << cwd;
        EXPECT_TRUE(run.logged("not persisting rules: cwd is not an existing project folder of this user: " + cwd));
    }

    Claude::persistAllowRules(project.string(), {"Bash(npm test)"});
    EXPECT_EQ(json::parse(readText(project / ".claude" / "settings.local.json"))->at("permissions").at("allow"),
              json::Json::array({"Bash(npm test)"}));
}

TEST(BrontelBadInput, InboxBehindASymbolicLinkIsNotFollowed) {
    // Whichever of the application's data folders is the link, nothing lands where it points.
    for (const std::string level : {"inbox", "agent", "velmorandine"}) {
        Sandbox sandbox;
        const fs::path elsewhere = sandbox.root.path() / "elsewhere";
        fs::create_directories(elsewhere);
        fs::path link = sandbox.inbox();
        while (link.filename() != level) link = link.parent_path();
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(elsewhere, link);

        BrontelProcess brontel(sandbox, {"claude"}, fixture("bad-input/claude-dismiss.json"));
        EXPECT_EQ(brontel.wait(), 0) << level;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << level;
        EXPECT_NE(readText(sandbox.agentFolder() / "debug.log").find("it is a symbolic link"), std::string::npos)
            << level;
    }
}

TEST(BrontelBadInput, RequestWhosePayloadCannotBeWrittenEndsAtOnce) {
    // The inbox is a link, so the payload is refused: nobody could ever answer.
    for (const std::string name : {"claude-permission-bash.json", "claude-stop.json"}) {
        Sandbox sandbox;
        const fs::path elsewhere = sandbox.root.path() / "elsewhere";
        fs::create_directories(elsewhere);
        fs::create_directories(sandbox.inbox().parent_path());
        fs::create_directory_symlink(elsewhere, sandbox.inbox());

        BrontelProcess brontel(sandbox, {"claude"}, fixture("bad-input/" + name));
        // Generous: the fault held the hook for 1,800 s.
        EXPECT_EQ(brontel.wait(60000), 1) << name;
        EXPECT_EQ(brontel.output(), "") << name;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << name;
        EXPECT_NE(readText(sandbox.agentFolder() / "debug.log").find("Inbox write failed"), std::string::npos) << name;
    }
}

TEST(BrontelBadInput, PayloadPastTheInputBoundIsAnsweredAsUndecodable) {
    // A final message that takes the payload one byte past the bound: read
    // whole, the hook would relay it and wait for the user.
    struct Case {
        std::string agent;
        std::string fixture;
        std::string message;
    };
    for (const Case& c : {Case {"claude", "claude/stop.json", "Done: the tests pass."},
                          Case {"codex", "codex/stop.json", "Build fixed."},
                          Case {"grok", "grok/stop.json", "All checks pass."}}) {
        Sandbox sandbox;
        std::string input = fixture(c.fixture);
        input = replaced(input, c.message, std::string(kMaxInputBytes + c.message.size() + 1 - input.size(), 'x'));
        ASSERT_EQ(input.size(), kMaxInputBytes + 1) << c.agent;
        BrontelProcess brontel(sandbox, {c.agent}, input);
        EXPECT_EQ(brontel.wait(10000), 1) << c.agent;
        EXPECT_EQ(brontel.output(), "") << c.agent;
        EXPECT_TRUE(sandbox.payloads().empty()) << c.agent;
        const std::string log = readText(sandbox.agentFolder() / "debug.log");
        EXPECT_NE(log.find("Input past " + std::to_string(kMaxInputBytes) + " bytes, not read"), std::string::npos)
            << c.agent;
        EXPECT_EQ(log.find("xxxxxxxx"), std::string::npos) << c.agent;
    }
}

}  // namespace
}  // namespace brontel::test
