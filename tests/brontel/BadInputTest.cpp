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
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brontel::test {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The real brontel reading `input` from a pipe, written by a process of its
// own that keeps the default SIGPIPE, as an agent that never set it up.
struct PipedRun {
    int status = -1;         // brontel's exit status; -1 when it did not exit
    int writerStatus = -1;   // the writer's raw wait status
    long peakKilobytes = 0;  // brontel's peak resident size
};

PipedRun runPiped(const Sandbox& sandbox, const std::string& agent, const std::string& input) {
    PipedRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::close(fds[0]);
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(2);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);

    std::vector<std::string> envStrings;
    for (const auto& [key, value] : sandbox.variables()) envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = BRONTEL_BINARY;
    std::string agentArgument = agent;
    char* argv[] = {program.data(), agentArgument.data(), nullptr};
    const std::string out = (sandbox.root.path() / "piped-stdout").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t brontel = -1;
    if (::posix_spawn(&brontel, BRONTEL_BINARY, &actions, nullptr, argv, envp.data()) != 0) brontel = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int brontelStatus = 0;
    rusage usage {};
    while (brontel > 0) {
        if (::wait4(brontel, &brontelStatus, WNOHANG, &usage) == brontel) {
            if (WIFEXITED(brontelStatus)) run.status = WEXITSTATUS(brontelStatus);
            run.peakKilobytes = usage.ru_maxrss;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(brontel, SIGKILL);
            ::waitpid(brontel, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (brontel < 0) ::kill(writer, SIGKILL);
    ::waitpid(writer, &run.writerStatus, 0);
    return run;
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

// An agent writes its whole payload before it reads the answer: past the
// bound the rest is read and dropped, so its write does not fail (or kill it
// with SIGPIPE), and the answer is the one for a payload it cannot decode.
TEST(BrontelBadInput, PayloadPastTheInputBoundIsReadToItsEnd) {
    Sandbox sandbox;
    const std::string message = "Done: the tests pass.";
    const std::string input = replaced(fixture("claude/stop.json"), message, std::string(20 * 1024 * 1024, 'x'));
    const PipedRun run = runPiped(sandbox, "claude", input);
    EXPECT_TRUE(WIFEXITED(run.writerStatus) && WEXITSTATUS(run.writerStatus) == 0)
        << "the writer's write failed or it was killed: wait status " << run.writerStatus;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readText(sandbox.root.path() / "piped-stdout"), "");
    EXPECT_TRUE(sandbox.payloads().empty());
    EXPECT_NE(readText(sandbox.agentFolder() / "debug.log").find("Input past " + std::to_string(kMaxInputBytes)),
              std::string::npos);
}

// Ten million unclosed brackets: refused before the parser builds a level
// for each, answered as a payload it cannot decode, in bounded memory.
TEST(BrontelBadInput, DeeplyNestedPayloadIsRefusedInBoundedMemory) {
    Sandbox sandbox;
    const PipedRun run = runPiped(sandbox, "claude", std::string(10'000'000, '['));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readText(sandbox.root.path() / "piped-stdout"), "");
    // The payload itself is 10 MB; parsed, its levels took over 700 MB.
    EXPECT_LT(run.peakKilobytes, 100 * 1024);
    const std::string log = readText(sandbox.agentFolder() / "debug.log");
    EXPECT_NE(log.find("(refused: nested deeper than 512 levels)"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to decode JSON"), std::string::npos);
}

// Millions of tiny values inside the input bound: each takes tens of times
// its text once parsed. Refused before they are built, in bounded memory.
TEST(BrontelBadInput, PayloadOfMillionsOfTinyValuesIsRefusedInBoundedMemory) {
    struct Case {
        const char* name;
        std::string item;
        std::size_t count;
    };
    for (const Case& c : {Case {"empty objects", "{}", 5'000'000}, Case {"numbers", "1", 8'000'000}}) {
        SCOPED_TRACE(c.name);
        std::string filler;
        filler.reserve(c.count * (c.item.size() + 1));
        for (std::size_t i = 0; i < c.count; ++i) {
            if (i) filler += ',';
            filler += c.item;
        }
        const std::string input = R"({"session_id":"c0ffee-9","cwd":"/tmp","hook_event_name":"PermissionRequest",)"
                                  R"("tool_name":"Bash","tool_input":{"command":"ls","filler":[)" +
                                  filler + "]}}";
        ASSERT_LE(input.size(), kMaxInputBytes);
        Sandbox sandbox;
        const PipedRun run = runPiped(sandbox, "claude", input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(readText(sandbox.root.path() / "piped-stdout"), "");
        EXPECT_TRUE(sandbox.payloads().empty());
        // Parsed, the empty objects took 587 MB and the numbers 363 MB.
        EXPECT_LT(run.peakKilobytes, 100 * 1024);
        const std::string log = readText(sandbox.agentFolder() / "debug.log");
        EXPECT_NE(log.find("(refused: would take more than 64 MiB once parsed)"), std::string::npos) << log;
        EXPECT_EQ(log.find("c0ffee-9"), std::string::npos) << "the refused payload's content was logged";
        EXPECT_NE(log.find("Failed to decode JSON"), std::string::npos);
    }
}

// What agents send and our files hold parses within the budget: the
// recorded events, and payloads large in each real way (a file's text, a
// long list of paths, a long list of small objects).
TEST(BrontelBadInput, RealPayloadsParseWithinTheMemoryBudget) {
    std::size_t fixtures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(BRONTEL_FIXTURES)) {
        if (entry.path().extension() != ".json" || entry.path().parent_path().filename() == "bad-input") continue;
        ++fixtures;
        EXPECT_TRUE(json::parse(readText(entry.path())).has_value()) << entry.path();
    }
    EXPECT_GT(fixtures, 10u);
    const auto listOf = [](const std::string& item, std::size_t count) {
        std::string list = "[";
        for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + item;
        return list + "]";
    };
    const std::string write = R"({"tool_name":"Write","tool_input":{"file_path":"/srv/a.txt","content":")" +
                              std::string(kMaxInputBytes - 100, 'x') + R"("}})";
    const std::string paths = R"({"tool_response":{"filenames":)" +
                              listOf(R"("/srv/projects/demo/src/module/file.cpp")", 200'000) + "}}";
    const std::string todos =
        R"({"tool_input":{"todos":)" +
        listOf(R"({"content":"Run the tests","status":"pending","activeForm":"Running the tests"})", 20'000) + "}}";
    for (const std::string* text : {&write, &paths, &todos}) {
        ASSERT_LE(text->size(), kMaxInputBytes);
        EXPECT_TRUE(json::parse(*text).has_value()) << text->substr(0, 40);
    }
}

// A payload is judged by what it takes once parsed, never by how its text is
// laid out: compact and pretty-printed forms of one value get one verdict,
// and small values by the thousand are accepted far below the bound.
TEST(BrontelBadInput, PayloadShapesGetOneVerdictCompactOrPretty) {
    struct Case {
        const char* name;
        std::string compactItem;
        std::string prettyItem;
        std::size_t count;
        std::optional<json::Refusal> refusal;  // nothing: accepted
    };
    const std::string record = R"({"id":7,"ok":true,"tag":"a1"})";
    const std::string prettyRecord = "{\n    \"id\": 7,\n    \"ok\": true,\n    \"tag\": \"a1\"\n  }";
    const std::vector<Case> cases = {
        {"eight thousand small records", record, prettyRecord, 8'000, std::nullopt},
        {"eighty thousand small records", record, prettyRecord, 80'000, std::nullopt},
        {"a hundred thousand empty objects", "{}", "{\n  }", 100'000, std::nullopt},
        {"eight hundred thousand empty objects", "{}", "{\n  }", 800'000, json::Refusal::TooCostly},
        {"half a million short strings", R"("ab")", R"("ab")", 500'000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool pretty : {false, true}) {
            SCOPED_TRACE(pretty ? "pretty" : "compact");
            const std::string& item = pretty ? c.prettyItem : c.compactItem;
            std::string text = pretty ? "{\n  \"records\": [\n  " : R"({"records":[)";
            text.reserve(c.count * (item.size() + 4) + 32);
            for (std::size_t i = 0; i < c.count; ++i) {
                if (i) text += pretty ? ",\n  " : ",";
                text += item;
            }
            text += pretty ? "\n  ]\n}\n" : "]}";
            ASSERT_LE(text.size(), kMaxInputBytes);
            json::Refusal why = json::Refusal::NotJson;
            const auto value = json::parse(text, &why);
            EXPECT_EQ(value.has_value(), !c.refusal.has_value()) << text.size() << " bytes";
            if (value) {
                EXPECT_EQ(value->at("records").size(), c.count);
            } else if (c.refusal) {
                EXPECT_EQ(why, *c.refusal);
            }
        }
    }
    const auto nested = [](std::size_t depth, const char* open, const char* close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += open;
        for (std::size_t i = 0; i < depth; ++i) text += close;
        return text;
    };
    for (const auto& [open, close] : {std::pair {"[", "]"}, std::pair {"[\n ", "\n]"}}) {
        json::Refusal why = json::Refusal::NotJson;
        EXPECT_FALSE(json::parse(nested(json::kMaxDepth + 1, open, close), &why).has_value());
        EXPECT_EQ(why, json::Refusal::TooDeep);
        EXPECT_TRUE(json::parse(nested(json::kMaxDepth, open, close)).has_value());
    }
    json::Refusal why = json::Refusal::TooDeep;
    EXPECT_FALSE(json::parse(R"({"records":[{"id":7},)", &why).has_value());
    EXPECT_EQ(why, json::Refusal::NotJson);
}

// Eight thousand small records in a permission request, as an agent sends
// them compact or pretty-printed: the real brontel shows the request either
// way and passes the answer back.
TEST(BrontelBadInput, RequestOfManySmallRecordsReachesTheApplication) {
    std::string compactRecords;
    std::string prettyRecords;
    for (int i = 0; i < 8'000; ++i) {
        const std::string id = std::to_string(i);
        compactRecords += (i ? "," : "") + (R"({"id":)" + id + R"(,"ok":true,"tag":"a1"})");
        prettyRecords += (i ? ",\n      " : "") + ("{\n        \"id\": " + id + ",\n        \"ok\": true,\n        "
                                                   "\"tag\": \"a1\"\n      }");
    }
    const std::string compact = replaced(fixture("claude/permission-bash-no-suggestions.json"),
                                         R"("description":"Run the tests")",
                                         R"("description":"Run the tests","records":[)" + compactRecords + "]");
    const std::string pretty = replaced(fixture("claude/permission-bash-no-suggestions.json"),
                                        R"("description":"Run the tests")",
                                        "\"description\": \"Run the tests\",\n    \"records\": [\n      " +
                                            prettyRecords + "\n    ]");
    for (const std::string* input : {&compact, &pretty}) {
        SCOPED_TRACE(input == &compact ? "compact" : "pretty");
        Sandbox sandbox;
        BrontelProcess brontel(sandbox, {"claude"}, *input);
        const auto payload = waitForUpdatePayload(sandbox);
        ASSERT_TRUE(payload.has_value()) << readText(sandbox.agentFolder() / "debug.log").substr(0, 2000);
        EXPECT_EQ(payload->at("status"), "permission");
        EXPECT_NE(readText(payload->at("messageFile").get<std::string>()).find("npm test --watch"), std::string::npos);
        writeResponse(payload->at("responseFile").get<std::string>(), "allow");
        EXPECT_EQ(brontel.wait(), 0);
        EXPECT_EQ(brontel.output(), R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},)"
                                    R"("hookEventName":"PermissionRequest"}})");
    }
}

TEST(BrontelBadInput, JsonNestingIsBoundedOutsideStringsOnly) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth)).has_value());
    EXPECT_FALSE(json::parse(nested(json::kMaxDepth + 1)).has_value());
    EXPECT_FALSE(json::parse("{\"a\":" + nested(json::kMaxDepth) + "}").has_value());
    // Brackets inside strings, escaped quotes included, are text.
    const std::string text = "[\"\\\"" + std::string(100000, '[') + "\"]";
    ASSERT_TRUE(json::parse(text).has_value());
    EXPECT_EQ(json::parse(text)->at(0).get<std::string>().size(), 100001u);
}

}  // namespace
}  // namespace brontel::test
