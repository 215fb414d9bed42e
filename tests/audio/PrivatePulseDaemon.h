#pragma once

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace velm::test {

/// A PulseAudio daemon of the test's own on a socket in a temporary folder,
/// made the server of every client in this process and its children.
class PrivatePulseDaemon {
public:
    /// `modules`: extra "--load=" arguments, loaded before the socket.
    explicit PrivatePulseDaemon(const QStringList& modules)
    {
        QDir().mkpath(m_dir.filePath("runtime"));
        const QString socket = m_dir.filePath("native");
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", m_dir.filePath("runtime").toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        QStringList arguments{"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--disable-shm=yes"};
        for (const QString& module : modules)
            arguments << QStringLiteral("--load=") + module;
        arguments << QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(QStringLiteral("pulseaudio"), arguments);
        if (!m_daemon.waitForStarted(5000))
            return;
        m_ready = waitUntil(
            [&] {
                QProcess info;
                info.start(QStringLiteral("pactl"), {"info"});
                return (info.waitForFinished(5000) && info.exitCode() == 0) || m_daemon.state() == QProcess::NotRunning;
            },
            10000);
        m_ready = m_ready && m_daemon.state() == QProcess::Running;
    }
    ~PrivatePulseDaemon()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    bool isReady() const { return m_ready; }
    std::string output() { return m_daemon.readAll().toStdString(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    /// Runs pactl; its trimmed output, or a null string when it failed. Its
    /// words are pactl's own, untranslated, whatever the locale.
    static QString pactl(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return {};
        const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return output.isNull() ? QStringLiteral("") : output;
    }

    static bool toolsInstalled(const QStringList& tools)
    {
        for (const QString& tool : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return false;
        }
        return true;
    }

private:
    TempDir m_dir;
    QProcess m_daemon;
    bool m_ready = false;
};

} // namespace velm::test
