// Cloud meeting notes from a loopback chat peer that streams one line every
// 50 ms: how long after the peer wrote a line the caller has it as a
// completed line. Run by hand; prints milliseconds.
#include "meeting/notes/CloudSummaryGeneration.h"
#include "meeting/notes/SummaryGenerationGuards.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "support/TaskOutcome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;
using namespace velm::test;

namespace {

// Measures how long a streamed line takes from the peer's socket to the caller's completed-line
// callback. The peer, the client and the timer share one thread and one clock, so the lag includes
// the turns of that event loop. The peer records a time for each line it writes, and the streamer
// callback looks that time up by line number. The active mode source offers no model; the model is
// passed to the summary call directly.
class NoActiveMode final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::meeting; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return {}; }
};

// One server-sent event: a data line closed by a blank line. The JSON must be compact, since
// indented output would spread over several lines and break the event.
QByteArray event(const QString& text)
{
    const QJsonObject delta{{"delta", QJsonObject{{"content", text}}}};
    return "data: " + QJsonDocument(QJsonObject{{"choices", QJsonArray{delta}}}).toJson(QJsonDocument::Compact) +
           "\n\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    constexpr int kLines = 40;
    constexpr int kIntervalMs = 50;

    // Equal-sized events, so each timer tick writes exactly one line.
    QByteArray body;
    // Padding the number to three digits, as in "Item 007", is what keeps the events equal in
    // size.
    for (int i = 0; i < kLines; ++i)
        body += event(QStringLiteral("- [ ] Item %1 of the plan is agreed\n").arg(i, 3, 10, QLatin1Char('0')));
    // Taken before the closing [DONE] event is appended; after it the division would no longer
    // give the size of one event.
    const int eventBytes = int(body.size() / kLines);
    body += "data: [DONE]\n\n";

    // A peer of its own, so the moment each line is written is known.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    QElapsedTimer clock;
    clock.start();
    // The index is the line number, and the size also tells the sender which line comes next.
    std::vector<qint64> writtenAt;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    sender.setInterval(kIntervalMs);
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            received += socket->readAll();
            const qsizetype headEnd = received.indexOf("\r\n\r\n");
            // The request can arrive in several pieces, so nothing happens until the head is
            // complete. Once the sender runs, further data must not start a second reply.
            if (headEnd < 0 || sender.isActive())
                return;
            const qsizetype lengthAt = received.toLower().indexOf("content-length:");
            // 15 is the length of "content-length:". For "Content-Length: 12" the slice is " 12",
            // which trims to 12; without the header the body counts as empty.
            const qsizetype length =
                lengthAt < 0 ? 0
                             : received.mid(lengthAt + 15, received.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                   .trimmed()
                                   .toLongLong();
            if (received.size() < headEnd + 4 + length)
                return;
            // No length is announced, so the client learns the end of the body from the closed
            // connection.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
            QObject::connect(&sender, &QTimer::timeout, socket, [&, socket] {
                // After three lines the offset is three events in. After all 40 it points at the
                // [DONE] event, which is sent without a time because it carries no line.
                const qsizetype offset = qsizetype(writtenAt.size()) * eventBytes;
                if (writtenAt.size() == std::size_t(kLines)) {
                    sender.stop();
                    socket->write(body.mid(offset));
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid(offset, eventBytes));
                socket->flush();
                // Stamped after the flush, so the peer's own writing is not counted as lag.
                writtenAt.push_back(clock.elapsed());
            });
            sender.start();
        });
    });

    const QUrl url(QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(server.serverPort()));
    Model model;
    model.id = QStringLiteral("own-server");
    model.engine = EngineType::cloud;
    model.provider = IntelligenceProvider::custom();
    // The format matches the choices and delta objects that the peer sends.
    model.format = IntelligenceProvider::provider(QStringLiteral("openai"));
    model.hostScheme = url.scheme();
    model.hostURL = url.host();
    model.hostPort = url.port();
    model.completionPath = url.path();

    std::vector<qint64> lags;
    int linesSeen = 0;
    CompletedLineStreamer streamer([&](const QString& lines) {
        // The callback's text is counted as all lines so far, with no newline after the last:
        // "a\nb" is two lines. If one was already seen, one lag is added; lines that arrive
        // together share the same arrival time.
        const int count = int(lines.count(u'\n')) + 1;
        const qint64 now = clock.elapsed();
        for (; linesSeen < count; ++linesSeen)
            if (std::size_t(linesSeen) < writtenAt.size())
                lags.push_back(now - writtenAt[std::size_t(linesSeen)]);
    });
    NoActiveMode modes;
    CloudState cloud{CloudState::Dependencies{modes}};
    // The wait has to keep the event loop turning, because the peer's timer and sockets run on
    // this same thread.
    const QString notes =
        waitForValue(runCloudSummary(cloud, QStringLiteral("Transcript"), QStringLiteral("System"), model, streamer));
    // Leaves before the median and the ends of an empty list would be read.
    if (lags.empty())
        return 1;
    // Sorting puts the least lag in front and the worst at the back. With 40 lags the median is
    // index 20, the upper of the two middle values.
    std::sort(lags.begin(), lags.end());
    std::printf("%zu completed lines of %lld chars; lag behind the peer's write: median %lld ms, worst %lld ms "
                "(least %lld ms)\n",
                lags.size(), qint64(notes.size()), lags[lags.size() / 2], lags.back(), lags.front());
    velm::bench::benchFigure("cloud-notes-line-lag-median", double(lags[lags.size() / 2]), "ms");
    velm::bench::benchFigure("cloud-notes-line-lag-worst", double(lags.back()), "ms");
    return 0;
}
