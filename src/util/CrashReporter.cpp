/*
 * Keeps errors and fatal signals as local files in one folder. A reported error passes through
 * captureError, which samples it, adds the bound span and the recent breadcrumbs, and writes a
 * JSON file of its own. A fatal signal goes to a handler that touches no reporter object and
 * relies on a path which installFatalSignalHandlers prepared. The process-wide reporter is created
 * on first use, but it keeps no errors or breadcrumbs until it is started.
 */
#include "util/CrashReporter.h"

#include "util/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUuid>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace velm {

namespace {

std::mutex g_reporterMutex;
std::shared_ptr<CrashReporter> g_reporter;

// Written by the signal handler, which may only use async-signal-safe calls:
// the report path is prepared in advance.
char g_fatalReportPath[4096];
volatile sig_atomic_t g_handlingFatalSignal = 0;

void writeAllToFd(int fd, const char* text)
{
    ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

extern "C" void handleFatalSignal(int signalNumber)
{
    // A fatal signal that arrives while a report is being written skips the report and takes the
    // default action, so a failing handler cannot start over again and again.
    if (g_handlingFatalSignal) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    g_handlingFatalSignal = 1;
    // The file is readable by its owner only, and a report left by an earlier process with the
    // same id is overwritten.
    const int fd = ::open(g_fatalReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAllToFd(fd, "fatal signal: ");
        writeAllToFd(fd, strsignal(signalNumber));
        writeAllToFd(fd, "\n");
        void* frames[128];
        const int count = backtrace(frames, 128);
        backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // With the default action back in place, raising the signal again ends the process by that
    // same signal, so the parent process sees the real cause and a core dump remains possible.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

LocalCrashReporter::LocalCrashReporter(QString reportFolder, std::function<double()> random)
    : m_reportFolder(std::move(reportFolder)), m_random(std::move(random))
{
    // Without a source of its own the reporter draws from Qt's global generator; a source passed
    // in makes the sampling predictable.
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

LocalCrashReporter::~LocalCrashReporter() = default;

void LocalCrashReporter::start(const CrashReporterOptions& options)
{
    std::lock_guard lock(m_mutex);
    m_options = options;
    m_started = true;
    QDir().mkpath(m_reportFolder);
}

bool LocalCrashReporter::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

void LocalCrashReporter::captureError(const std::exception& error)
{
    QJsonObject report;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        // Draws lie in [0, 1), so a rate of 0.5 keeps those below 0.5, about half; a rate of 1
        // keeps every error and 0 keeps none.
        if (m_random() >= m_options.errorSampleRate)
            return;
        report.insert(QStringLiteral("environment"), m_options.environment);
        report.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        report.insert(QStringLiteral("description"), localizedDescriptionOf(error));
        // Only the application's own Error carries a domain and a code; for other exceptions these
        // keys are absent.
        if (const auto* appError = dynamic_cast<const Error*>(&error)) {
            report.insert(QStringLiteral("domain"), appError->domain());
            report.insert(QStringLiteral("code"), appError->code());
        }
        if (m_span)
            report.insert(QStringLiteral("span"), m_span->name());
        QJsonArray crumbs;
        for (const auto& [when, text] : m_breadcrumbs)
            crumbs.append(when.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text);
        report.insert(QStringLiteral("breadcrumbs"), crumbs);
    }
    // Written after the lock is released, so slow disk access does not hold up threads that add
    // breadcrumbs. The fresh UUID keeps captures on several threads from writing to the same file.
    QFile file(m_reportFolder + QStringLiteral("/error-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(report).toJson());
}

void LocalCrashReporter::addBreadcrumb(const QString& category, const QString& message)
{
    std::lock_guard lock(m_mutex);
    if (!m_started)
        return;
    m_breadcrumbs.append({QDateTime::currentDateTimeUtc(), category + QStringLiteral(": ") + message});
    constexpr int kMaxBreadcrumbs = 100;
    // The oldest go first: the 101st breadcrumb pushes out the first.
    while (m_breadcrumbs.size() > kMaxBreadcrumbs)
        m_breadcrumbs.removeFirst();
}

void LocalCrashReporter::bindSpanToScope(std::shared_ptr<Span> span)
{
    std::lock_guard lock(m_mutex);
    m_span = std::move(span);
}

void LocalCrashReporter::unbindSpanFromScope(const std::shared_ptr<Span>& span)
{
    std::lock_guard lock(m_mutex);
    // Compared by identity, so a span that ends late cannot clear its successor: bind A, bind B,
    // unbind A leaves B bound.
    if (m_span.get() == span.get())
        m_span.reset();
}

std::shared_ptr<Span> LocalCrashReporter::scopeSpan() const
{
    std::lock_guard lock(m_mutex);
    return m_span;
}

void LocalCrashReporter::installFatalSignalHandlers()
{
    // The handler's open() can create the file but not its folder, so the folder has to exist
    // before a signal arrives.
    QDir().mkpath(m_reportFolder);
    const QByteArray path =
        QFile::encodeName(m_reportFolder + QStringLiteral("/crash-%1.txt").arg(QCoreApplication::applicationPid()));
    // The last byte is never written and the static buffer starts zeroed, so even a path cut at
    // 4095 bytes stays terminated.
    std::strncpy(g_fatalReportPath, path.constData(), sizeof g_fatalReportPath - 1);
    // Load the unwinder now: backtrace() may allocate on its first call.
    void* warmUp[1];
    backtrace(warmUp, 1);
    for (int signalNumber : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(signalNumber, handleFatalSignal);
}

CrashReporter& crashReporter()
{
    std::lock_guard lock(g_reporterMutex);
    // Also reached after setCrashReporter was given null: the next call then makes a new
    // LocalCrashReporter, which is not started.
    if (!g_reporter)
        g_reporter = std::make_shared<LocalCrashReporter>(defaultCrashReportFolder());
    return *g_reporter;
}

void setCrashReporter(std::shared_ptr<CrashReporter> reporter)
{
    std::lock_guard lock(g_reporterMutex);
    g_reporter = std::move(reporter);
}

QString defaultCrashReportFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velmorandine/crash-reports");
}

void startCrashReporter(const QString& dataSourceName)
{
    CrashReporterOptions options;
    options.dataSourceName = dataSourceName;
    auto& reporter = crashReporter();
    reporter.start(options);
    // A reporter of another type, set beforehand, is started but gets no signal handlers from
    // here.
    if (auto* local = dynamic_cast<LocalCrashReporter*>(&reporter))
        local->installFatalSignalHandlers();
}

void bindSpanToScope(std::shared_ptr<Span> span)
{
    crashReporter().bindSpanToScope(std::move(span));
}

void unbindSpanFromScope(const std::shared_ptr<Span>& span)
{
    crashReporter().unbindSpanFromScope(span);
}

} // namespace velm
