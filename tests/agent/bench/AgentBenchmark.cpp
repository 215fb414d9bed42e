#include "AgentTestSupport.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>

namespace velm {
namespace {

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
        const auto start = std::chrono::steady_clock::now();
        sandbox.dropPayload(id + ".json", payload(id, sandbox.exchange() + "/" + id + "-response.txt"));
        test::waitUntil([&] { return manager.displayedSessionId() == id; }, 5000);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        manager.clearSessions({id});
    }
}
BENCHMARK(inboxToDisplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// From the send to the response file on disk.
void sendToResponseFile(benchmark::State& state)
{
    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    AgentSessionManager manager(sandbox.dependencies(clock));
    int index = 0;
    for (auto _ : state) {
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

void loadThousandSessions(benchmark::State& state)
{
    test::TempDir folder;
    QJsonArray records;
    for (int i = 0; i < 1000; ++i) {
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
    for (auto _ : state)
        benchmark::DoNotOptimize(file.load());
}
BENCHMARK(loadThousandSessions)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velm

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
