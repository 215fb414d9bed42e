/*
 * Tests FileRelay inside the test process, together with the helpers it depends on: the wait for a
 * file, the check for a running application and the UUIDs. SimulatedRelay replaces the relay's
 * sleep, application check and link opener with hooks, so half an hour of polling passes at once
 * and an answer can appear at a chosen second. The relay itself works on real files: it writes the
 * message, clears an old response, posts the payload and then polls for the answer. The last tests
 * use no simulated clock but real threads, sockets and folder watches.
 */
#include "BrontelTestSupport.h"

#include "brontel/AgentInboxPayload.h"
#include "brontel/FileArrival.h"
#include "brontel/Process.h"
#include "brontel/Relay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace brontel::test {
namespace {

// A FileRelay on a simulated clock: `sleep` only adds up the seconds and may
// write the answer at a given time.
struct SimulatedRelay {
    InProcessRun run;
    // Initialised from run, so it must be declared after it. It is a member because the relay and
    // the file names below have to use the same folders.
    Paths paths = run.sandbox.paths();
    // The simulated clock in seconds since posting; the tests read it to learn when an answer was
    // found.
    int slept = 0;
    int sleeps = 0;
    bool appRunning = false;
    std::vector<std::string> openedUrls;
    std::optional<int> answerAt;  // seconds after posting
    std::string answer = "allow";
    std::string scheme;
    // Runs at the end of each sleep, after the clock has moved and a due answer has been written.
    std::function<void()> onSleep;
    std::function<std::optional<int>()> appInstance;  // unset: the sandbox's sockets, where none listens

