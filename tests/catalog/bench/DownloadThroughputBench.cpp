// Downloads a 200 MB file from a loopback HTTP server with the model
// download task and with curl, and prints throughput and peak memory.
// Not run by CTest: `velm_download_bench [megabytes]`.
#include "catalog/ModelDownloadTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include "../../support/BenchFigure.h"

namespace {

// Finds the line of /proc/self/status that starts with field and returns its number. The kernel
// writes such a line as a name, blanks, a number and kB, so "VmRSS:    51200 kB" gives 51200 once
// the prefix is cut and the rest is trimmed and split at the space. The caller must pass the colon
// too. Returns -1 when the file can't be opened or no line matches.
qint64 statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Binding to port 0 lets the system choose an unused port. The probe closes when it goes out of
// scope, which releases the port for the Python server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir folder;
    {
        QFile file(folder.filePath(QStringLiteral("model.bin")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        // One block is 1 MiB, so the default of 200 writes 209,715,200 bytes, and the MB in the
        // printed rates means 2^20 bytes. The file closes at the end of this scope, which flushes
        // it before the server reads it.
        const QByteArray block(1 << 20, 'm');
        for (qint64 i = 0; i < megabytes; ++i)
            file.write(block);
    }
    const quint16 port = freePort();
    QProcess server;
    server.setWorkingDirectory(folder.path());
    server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    server.waitForStarted();
    // waitForStarted only tells that the process was launched, not that Python is listening yet;
    // the pause gives it time to bind the port.
    QThread::msleep(800);
    const QString url = QStringLiteral("http://127.0.0.1:%1/model.bin").arg(port);

    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    // Both write the body to a file in the same folder.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-o"), folder.filePath(QStringLiteral("curl.bin")), url});
    // -1 turns off the default time limit, so a large file can't cut the measurement short. The
    // clock started before the process did, so curl's launch counts in its time.
    curl.waitForFinished(-1);
    const double curlSeconds = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(folder.filePath(QStringLiteral("curl.bin")));

    // curl ran as a separate process, so its memory is in neither this figure nor the later peak.
    const qint64 baselineKB = statusKilobytes("VmRSS:");
    bool done = false;
    qint64 received = 0;
    QString failure;
    velm::ModelDownloadTask task(1, QUrl(url), folder.filePath(QStringLiteral("downloads")), {}, {});
    task.setCallbacks({[&](qint64 written, qint64) { received = written; },
                       [](const QString&) -> std::exception_ptr { return nullptr; },
                       [&](std::exception_ptr error) {
                           if (error) {
                               try {
                                   std::rethrow_exception(error);
                               } catch (const std::exception& e) {
                                   failure = QString::fromUtf8(e.what());
                               }
                           }
                           // Queued on app, the flag is set by the main thread's event loop,
                           // whichever thread reports the end. failure is written before the event
                           // is posted, so it is complete once the loop below sees done. Success
                           // and error both come through here, otherwise the loop would not end.
                           QMetaObject::invokeMethod(
                               &app, [&] { done = true; }, Qt::QueuedConnection);
                       }});
    clock.restart();
    task.resume();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double ourSeconds = double(clock.nsecsElapsed()) / 1e9;
    // VmHWM is the highest resident size since the process started, so it includes Qt and the
    // setup above, not just the download.
    const qint64 peakKB = statusKilobytes("VmHWM:");
    server.terminate();
    server.waitForFinished(3000);

    const double curlRate = double(megabytes) / curlSeconds;
    const double ourRate = double(megabytes) / ourSeconds;
    std::printf("curl:            %.1f MB/s (%.2f s, exit %d)\n", curlRate, curlSeconds, curl.exitCode());
    velm::bench::benchFigure("curl-throughput", curlRate, "MB/s");
    std::printf("model download:  %.1f MB/s (%.2f s, %lld bytes)%s%s\n", ourRate, ourSeconds,
                static_cast<long long>(received), failure.isEmpty() ? "" : " error: ", qPrintable(failure));
    velm::bench::benchFigure("model-download-throughput", ourRate, "MB/s");
    // The check for zero avoids a division by zero, for example when 0 megabytes were asked for.
    velm::bench::benchAtLeast("model-download-share-of-curl", curlRate > 0 ? ourRate / curlRate : 0, "ratio", 0.5);
    std::printf("peak memory:     %.1f MB (resident before the download %.1f MB)\n", double(peakKB) / 1024.0,
                double(baselineKB) / 1024.0);
    velm::bench::benchBelow("download-peak-memory", double(peakKB) / 1024.0, "MB", 64);
    const bool fastEnough = ourRate >= curlRate / 2.0;
    const bool smallEnough = peakKB < 64 * 1024;
    std::printf("throughput >= half of curl: %s; peak memory < 64 MB: %s\n", fastEnough ? "yes" : "NO",
                smallEnough ? "yes" : "NO");
    // A failed download gives exit status 1 even if both figures pass, since the rates are
    // computed from the requested size and not from the bytes received.
    return failure.isEmpty() && fastEnough && smallEnough ? 0 : 1;
}
