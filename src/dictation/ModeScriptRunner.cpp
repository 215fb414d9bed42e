#include "dictation/ModeScriptRunner.h"

#include <QCoroProcess>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "util/OneShotEvent.h"

#include <algorithm>

#include <memory>

#include <csignal>
#include <unistd.h>

namespace velm {

namespace {

/// True once the process runs; false as soon as it failed to start, or when
/// it is still starting after `boundMs`.
QCoro::Task<bool> started(QProcess& process, int boundMs)
{
    if (process.state() != QProcess::Starting)
        co_return process.state() == QProcess::Running;
    // QProcess tells a failed start only through errorOccurred: waiting for
    // started() alone would wait the whole bound for nothing.
    auto settled = std::make_shared<OneShotEvent>();
    QObject guard;
    // Queued: the coroutine resumes after QProcess has finished emitting,
    // never inside its signal.
    QObject::connect(
        &process, &QProcess::started, &guard, [settled] { settled->set(); }, Qt::QueuedConnection);
    QObject::connect(
        &process, &QProcess::errorOccurred, &guard,
        [settled](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                settled->set();
        },
        Qt::QueuedConnection);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &guard, [settled] { settled->set(); });
    bound.start(boundMs);
    co_await settled->wait();
    co_return process.state() == QProcess::Running;
}

} // namespace

ModeScriptRunner::ModeScriptRunner(double timeLimitSeconds, QString shell)
    : m_timeLimitSeconds(timeLimitSeconds), m_shell(std::move(shell))
{
}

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
    process->setProgram(m_shell);
    process->setArguments({QStringLiteral("-c"), preparedScript(script)});

    process->start();
    auto start = started(*process, std::max(1000, int(m_timeLimitSeconds * 1000.0)));
    const bool running = co_await start;
    if (!running) {
        process->kill();
        co_return Outcome{Status::failed, m_shell + QStringLiteral(" could not be started: ") + process->errorString()};
    }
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