    // Runs one request from start to finish. The hooks refer to this object, and the call returns
    // only when the relay has ended, so they cannot outlive it.
    RelayReply send(RelayRequest request) {
        std::map<std::string, std::string> extra;
        // Set only when a test asks for it, so that the relay's own default scheme is covered too.
        if (!scheme.empty()) extra["VELMORANDINE_SCHEME"] = scheme;
        FileRelay relay(paths, run.sandbox.environment(extra),
                        {[this](int seconds) {
                             ++sleeps;
                             const int before = slept;
                             slept += seconds;
                             // True in the one step that passes the chosen second, so the answer
                             // is written once. With answerAt 305 and a step from 300 to 310, it
                             // is written at 310.
                             if (answerAt && before < *answerAt && slept >= *answerAt) {
                                 writeResponse(responseFile(), answer);
                             }
                             if (onSleep) onSleep();
                         },
                         [this] { return appRunning; },
                         [this](const std::string& url) { openedUrls.push_back(url); }, appInstance});
        return relay.sendToVelmorandineAndWait(request);
    }
    // Without a file key the request id is the session id and the process id. The relay runs in
    // this process, so getpid() gives the same number; a test that uses a file key must set this
    // member to match.
    std::string key = "abc-" + std::to_string(::getpid());
    fs::path responseFile() const { return paths.agentFolder / (key + "-response.txt"); }
    fs::path messageFile() const { return paths.agentFolder / (key + "-message.txt"); }
};

// A complete request that sets no file key, so its files are named after session "abc" and the
// process id and go once the request ends.
RelayRequest permissionRequest() {
    RelayRequest request;
    request.agent = Agent::Codex;
    request.status = "permission";
    request.sessionId = "abc";
    request.summary = "Run command?";
    request.fullMessage = "{\"toolName\":\"Bash\"}";
    request.cwd = "/srv/p";
    request.projectName = "p";
    request.gitBranch = "";
    return request;
}

TEST(BrontelRelay, PostsThePayloadAndFindsTheAnswerOnTheSchedule) {
    struct Case {
        int writtenAt;
        int foundAt;
    };
    // The relay looks each second for the first 300 seconds and every 10 seconds after that. An
    // answer written at 300 is found at once; one written at 305 has to wait for the look at 310.
    for (const Case c : {Case {0, 0}, Case {3, 3}, Case {300, 300}, Case {305, 310}}) {
        SimulatedRelay sim;
        sim.answerAt = c.writtenAt;
        if (c.writtenAt == 0) writeResponse(sim.responseFile(), "stale");  // deleted before posting
        std::string messageSeen;
        sim.onSleep = [&] {
            // The message file is deleted after the answer, so its text has to be caught during
            // the first sleep.
            if (messageSeen.empty()) messageSeen = readText(sim.messageFile());
        };
        // The simulated clock cannot cross second 0, so the real answer comes at 1. Getting
        // "allow" after one second, and not "stale" at once, shows that the old file was cleared.
        if (c.writtenAt == 0) sim.answerAt = 1;
        const RelayReply reply = sim.send(permissionRequest());
        ASSERT_EQ(reply.outcome, RelayReply::Outcome::Answered);
        EXPECT_EQ(reply.text, "allow");
        EXPECT_EQ(sim.slept, c.writtenAt == 0 ? 1 : c.foundAt) << "written at " << c.writtenAt;
        EXPECT_EQ(messageSeen, "{\"toolName\":\"Bash\"}");
        // Without a file key both files go once answered.
        EXPECT_FALSE(fs::exists(sim.messageFile()));
        EXPECT_FALSE(fs::exists(sim.responseFile()));
    }
}

TEST(BrontelRelay, PayloadHasEveryFieldInSortedCompactForm) {
    SimulatedRelay sim;
    sim.answerAt = 1;
    sim.send(permissionRequest());
    const auto payloads = sim.run.sandbox.payloads();
    ASSERT_EQ(payloads.size(), 1u);
    // Turns the path into a JSON string, in which each slash is written as "\/". The next line
    // strips the two quotes so that the path can be placed inside a longer string.
    const std::string agentFolder = json::compact(sim.paths.agentFolder.string());
    const std::string folder = agentFolder.substr(1, agentFolder.size() - 2);
    // The payload is compared byte by byte: keys in alphabetical order, no spaces, escaped
    // slashes, and empty values present instead of left out.
    const std::string expected = R"({"agent":"codex","branch":"","cwd":"\/srv\/p","hookPid":)" + std::to_string(::getpid()) +
                                 R"(,"kind":"update","messageFile":")" + folder + "\\/" + sim.key +
                                 R"(-message.txt","project":"p","requestId":")" + sim.key + R"(","responseFile":")" +
                                 folder + "\\/" + sim.key +
                                 R"(-response.txt","sessionId":"abc","status":"permission","summary":"Run command?","title":""})";
    // The inbox holds exactly one payload, as asserted above, so the loop ends with that file.
    fs::path file;
    for (const auto& entry : fs::directory_iterator(sim.run.sandbox.inbox())) file = entry.path();
    EXPECT_EQ(readText(file), expected);
    // 36 characters of UUID and 5 of ".json"; a leftover temporary suffix would make the name
    // longer.
    EXPECT_EQ(file.filename().string().size(), 36u + 5u);  // <UUID>.json, no .tmp left
    EXPECT_TRUE(sim.run.logged("Notification sent: agent=codex status=permission session=abc requestId=" + sim.key +
                               " summary=Run command?"));
}

TEST(BrontelRelay, TimesOutAfterHalfAnHourOfPolling) {
    SimulatedRelay sim;
    const RelayReply reply = sim.send(permissionRequest());
    EXPECT_EQ(reply.outcome, RelayReply::Outcome::Unanswered);
    // 300 sleeps of one second and 150 of ten seconds make 450 sleeps and 1800 seconds.
    EXPECT_EQ(sim.sleeps, 450);
    EXPECT_EQ(sim.slept, 1800);
    EXPECT_TRUE(sim.run.logged("Poll timeout after 1800s for session=abc requestId=" + sim.key));
    EXPECT_FALSE(fs::exists(sim.messageFile()));
    const auto payloads = sim.run.sandbox.payloads();
    // Giving up withdraws the request, so that the application does not go on showing a question
    // nobody waits for.
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(json::compact(payloads[1]), R"({"kind":"dismiss","sessionId":"abc"})");
}

TEST(BrontelRelay, EmptyAnswerIsAnAnswer) {
    SimulatedRelay sim;
    sim.answerAt = 1;
    sim.answer = "";
    const RelayReply reply = sim.send(permissionRequest());
    // The outcome and the text are separate: a caller can tell a reply without text from no reply
    // at all.
    EXPECT_EQ(reply.outcome, RelayReply::Outcome::Answered);
    EXPECT_FALSE(reply.hasText());
}

