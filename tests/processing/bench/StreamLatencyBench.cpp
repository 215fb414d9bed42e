// How long the first streamed piece of text takes from the loopback peer's
// write to the caller's onDelta. The peer runs on its own thread and event
// loop, so the client's loop only sees the bytes when they arrive.
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Both threads read this one steady clock, so a time taken in the peer can be subtracted from one
// taken in the client.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Fixed answers for the mode source that CloudState depends on. It offers no active model, and the
// runs pass theirs explicitly.
class NoModes final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::message; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return QStringLiteral("system"); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::atomic<qint64> writtenNs{0};
    // Carries the port from the peer thread. The main thread blocks on the future until the peer
    // is listening, so no request is sent too early.
    std::promise<quint16> portPromise;
    std::atomic<bool> stop{false};

    std::unique_ptr<QThread> peer(QThread::create([&] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        portPromise.set_value(server.serverPort());
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &writtenNs] {
                // Answer once, on the first bytes of the request.
                socket->readAll();
                // A request may arrive in several reads. The property on the socket keeps later
                // ones from sending a second response.
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
                socket->flush();
                // The 30 ms gap puts the headers well ahead of the first piece, so connecting and
                // reading the headers stay out of the figure.
                QTimer::singleShot(30, socket, [socket, &writtenNs] {
                    // Stamped before the write, so the latency includes the peer's own write and
                    // flush.
                    writtenNs = nowNs();
                    socket->write("data: {\"choices\":[{\"delta\":{\"content\":\"first\"}}]}\n\n");
                    socket->flush();
                    QTimer::singleShot(10, socket, [socket] { socket->disconnectFromHost(); });
                });
            });
        });
        // processEvents returns when nothing is pending, so the thread keeps polling and notices
        // stop soon after it is set. The 5 caps one pass in milliseconds.
        while (!stop)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }));
    peer->start();
    const quint16 port = portPromise.get_future().get();

    NoModes modes;
    CloudState client{CloudState::Dependencies{modes}};
    Model model;
    model.id = QStringLiteral("bench");
    model.name = QStringLiteral("Bench");
    model.provider = IntelligenceProvider::custom();
    model.format = IntelligenceProvider::openai();
    model.hostScheme = QStringLiteral("http");
    model.hostURL = QStringLiteral("127.0.0.1");
    model.hostPort = port;

    constexpr int kRuns = 60;
    std::vector<double> latenciesMs;
    // Runs go one after another, since writtenNs holds a single time and overlapping requests
    // would overwrite it.
    for (int run = 0; run < kRuns; ++run) {
        QEventLoop loop;
        qint64 deltaNs = 0;
        client.streamCompletion(
            QStringLiteral("prompt"), model, std::nullopt,
            [&](const QString&, const QString&) {
                // Only the first delta is timed; later ones find deltaNs already set.
                if (!deltaNs)
                    deltaNs = nowNs();
            },
            [&](const QString&) { loop.quit(); }, [&](const QString&) { loop.quit(); });
        // Both closing callbacks quit the loop, so a failed request ends its run instead of
        // hanging the bench.
        loop.exec();
        // A run that fails before any text leaves deltaNs at 0 and adds no sample, so the count
        // printed below can be less than 60.
        if (deltaNs && writtenNs)
            latenciesMs.push_back(double(deltaNs - writtenNs) / 1e6);
    }
    // The peer's function uses locals of main by reference, so it is stopped and waited for before
    // they go out of scope.
    stop = true;
    peer->wait();
    std::sort(latenciesMs.begin(), latenciesMs.end());
    // With no samples, the index reads and back() below would be out of bounds.
    if (latenciesMs.empty()) {
        std::printf("no measurements\n");
        return 1;
    }
    // The figures are picks from the sorted list, without interpolation: with 60 samples the
    // median is index 30 and p90 is index 54. The p90 index stays below the size for any non-empty
    // list.
    std::printf("first streamed token, peer write to onDelta, %zu runs: median %.3f ms, p90 %.3f ms, max %.3f ms\n",
                latenciesMs.size(), latenciesMs[latenciesMs.size() / 2], latenciesMs[latenciesMs.size() * 9 / 10],
                latenciesMs.back());
    velm::bench::benchFigure("first-streamed-token-median", latenciesMs[latenciesMs.size() / 2], "ms");
    velm::bench::benchFigure("first-streamed-token-p90", latenciesMs[latenciesMs.size() * 9 / 10], "ms");
    return 0;
}
