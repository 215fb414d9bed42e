// Streams ten minutes of 16 kHz audio in 100 ms buffers through a Deepgram
// realtime socket to a loopback peer (faster than real time) and prints the
// delay from handing a buffer in to its bytes arriving at the peer, and the
// process's resident memory along the way. Run by hand:
// build/tests/transcription/velm_realtime_bench
#include "support/LoopbackWebSocketServer.h"
#include "transcription/DeepgramWebSocketManager.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"

using namespace velm;

namespace {

// A monotonic clock, so a change of the system time cannot distort a delay. Arrival times are
// subtracted from these values and must share the same clock.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Keeps the event loop turning for at least the given time, where a plain sleep would stall the
// socket work on this thread. The short sleep avoids a busy loop but adds a little to the measured
// delays.
void spin(int ms)
{
    const qint64 until = nowNs() + qint64(ms) * 1'000'000;
    while (nowNs() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::LoopbackWebSocketServer server;
    // The peer lives in this process, so stored payloads would count towards the memory figures.
    // Only message counts and arrival times are needed.
    server.keepBinaries = false;
    server.listen();
    CloudSpeechHosts hosts;
    hosts.deepgramRealtimeBase = server.url();
    DeepgramWebSocketManager manager(hosts);
    // The lambda captures by reference, which holds because waitFor does not return until the
    // coroutine has finished.
    QCoro::waitFor(manager.startSession([&]() -> QCoro::Task<void> {
        manager.openSession(QStringLiteral("k"), QStringLiteral("en"), {}, false, 0, 1, QStringLiteral("nova-3"));
        co_return;
    }));
    while (!manager.isConnected())
        spin(5);
    spin(50);

    constexpr int kChunks = 6000; // 10 minutes of 100 ms buffers
    // 1,600 samples at 16 kHz are 100 ms.
    const std::vector<float> buffer(1600, 0.1f);
    std::vector<qint64> sentAt;
    // Reserved up front, so no reallocation falls between taking a timestamp and sending its
    // buffer.
    sentAt.reserve(kChunks);
    const velm::bench::ProcessMemory memoryStart = velm::bench::processMemory();
    velm::bench::ProcessMemory memoryMid;
    for (int i = 0; i < kChunks; ++i) {
        sentAt.push_back(nowNs());
        manager.sendAudio(buffer);
        spin(1);
        if (i == kChunks / 2)
            memoryMid = velm::bench::processMemory();
    }
    // Every buffer has to arrive before the delays are worked out, since the loop below reads one
    // arrival time per buffer.
    while (server.session(0).binaryCount < kChunks)
        spin(5);
    const velm::bench::ProcessMemory memoryEnd = velm::bench::processMemory();

    std::vector<double> delaysMs;
    // Pairs the i-th send with the i-th arrival, which relies on one binary message per sendAudio
    // call, in order.
    for (int i = 0; i < kChunks; ++i)
        delaysMs.push_back(double(server.session(0).binaryReceivedAtNs[i] - sentAt[size_t(i)]) / 1e6);
    std::sort(delaysMs.begin(), delaysMs.end());
    // With 6,000 sorted delays the median is read at index 3,000 and p99 at index 5,940.
    std::printf("realtime stream, %d x 100 ms buffers: delay buffer->peer median %.2f ms, p99 %.2f ms, max %.2f ms; "
                "memory at start %s, at half %s, at end %s\n",
                kChunks, delaysMs[delaysMs.size() / 2], delaysMs[delaysMs.size() * 99 / 100], delaysMs.back(),
                velm::bench::describeMemory(memoryStart).c_str(), velm::bench::describeMemory(memoryMid).c_str(),
                velm::bench::describeMemory(memoryEnd).c_str());
    velm::bench::benchFigure("realtime-buffer-to-peer-median", delaysMs[delaysMs.size() / 2], "ms");
    velm::bench::benchFigure("realtime-buffer-to-peer-p99", delaysMs[delaysMs.size() * 99 / 100], "ms");
    velm::bench::benchMemory("realtime-memory-growth", memoryEnd.over(memoryStart), NAN, "KiB");
    return 0;
}