TEST(BrontelRelay, AnswerThatIsNotUtf8IsNotTakenUntilReplaced) {
    SimulatedRelay sim;
    sim.onSleep = [&] {
        // Bytes that are not valid UTF-8 count as no answer yet. The relay neither fails nor ends
        // here but goes on polling until the file is replaced at second 4.
        if (sim.slept == 1) writeResponse(sim.responseFile(), "\xFF\xFE");
        if (sim.slept == 4) writeResponse(sim.responseFile(), "deny");
    };
    const RelayReply reply = sim.send(permissionRequest());
    EXPECT_EQ(reply.text, "deny");
    EXPECT_EQ(sim.slept, 4);
}

TEST(BrontelRelay, StopKeyKeepsBothFiles) {
    SimulatedRelay sim;
    // The fixed key replaces the process id in the file names. The simulated answer must go to
    // that name too, or the relay would never see it.
    sim.key = "abc-stop";
    sim.answerAt = 1;
    sim.answer = "thanks";
    RelayRequest request = permissionRequest();
    request.fileKey = "stop";
    EXPECT_EQ(sim.send(request).text, "thanks");
    EXPECT_TRUE(fs::exists(sim.paths.agentFolder / "abc-stop-message.txt"));
    EXPECT_TRUE(fs::exists(sim.paths.agentFolder / "abc-stop-response.txt"));
    EXPECT_EQ(sim.run.sandbox.payloads().at(0).at("requestId"), "abc-stop");
}

TEST(BrontelRelay, UnsafeSessionIdOrKeyWritesNothing) {
    // The session id becomes part of a file name, so a slash in it could lead out of the exchange
    // folder. The request is refused before a message, a payload or a wait comes about.
    for (const char* session : {"a/b", "../x"}) {
        SimulatedRelay sim;
        RelayRequest request = permissionRequest();
        request.sessionId = session;
        EXPECT_EQ(sim.send(request).outcome, RelayReply::Outcome::Unanswered);
        EXPECT_EQ(sim.sleeps, 0);
        EXPECT_TRUE(sim.run.sandbox.payloads().empty());
        EXPECT_TRUE(fs::is_empty(sim.paths.agentFolder));
    }
    SimulatedRelay sim;
    RelayRequest request = permissionRequest();
    // The file key ends up in the same file names and is held to the same rule.
    request.fileKey = "x/y";
    EXPECT_EQ(sim.send(request).outcome, RelayReply::Outcome::Unanswered);
    EXPECT_TRUE(sim.run.sandbox.payloads().empty());
}

TEST(BrontelRelay, WakesTheApplicationOnlyWhenItIsNotRunning) {
    struct Case {
        bool running;
        std::string scheme;
        std::vector<std::string> expected;
    };
    // A scheme with characters that no URL scheme may have opens nothing, but the request is still
    // posted and answered. A running application needs no link, as it watches the inbox itself.
    for (const Case& c : {Case {false, "", {"velmorandine://agent-wake"}},
                          Case {false, "velmorandine-debug", {"velmorandine-debug://agent-wake"}},
                          Case {false, "bad scheme!", {}}, Case {true, "", {}}}) {
        SimulatedRelay sim;
        sim.appRunning = c.running;
        sim.scheme = c.scheme;
        sim.answerAt = 1;
        sim.send(permissionRequest());
        EXPECT_EQ(sim.openedUrls, c.expected) << c.scheme;
    }
}

