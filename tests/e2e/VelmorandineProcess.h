#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/ProcessMemory.h"

#include <optional>

namespace velm::test {

class DictationDesktop;

/// The real velmorandine binary on a test desktop.
class VelmorandineProcess {
public:
    explicit VelmorandineProcess(const DictationDesktop& desktop);
    ~VelmorandineProcess();

    /// Starts it and waits until its single-instance endpoint answers; in
    /// `environment` instead of the desktop's when one is given.
    bool start(int timeoutMs = 20000, std::optional<QProcessEnvironment> environment = std::nullopt);
    /// The next start runs it on this terminal (a pseudo-terminal's other
    /// end), as the controlling terminal of a session of its own; empty: none.
    void setTerminal(const QString& path) { m_terminal = path; }
    /// SIGTERM, as a session end sends it; its exit code, -1 when it had to be killed.
    int stop(int timeoutMs = 10000);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    /// Waits for it to end by itself: its exit code, -1 when it crashed (a
    /// signal ended it), none while it still runs.
    std::optional<int> waitForExit(int timeoutMs);
    /// The signal that ended it, 0 when it ended by itself or still runs.
    int endingSignal() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit
                   ? m_process.exitCode()
                   : 0;
    }
    qint64 processId() const { return m_process.processId(); }
    /// CLOCK_MONOTONIC nanoseconds just before the process was started.
    qint64 startedAtNs() const { return m_startedAtNs; }
    /// Its private memory, PSS and RSS now, as a process monitor reads them.
    bench::ProcessMemory memory() const;
    /// The end of what it logged.
    QString log() const;
    /// Why the last start failed, when the program ended during it: its
    /// status (a start that finds another instance hands over and ends with
    /// 0) or its signal; empty otherwise.
    QString startProblem() const;
    /// CLOCK_MONOTONIC nanoseconds when the first line holding `text` and
    /// read after `sinceNs` arrived (lines are stamped as the test reads
    /// them, within a few milliseconds); none when there is none yet.
    std::optional<qint64> lineArrival(const QString& text, qint64 sinceNs) const;
    /// How many log lines containing `text` arrived after `sinceNs`.
    int lineCount(const QString& text, qint64 sinceNs) const;

    /// Runs `xdg-open link` on the desktop; its exit code.
    int openWithDesktop(const QString& link);
    /// Starts the program a second time with `link`, which it hands over to
    /// the running one (as the desktop does for a registered scheme); its exit code.
    int openLinkInSecondInstance(const QString& link);
    /// The command on PATH of the build under test, as a key binding names it.
    static QString command();
    /// Starts the program a second time without arguments, as the desktop
    /// entry does; its exit code.
    int startSecondInstance();

private:
    struct LogLine {
        qint64 arrivalNs;
        QString text;
    };
    bool endpointAnswers() const;
    void readLog();

    const DictationDesktop& m_desktop;
    QProcess m_process;
    QFile m_logFile;
    QByteArray m_pending;
    QList<LogLine> m_lines;
    qint64 m_startedAtNs = 0;
    QString m_terminal;
};

} // namespace velm::test
