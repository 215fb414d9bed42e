// Cold start of the real application under Xvfb: time from exec until the
// single-instance endpoint answers (the application is in its event loop),
// resident memory once idle, and the time a SIGTERM takes to end it.
// Run by hand: velm_app_startup_bench <path to velmorandine>
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include "../../support/BenchFigure.h"

namespace {

long residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <velmorandine binary>\n", argv[0]);
        return 2;
    }
    velm::test::XvfbServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("HOME"), runtime.path());
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + runtime.filePath("no-sound-server"));
    environment.insert(QStringLiteral("VELMORANDINE_NO_JOURNAL"), QStringLiteral("1"));
    const QString socket = QDir(runtime.path()).filePath(QStringLiteral("velmorandine.sock"));

    for (int run = 0; run < 3; ++run) {
        QProcess application;
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        application.start(QString::fromLocal8Bit(argv[1]), {});
        if (!application.waitForStarted(5000))
            return 1;
        qint64 readyMs = -1;
        while (timer.elapsed() < 10000) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            if (probe.waitForConnected(50)) {
                readyMs = timer.elapsed();
                probe.disconnectFromServer();
                break;
            }
            QThread::msleep(5);
        }
        QThread::msleep(2000);
        const long rss = residentKilobytes(application.processId());
        timer.restart();
        application.terminate();
        application.waitForFinished(20000);
        std::printf("run %d: ready after %lld ms, idle resident %.1f MB, SIGTERM to exit %lld ms\n", run + 1,
                    static_cast<long long>(readyMs), rss / 1024.0, static_cast<long long>(timer.elapsed()));
        velm::bench::benchFigure("ready-after-start", double(readyMs), "ms");
        velm::bench::benchFigure("idle-resident", rss / 1024.0, "MB");
    }
    return 0;
}