TEST(BrontelRelay, AnApplicationStartedAfterTheOneThatHadTheRequestEndedIsGivenItAgain) {
    struct Case {
        const char* name;
        // The instance running in each second from the posting on; the last one stays.
        std::vector<std::optional<int>> instances;
        std::size_t taken;  // request payloads the instances read
        std::set<int> readsNothing = {};  // instances that end before they read the inbox
    };
    const std::optional<int> none;
    // Trace for {7, 7, none, none, 8}: instance 7 takes the request and ends, 8 appears at second
    // 4, and the relay posts the request again, making two taken. If 7 ended without reading the
    // inbox, the first payload is still there and 8 takes that one, so it must not be posted
    // twice. The same holds when no instance ran at posting.
    for (const Case& c : {Case {"the same instance throughout", {7}, 1},
                          Case {"it ended, none since", {7, 7, none}, 1},
                          Case {"it ended, another started", {7, 7, none, none, 8}, 2},
                          Case {"it ended, another started at once", {7, 8}, 2},
                          Case {"two restarts", {7, none, 8, 8, none, 9}, 3},
                          Case {"none at posting, then a woken one", {none, none, 8}, 1},
                          Case {"it ended before reading the inbox", {7, none, 8}, 1, {7}}}) {
        SCOPED_TRACE(c.name);
        SimulatedRelay sim;
        // The two hooks must agree at the start: the first instance decides whether the
        // application counts as running.
        sim.appRunning = c.instances.front().has_value();
        // Late enough to follow the last change in each schedule, the latest being at second 5, so
        // that no answer cuts a restart short.
        sim.answerAt = 10;
        const auto runningIn = [&](int second) {
            // Past the end of the list the last entry stays in force.
            return c.instances[std::min<std::size_t>(std::size_t(second), c.instances.size() - 1)];
        };
        sim.appInstance = [&] { return runningIn(sim.slept); };
        std::size_t taken = 0;
        // The instance that ran in the second just slept read what the inbox held, as its watch does.
        sim.onSleep = [&] {
            // The clock has already moved on, so the second that just passed is one less than
            // slept.
            const auto instance = runningIn(sim.slept - 1);
            if (!instance || c.readsNothing.count(*instance)) return;
            for (const auto& entry : fs::directory_iterator(sim.run.sandbox.inbox())) {
                // A payload counts once it has its final name; a temporary file still being
                // written is left alone.
                if (entry.path().extension() != ".json") continue;
                ++taken;
                fs::remove(entry.path());
            }
        };
        const RelayReply reply = sim.send(permissionRequest());
        // The answer is the user's own, whichever instance took it.
        EXPECT_EQ(reply.outcome, RelayReply::Outcome::Answered);
        EXPECT_EQ(reply.text, "allow");
        EXPECT_EQ(taken, c.taken);
        // Nothing may be left over: a payload posted once too often would still lie here, or would
        // have raised the count above.
        EXPECT_TRUE(sim.run.sandbox.payloads().empty());
    }
}

