#include "dictation/ModeScriptRunner.h"

#include <QCoroProcess>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

#include <csignal>
#include <unistd.h>

namespace velm {

ModeScriptRunner::ModeScriptRunner(double timeLimitSeconds) : m_timeLimitSeconds(timeLimitSeconds) {}

QString ModeScriptRunner::preparedScript(const QString& script)
{
    // The reference expands to the text as data; the shell never parses the
    // text itself as code.
    QString prepared = script;
    prepared.replace(QLatin1String(kPlaceholder), QStringLiteral("${%1}").arg(QLatin1String(kTextVariable)));
    return prepared;
}

QCoro::Task<ModeScriptRunner::Outcome> ModeScriptRunner::run(QString script, QString text) const
{
    using Status = Outcome::Status;
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kTextVariable), text);
    process->setProcessEnvironment(environment);
    // Its own process group, so that the time limit also ends what it started.
    process->setChildProcessModifier([] { ::setsid(); });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments({QStringLiteral("-c"), preparedScript(script)});

    auto start = qCoro(*process).start();
    const bool started = co_await start;
    if (!started)
        co_return Outcome{Status::failed, QStringLiteral("/bin/sh could not be started")};
    process->write(text.toUtf8());
    process->closeWriteChannel();

    const int limitMs = int(m_timeLimitSeconds * 1000.0);
    auto finish = qCoro(*process).waitForFinished(limitMs);
    const bool finished = co_await finish;
    if (!finished && process->state() != QProcess::NotRunning) {
        const qint64 group = process->processId();
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
        auto reap = qCoro(*process).waitForFinished(2000);
        co_await reap;
        co_return Outcome{Status::timedOut, {}};
    }
    if (process->exitStatus() != QProcess::NormalExit)
        co_return Outcome{Status::failed, QStringLiteral("the script ended abnormally")};
    if (process->exitCode() != 0)
        co_return Outcome{Status::failed, QStringLiteral("the script exited with status %1").arg(process->exitCode())};
    co_return Outcome{Status::succeeded, {}};
}

} // namespace velm
