/*
 * Runs the application as a child process and keeps its output twice: the raw bytes in a log file,
 * and timestamped lines in memory that the log queries search. Output moves into both only when
 * readLog() runs, which the process's ready-read signal triggers while the event loop turns, so
 * waits go through waitUntil(). Separate short-lived processes on the same desktop open links or
 * start a second instance, leaving the main process and its captured lines alone.
 */
#include "VelmorandineProcess.h"

#include "DictationDesktop.h"
#include "ProcessGroup.h"
#include "SpeechEndpoint.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cstdio>

namespace velm::test {

// Only a reference to the desktop is kept, so it must outlive this object. The log file is just
// named here; start() opens it.
VelmorandineProcess::VelmorandineProcess(const DictationDesktop& desktop)
    : m_desktop(desktop), m_logFile(desktop.root() + QStringLiteral("/velmorandine.log"))
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLog(); });
}

VelmorandineProcess::~VelmorandineProcess()
{
    // The handler captures this, and m_lines and m_pending are destroyed before m_process, so a
    // late signal would reach dead members.
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    endGroup(m_process, 5000);
}

bool VelmorandineProcess::start(int timeoutMs, std::optional<QProcessEnvironment> environment)
{
    // Environment and channel mode apply only to a launch that follows. Merging brings stderr in
    // through the one channel readLog() drains.
    m_process.setProcessEnvironment(environment.value_or(m_desktop.environment()));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Append))
        qWarning("Cannot open the application log %s", qPrintable(m_logFile.fileName()));
    m_startedAtNs = monotonicNs();
    const bool started = m_terminal.isEmpty()
                             ? startInOwnGroup(m_process, QStringLiteral(VELM_E2E_APP), {})
                             : startOnTerminal(m_process, QStringLiteral(VELM_E2E_APP), {}, m_terminal);
    if (!started)
        return false;
    // An early exit also ends the wait, so a failed start need not use up the timeout; the last
    // isRunning() turns that case into false.
    return waitUntil([&] { return endpointAnswers() || !isRunning(); }, timeoutMs) && isRunning();
}

QString VelmorandineProcess::startProblem() const
{
    if (m_process.state() != QProcess::NotRunning)
        return {};
    if (m_process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("it was ended by signal %1 during its start").arg(m_process.exitCode());
    return QStringLiteral("it ended during its start with status %1%2")
        .arg(m_process.exitCode())
        .arg(m_process.exitCode() == 0 ? QStringLiteral(" (as a start that hands over to a running instance does)")
                                       : QString());
}

int VelmorandineProcess::stop(int timeoutMs)
{
    if (!isRunning()) {
        // Children may outlive the program, so the group is ended even when the program has
        // already gone.
        endGroup(m_process, 1000);
        return m_process.exitCode();
    }
    m_process.terminate();
    if (!waitUntil([&] { return !isRunning(); }, timeoutMs)) {
        // Said here: every caller only compares the status.
        std::fprintf(stderr, "The application did not end within %d ms of SIGTERM; its log ends:\n%s\n", timeoutMs,
                     qPrintable(log().right(3000)));
        endGroup(m_process, 1000);
        return -1;
    }
    endGroup(m_process, 1000); // whatever it started is ended with it
    if (m_process.exitStatus() != QProcess::NormalExit) {
        // Fetches output still buffered in QProcess, so the printed tail includes the last words
        // before the signal.
        readLog();
        std::fprintf(stderr, "The application was ended by signal %d after SIGTERM; its log ends:\n%s\n",
                     m_process.exitCode(), qPrintable(log().right(3000)));
        return -1;
    }
    return m_process.exitCode();
}

std::optional<int> VelmorandineProcess::waitForExit(int timeoutMs)
{
    if (!waitUntil([&] { return !isRunning(); }, timeoutMs))
        return std::nullopt;
    readLog();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

bench::ProcessMemory VelmorandineProcess::memory() const
{
    // QProcess reports process id 0 once the program has ended, so this needs a running one.
    return bench::processMemory(long(processId()));
}

QString VelmorandineProcess::log() const
{
    QString text;
    // Walks back from the newest line and stops at 6000 characters or more, keeping lines whole:
    // 5990 characters plus a 100-character line gives 6091. Older lines drop out here, while
    // lineCount() and lineArrival() search them all.
    for (qsizetype i = m_lines.size() - 1; i >= 0 && text.size() < 6000; --i)
        text.prepend(m_lines[i].text + QLatin1Char('\n'));
    return text;
}

int VelmorandineProcess::lineCount(const QString& text, qint64 sinceNs) const
{
    int count = 0;
    // The comparison is strict: passing a line's own stamp as sinceNs leaves out that line and
    // those completed in the same read.
    for (const LogLine& line : m_lines)
        count += line.arrivalNs > sinceNs && line.text.contains(text) ? 1 : 0;
    return count;
}

std::optional<qint64> VelmorandineProcess::lineArrival(const QString& text, qint64 sinceNs) const
{
    for (const LogLine& line : m_lines) {
        if (line.arrivalNs > sinceNs && line.text.contains(text))
            return line.arrivalNs;
    }
    return std::nullopt;
}

void VelmorandineProcess::readLog()
{
    const qint64 now = monotonicNs();
    const QByteArray bytes = m_process.readAllStandardOutput();
    m_logFile.write(bytes);
    m_logFile.flush();
    m_pending += bytes;
    qsizetype end;
    // Reading "ab\ncd" stores "ab" and keeps "cd" until its newline comes, stamped with that later
    // read. Decoding whole lines keeps a UTF-8 character split between reads intact.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.append({now, QString::fromUtf8(m_pending.left(end))});
        m_pending.remove(0, end + 1);
    }
}

bool VelmorandineProcess::endpointAnswers() const
{
    QLocalSocket probe;
    probe.connectToServer(QDir(m_desktop.runtimeFolder()).filePath(QStringLiteral("velmorandine.sock")));
    // Blocks for at most 100 ms per probe; start() repeats it until the endpoint accepts.
    const bool connected = probe.waitForConnected(100);
    if (connected)
        probe.disconnectFromServer();
    return connected;
}

namespace {

/// Runs a short program on the desktop while the event loop keeps turning.
int runBriefly(const DictationDesktop& desktop, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(desktop.environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(desktop.root() + QStringLiteral("/links.log"), QIODevice::Append);
    if (!startInOwnGroup(process, program, arguments))
        return -1;
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
        endGroup(process, 500);
        return -1;
    }
    // xdg-open may hand the link to a handler that is still at work.
    const qint64 group = groupOf(process);
    // Ending the group at once could kill a handler before it delivers the link. Members left
    // after 10 s are ended below without changing the result.
    waitUntil([&] { return livingMembers(group).isEmpty(); }, 10000);
    endGroup(process, 500);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int VelmorandineProcess::openWithDesktop(const QString& link)
{
    return runBriefly(m_desktop, QStringLiteral("xdg-open"), {link});
}

int VelmorandineProcess::openLinkInSecondInstance(const QString& link)
{
    return runBriefly(m_desktop, QStringLiteral(VELM_E2E_APP), {link});
}

QString VelmorandineProcess::command()
{
    return QStringLiteral(VELM_E2E_APP);
}

int VelmorandineProcess::startSecondInstance()
{
    return runBriefly(m_desktop, QStringLiteral(VELM_E2E_APP), {});
}

} // namespace velm::test