TEST(BrontelRelay, InterruptDismissesAndEnds) {
    SimulatedRelay sim;
    // The signal is raised in this very thread, so the handler has run before the sleep returns.
    // Had the relay not installed one, the signal would end the whole test program.
    sim.onSleep = [] { std::raise(SIGINT); };
    const RelayReply reply = sim.send(permissionRequest());
    EXPECT_TRUE(reply.interrupted());
    // The relay notices the interrupt right after the sleep in which it came and does not start
    // another one.
    EXPECT_EQ(sim.sleeps, 1);
    EXPECT_TRUE(sim.run.logged("SIGINT received \xE2\x80\x94 dismissing session=abc and exiting"));
    EXPECT_EQ(sim.run.sandbox.payloads().back().at("kind"), "dismiss");
    struct sigaction current {};
    // With no new action given, the call merely reports the current one. The relay must put the
    // default back, or later code in this process would keep its handler.
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(BrontelRelay, NoPrivateFolderMeansNoRelay) {
    InProcessRun run;
    Paths paths = run.sandbox.paths();
    // An empty path means that there is no private folder for the message and the answer. Without
    // one nothing is posted, since an answer would have nowhere to go.
    paths.agentFolder.clear();
    FileRelay relay(paths, run.sandbox.environment(), {[](int) { FAIL() << "must not wait"; }, [] { return true; }, {}});
    EXPECT_EQ(relay.sendToVelmorandineAndWait(permissionRequest()).outcome, RelayReply::Outcome::Unanswered);
    EXPECT_TRUE(run.sandbox.payloads().empty());
}

TEST(BrontelRelay, InboxWriteFailureEndsTheRequestAtOnce) {
    // A plain file where a folder must go, and an inbox that is a symbolic link.
    for (const bool linkedInbox : {false, true}) {
        InProcessRun run;
        Paths paths = run.sandbox.paths();
        if (linkedInbox) {
            fs::create_directories(paths.inboxFolder.parent_path());
            fs::create_directories(run.sandbox.root.path() / "elsewhere");
            fs::create_directory_symlink(run.sandbox.root.path() / "elsewhere", paths.inboxFolder);
        } else {
            writeText(run.sandbox.root.path() / "blocker", "x");
            // A folder cannot be created below a plain file, whatever rights the user has, so this
            // fails for root as well.
            paths.inboxFolder = run.sandbox.root.path() / "blocker" / "inbox";
        }
        FileRelay relay(paths, run.sandbox.environment(),
                        {[](int) { FAIL() << "must not wait"; }, [] { return true; }, {}});
        const RelayReply reply = relay.sendToVelmorandineAndWait(permissionRequest());
        EXPECT_EQ(reply.outcome, RelayReply::Outcome::Unanswered);
        // The outcome alone would look like a time-out; this flag tells the caller that the
        // request failed.
        EXPECT_TRUE(relay.hadFailure());
        EXPECT_TRUE(run.logged("Inbox write failed; deeplink fallback may be needed"));
        // The message was already written when the inbox failed, so it has to be taken back.
        EXPECT_FALSE(fs::exists(paths.agentFolder / ("abc-" + std::to_string(::getpid()) + "-message.txt")));
        if (linkedInbox) {
            // The payload must not be written through the link into the folder behind it.
            EXPECT_TRUE(fs::is_empty(run.sandbox.root.path() / "elsewhere"));
        } else {
            EXPECT_TRUE(run.logged("Failed to create inbox directory: "));
        }
    }
}

TEST(BrontelRelay, UnwritableMessageOrResponseFileEndsTheRequestBeforeThePayload) {
    // A folder where a file must go makes the write or the clearing fail, even as root.
    for (const bool blockResponse : {false, true}) {
        SimulatedRelay sim;
        const fs::path blocked = blockResponse ? sim.responseFile() : sim.messageFile();
        // With a file inside, the folder can be neither overwritten as a file nor deleted by a
        // plain remove.
        writeText(blocked / "inside", "x");
        // Built here and not through send(), because the test needs hadFailure() afterwards and a
        // sleep hook that fails the test if it is called.
        FileRelay relay(sim.paths, sim.run.sandbox.environment(),
                        {[](int) { FAIL() << "must not wait"; }, [] { return true; }, {}});
        const RelayReply reply = relay.sendToVelmorandineAndWait(permissionRequest());
        EXPECT_EQ(reply.outcome, RelayReply::Outcome::Unanswered);
        EXPECT_TRUE(relay.hadFailure());
        EXPECT_TRUE(sim.run.sandbox.payloads().empty());
        EXPECT_TRUE(sim.run.logged("Relay failed: cannot " + std::string(blockResponse ? "clear " : "write ") +
                                   blocked.string()));
        if (blockResponse) {
            // When the response cannot be cleared, the message must not be left behind either. In
            // the other case the folder in its place is the test's own and stays.
            EXPECT_FALSE(fs::exists(sim.messageFile()));
        }
    }
}

TEST(BrontelRelay, DismissPayloadHasOnlyKindAndSession) {
    InProcessRun run;
    // Dismissing does not wait, so no sleep hook is needed.
    FileRelay relay(run.sandbox.paths(), run.sandbox.environment(), {{}, [] { return true; }, {}});
    relay.dismissAgent("s-9");
    const auto payloads = run.sandbox.payloads();
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(json::compact(payloads[0]), R"({"kind":"dismiss","sessionId":"s-9"})");
}

TEST(BrontelRelay, UuidsAreUpperCaseVersion4) {
    const std::string uuid = makeUuid();
    ASSERT_EQ(uuid.size(), 36u);
    // The groups have 8, 4 and 4 characters with a hyphen after each, so index 14 is the first of
    // the third group, which holds the version.
    EXPECT_EQ(uuid[14], '4');
    EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(uuid, makeUuid());
}

TEST(BrontelRelay, ApplicationRunningMeansItsSocketAnswers) {
    TempFolder folder;
    const fs::path socketPath = folder.path() / "velmorandine.sock";
    EXPECT_FALSE(isVelmorandineRunning({socketPath}));

    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The file exists after bind, but connecting is refused until someone listens. A socket file
    // left by an ended application must therefore not pass for a running one.
    EXPECT_FALSE(isVelmorandineRunning({socketPath}));  // a socket nobody listens on
    ASSERT_EQ(::listen(server, 4), 0);
    // One answering socket is enough; a path that does not exist before it in the list does not
    // end the search.
    EXPECT_TRUE(isVelmorandineRunning({folder.path() / "absent.sock", socketPath}));
    // The instance is told by the process that listens.
    EXPECT_EQ(runningVelmorandinePid({folder.path() / "absent.sock", socketPath}), std::optional<int>(::getpid()));
    ::close(server);
}

// The answer ends the wait when it is renamed into place, however long the
// poll interval: a failure here hangs until the test's time-out.
TEST(BrontelRelay, TheWaitEndsWhenTheAnswerArrives) {
    TempFolder folder;
    // The watch must be in place before the writer starts, or the answer could arrive unnoticed
    // and the wait would last the full hour.
    FileArrival arrival(folder.path(), "k-response.txt");
    ASSERT_TRUE(arrival.watching());
    std::thread application([&] {
        // A file with another name in the same folder is not the awaited answer.
        writeResponse(folder.path() / "other-response.txt", "not ours");
        writeResponse(folder.path() / "k-response.txt", "allow");
    });
    arrival.wait(3600);
    application.join();
    EXPECT_TRUE(fs::exists(folder.path() / "k-response.txt"));

    // No folder to watch: the wait is the plain sleep of the fallback poll.
    FileArrival fallback(folder.path() / "missing", "k-response.txt");
    EXPECT_FALSE(fallback.watching());
    // Without a watch the call would sleep for the whole time given, so zero keeps the test short.
    fallback.wait(0);
}

// An application that starts while a request waits ends the wait too, when
// its socket is bound, however long the poll interval.
TEST(BrontelRelay, TheWaitEndsWhenAnApplicationsSocketAppears) {
    TempFolder folder;
    // The exchange folder and the socket's folder are different places, so the wait has to watch
    // both at once.
    fs::create_directory(folder.path() / "agent");
    FileArrival arrival(folder.path() / "agent", "k-response.txt");
    arrival.watchAlso(folder.path(), "velmorandine.sock");
    ASSERT_TRUE(arrival.watching());
    const auto bindSocket = [&](const char* name) {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (folder.path() / name).c_str(), sizeof address.sun_path - 1);
        // Binding creates the socket's file, and that is the event awaited; nobody has to listen,
        // and the file remains after the close.
        const bool bound = ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(server);
        return bound;
    };
    bool bound = false;
    // The other socket is bound first in the same folder, so the wait meets a name it was not
    // asked for before the right one.
    std::thread application([&] { bound = bindSocket("other.sock") && bindSocket("velmorandine.sock"); });
    EXPECT_TRUE(arrival.wait(3600));
    // The thread writes bound, so it may be read only after the join.
    application.join();
    EXPECT_TRUE(bound);
}

TEST(BrontelRelay, WithoutASleepHookTheRelayWatchesForTheAnswer) {
    InProcessRun run;
    Paths paths = run.sandbox.paths();
    // With an empty sleep hook the relay waits by watching the exchange folder, as it does in real
    // use; the link opener does nothing, so no program is started.
    FileRelay relay(paths, run.sandbox.environment(), {{}, [] { return true; }, [](const std::string&) {}});
    const fs::path response = paths.agentFolder / ("abc-" + std::to_string(::getpid()) + "-response.txt");
    // The answer may be written only after the payload is seen. The relay clears the response file
    // before it posts, so an earlier answer would be deleted and the wait would go on.
    std::thread application([&] {
        while (run.sandbox.payloads().empty()) std::this_thread::yield();
        writeResponse(response, "deny");
    });
    RelayRequest request = permissionRequest();
    // No file key may be set here, because the response path above was built from the process id.
    request.fileKey.reset();
    const RelayReply reply = relay.sendToVelmorandineAndWait(request);
    application.join();
    EXPECT_EQ(reply.outcome, RelayReply::Outcome::Answered);
    EXPECT_EQ(reply.text, "deny");
}

}  // namespace
}  // namespace brontel::test
