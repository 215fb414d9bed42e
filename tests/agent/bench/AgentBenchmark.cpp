/*
 * Measures how fast agent requests travel through AgentSessionManager, and how long they hold up
 * the main thread. Sandboxes and a fake reply clock keep the runs away from the user's own files.
 * The small benchmarks time single steps: inbox to display, send to response file, loading the
 * store and refreshing plugin detection. The two larger ones run once per size and report their
 * findings as counters, since their overall time also includes the set-up. Waiting on the main
 * thread keeps its event loop turning, because the manager does its work there.
 */
#include "AgentTestSupport.h"

#include "agent/AgentPluginCatalog.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "../../support/BenchFigureReporter.h"
#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velm {
namespace {

// The message is itself JSON, carried as a string inside the outer object, so it gets escaped on
// the way.
QByteArray payload(const QString& requestId, const QString& responseFile)
{
    return QJsonDocument(QJsonObject{{"kind", "update"},
                                     {"agent", "codex"},
                                     {"requestId", requestId},
                                     {"sessionId", "s"},
                                     {"status", "permission"},
                                     {"message", R"({"toolName":"Bash","summary":"Run?","details":"make"})"},
                                     {"responseFile", responseFile}})
        .toJson(QJsonDocument::Compact);
}

// From a payload renamed into the inbox to the published display state.
void inboxToDisplay(benchmark::State& state)
{
    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    AgentSessionManager manager(sandbox.dependencies(clock));
    manager.start();
    int index = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("r%1").arg(index++);
        // The clock starts before the payload is built, so the figure includes composing and
        // dropping the file.
        const auto start = std::chrono::steady_clock::now();
        sandbox.dropPayload(id + ".json", payload(id, sandbox.exchange() + "/" + id + "-response.txt"));
        test::waitUntil([&] { return manager.displayedSessionId() == id; }, 5000);
        // Manual time is given in seconds. It is set before the clean-up, which therefore doesn't
        // count.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Removes the answered-for request, so each round starts with nothing on display and the
        // next id can take its place.
        manager.clearSessions({id});
    }
}
BENCHMARK(inboxToDisplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// From the send to the response file on disk.
void sendToResponseFile(benchmark::State& state)
{
    // This manager is never started: requests are handed to it directly, which leaves the inbox
    // out of the figure.
    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    AgentSessionManager manager(sandbox.dependencies(clock));
    int index = 0;
    for (auto _ : state) {
        // Queuing the request and typing the answer are set-up; only the send itself runs on the
        // clock.
        state.PauseTiming();
        const QString id = QStringLiteral("r%1").arg(index++);
        AgentInboxPayload request;
        request.requestId = id;
        request.sessionId = "s";
        request.status = "permission";
        request.message = R"({"toolName":"Bash","summary":"Run?","details":"make"})";
        request.responseFile = sandbox.exchange() + "/" + id + "-response.txt";
        manager.handleUpdate({request, std::nullopt});
        manager.setPendingMessage("yes");
        state.ResumeTiming();
        manager.sendPendingMessage();
    }
}
BENCHMARK(sendToResponseFile)->Unit(benchmark::kMicrosecond);

// The file is built once, outside the timed loop, through the session's own toJson(), so its
// layout follows the real format. The records differ only in their request id, and each carries a
// message of 400 characters.
void loadThousandSessions(benchmark::State& state)
{
    test::TempDir folder;
    QJsonArray records;
    for (int i = 0; i < 1000; ++i) {
        // The values are matched to the fields by position, so a change in the order of
        // AgentSession's fields has to be followed here.
        AgentSession session{"codex",
                             "s",
                             QStringLiteral("r%1").arg(i),
                             QString(400, u'x'),
                             "summary",
                             QDateTime::currentDateTimeUtc(),
                             "permission",
                             folder.filePath("x-response.txt"),
                             "/srv/project",
                             "project",
                             "main",
                             "title"};
        records.append(session.toJson());
    }
    folder.write("sessions.json", QJsonDocument(records).toJson(QJsonDocument::Compact));
    AgentSessionsFile file(folder.filePath("sessions.json"));
    // DoNotOptimize keeps the compiler from dropping a load whose result nobody uses.
    for (auto _ : state)
        benchmark::DoNotOptimize(file.load());
}
BENCHMARK(loadThousandSessions)->Unit(benchmark::kMillisecond);

// A request for a finished turn. With a message file the payload only names the file, so the inbox
// entry stays small however long the message is.
QByteArray requestPayload(const test::AgentSandbox& sandbox, const QString& id, bool withMessageFile)
{
    QJsonObject object{{"kind", "update"},
                       {"agent", "claude-code"},
                       {"requestId", id},
                       {"sessionId", "s"},
                       {"status", "completed"},
                       {"summary", "Done"},
                       {"responseFile", sandbox.exchange() + "/" + id + "-response.txt"}};
    if (withMessageFile)
        object.insert("messageFile", sandbox.exchange() + "/" + id + "-message.txt");
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The main thread's longest stall while 100 requests, each with a 512 KiB
// message, arrive through the inbox and are answered, 60 of them already
// stored: a 1 ms heartbeat timer measures the gaps (the budget is one frame,
// 16 ms).
void updateStall(benchmark::State& state)
{
    // Runs a single time, and everything is built inside the loop. The time reported for it covers
    // the set-up and history too; the counters are the figures to read.
    for (auto _ : state) {
        test::AgentSandbox sandbox;
        test::FakeReplyClock clock;
        AgentSessionManager manager(sandbox.dependencies(clock));
        manager.start();
        // At 512 KiB each, the 60 stored messages come to 30 MiB and the 100 measured ones to
        // another 50 MiB.
        const QByteArray message(512 * 1024, 'm');
        // The agent's side writes on a thread of its own: only the
        // application's work is on the main thread.
        auto send = [&](const QString& id) {
            // The message is written before the payload that names it, so it is complete when the
            // manager looks for it.
            std::thread agent([&] {
                sandbox.root.write("run/velmorandine-agent/" + id + "-message.txt", message);
                sandbox.dropPayload(id + ".json", requestPayload(sandbox, id, true));
            });
            // The wait comes before the join so that the main thread keeps handling events while
            // the agent writes. Joining first would block it, and that would show up as a stall.
            // The join also keeps the captured references valid for the thread.
            test::waitUntil([&] { return manager.displayedSessionId() == id; }, 10000);
            agent.join();
            // Answering here means that the next request arrives only after this one is done.
            manager.writeResponse("ok", id);
        };
        // Filled before the heartbeat exists, so the cost of building the history isn't measured.
        for (int i = 0; i < 60; ++i)
            send(QStringLiteral("s-history-%1").arg(i));

        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer heartbeat;
        // Qt's default timer type allows some drift in the interval, which would blur gaps this
        // small.
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            // This is the full gap between two ticks, the 1 ms interval included: a main thread
            // blocked for 20 ms gives a gap of about 20 ms.
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        // The same heartbeat with nothing to do: what the machine's scheduling alone costs.
        sinceTick.start();
        heartbeat.start(1);
        test::spinFor(500);
        // The idle figure is kept for comparison. Both the maximum and the stopwatch then start
        // afresh, so no idle gap counts against the load.
        const qint64 idle = longest;
        longest = 0;
        sinceTick.restart();
        for (int i = 0; i < 100; ++i)
            send(QStringLiteral("s-%1").arg(i));
        heartbeat.stop();
        state.counters["idleStallMs"] = double(idle) / 1e6;
        // The store is written in the background, so its size is read only after the writer has
        // finished.
        manager.sessionsFile().writer().waitForWrites();
        state.counters["longestStallMs"] = double(longest) / 1e6;
        state.counters["storeKiB"] = double(QFileInfo(sandbox.agentData() + "/sessions.json").size()) / 1024.0;
    }
}
BENCHMARK(updateStall)->Unit(benchmark::kMillisecond)->Iterations(1);

// N payloads dropped into the inbox at once while a link arrives on a socket
// every 20 ms: the longest round trip of a link (read on the main thread, the
// inbox woken, an answer written back) until every request is queued.
void floodLinkRoundTrip(benchmark::State& state)
{
    // The number of requests in the backlog, taken from the Arg values at the registration.
    const int count = int(state.range(0));
    for (auto _ : state) {
        test::AgentSandbox sandbox;
        test::FakeReplyClock clock;
        AgentSessionManager manager(sandbox.dependencies(clock));
        // The main thread answers on the first socket, the pinger thread writes and waits on the
        // second.
        int sockets[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
            state.SkipWithError("no socket pair");
        // The notifier fires only when the event loop gets its turn, so a byte waits behind
        // whatever the main thread is doing. That wait is what is being measured.
        QSocketNotifier notifier(sockets[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            char byte = 0;
            if (::read(sockets[0], &byte, 1) == 1) {
                // Waking the inbox comes before the echo, so its cost is part of the round trip.
                manager.scheduleInboxProcessing();
                ::write(sockets[0], &byte, 1);
            }
        });
        // The whole backlog is in place before the manager starts, so it meets all the requests at
        // once.
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("s-%1").arg(i);
            sandbox.dropPayload(id + ".json", requestPayload(sandbox, id, false));
        }
        std::atomic<bool> done{false};
        std::atomic<qint64> longestNs{0};
        std::thread pinger([&] {
            while (!done.load()) {
                const auto start = std::chrono::steady_clock::now();
                char byte = 'w';
                // The read blocks until the main thread has echoed the byte. A closed connection
                // gives 0 instead of 1 and ends the loop.
                if (::write(sockets[1], &byte, 1) != 1 || ::read(sockets[1], &byte, 1) != 1)
                    break;
                const qint64 took =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                // Only this thread stores the maximum, so a separate load and store lose nothing.
                longestNs.store(std::max(longestNs.load(), took));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        manager.start();
        test::waitUntil([&] { return manager.activeSessionIds().size() == count; }, 600000);
        const double drained =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Leaves time for an open ping to be answered, and for another one or two at 20 ms apart,
        // after the last request is queued.
        test::spinFor(50);
        // The order matters: the flag stops new pings, and the shutdown wakes a read that nobody
        // will answer now that the event loop no longer runs. Without it the join could wait
        // forever. The sockets are closed only after the thread has ended.
        done.store(true);
        ::shutdown(sockets[1], SHUT_RDWR);
        pinger.join();
        ::close(sockets[0]);
        ::close(sockets[1]);
        state.counters["longestLinkRoundTripMs"] = double(longestNs.load()) / 1e6;
        state.counters["allQueuedMs"] = drained;
    }
}
// Each size is double the one before, which shows whether the delay grows with the backlog.
BENCHMARK(floodLinkRoundTrip)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One refresh of every coding agent's detection (the Advanced page does it
// when it is shown) on a home with 20 folders of each kind the detectors
// list: Node versions, DeepSeek profiles, OpenCode caches and Grok hook files.
void pluginDetectionRefresh(benchmark::State& state)
{
    // The home is written once and shared by all the iterations, as a refresh is measured on
    // unchanged files.
    test::TempDir home;
    for (int i = 0; i < 20; ++i) {
        home.write(QStringLiteral(".nvm/versions/node/v%1.0.0/bin/node").arg(i), "");
        home.write(QStringLiteral(".dsh/profiles/p%1/package.json").arg(i), R"({"dependencies":{"left-pad":"1"}})");
        home.write(QStringLiteral(".cache/opencode/npm/n%1/x/node_modules/@velmorandine/opencode/package.json").arg(i),
                   R"({"version":"1.2.3"})");
        home.write(QStringLiteral(".grok/hooks/h%1.json").arg(i), R"({"hooks":{"Stop":[{"command":"other"}]}})");
    }
    home.write(QStringLiteral(".claude/settings.json"), R"({"hooks":{"Stop":[{"hooks":[{"command":"x"}]}]}})");
    home.write(QStringLiteral(".codex/config.toml"), "[model]\nname = \"x\"\n");
    home.write(QStringLiteral(".config/opencode/opencode.json"), R"({"plugin":["other"]})");
    // HOME is the only variable passed on, so the detectors look into the temporary folder and not
    // into the real home.
    AgentPluginCatalog::Options options;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    options.environment = environment;
    AgentPluginCatalog catalog(options);
    // True as long as at least one agent's row is still waiting for its answer.
    const auto refreshing = [&] {
        for (AgentPlugin* agent : catalog.agents())
            if (catalog.entry(agent->id())->isRefreshing())
                return true;
        return false;
    };
    for (auto _ : state) {
        // All the refreshes are requested before the wait begins, so an iteration lasts until the
        // last of them is done.
        for (AgentPlugin* agent : catalog.agents())
            agent->refresh();
        // The detection runs on the catalog's worker; the figure is until every row has its answer.
        while (refreshing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(pluginDetectionRefresh)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velm

// A main of its own is needed for the Qt application object and for the custom reporter. The
// application comes first, because the timers, the socket notifier and the event loop in the
// benchmarks depend on it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    velm::bench::BenchFigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
