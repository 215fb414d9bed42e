#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace velm {

/// The options the reporter starts with.
struct CrashReporterOptions {
    QString dataSourceName;            // where reports would go; a setting
    bool debug = false;
    QString environment = QStringLiteral("production");
    double tracesSampleRate = 0.05;
    double errorSampleRate = 0.5;
    bool enableNetworkTracking = true;
    int failedRequestStatusMin = 400;  // both bounds included
    int failedRequestStatusMax = 599;
    bool enableNetworkBreadcrumbs = true;
    bool enableFileIOTracing = true;
    bool enableAppHangTracking = true;
    double appHangTimeoutInterval = 5.0;
    bool enableAutoSessionTracking = true;
    bool attachStacktrace = true;
    bool enableTimeToFullDisplayTracing = false;
    bool enableSwiftAsyncStacktraces = true;
};

/// A performance span; scopes hold spans by identity.
class Span {
public:
    explicit Span(QString name) : m_name(std::move(name)) {}
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

/// The crash and error reporter. Any thread.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void start(const CrashReporterOptions& options) = 0;
    virtual bool isStarted() const = 0;
    /// Does nothing until started.
    virtual void captureError(const std::exception& error) = 0;
    virtual void addBreadcrumb(const QString& category, const QString& message) = 0;
    virtual void bindSpanToScope(std::shared_ptr<Span> span) = 0;
    /// Clears the scope's span only when it is this very span.
    virtual void unbindSpanFromScope(const std::shared_ptr<Span>& span) = 0;
    virtual std::shared_ptr<Span> scopeSpan() const = 0;
};

/// Writes what it captures as local report files; nothing is uploaded.
class LocalCrashReporter : public CrashReporter {
public:
    /// `reportFolder` is created on start. `random` returns values in [0, 1).
    explicit LocalCrashReporter(QString reportFolder, std::function<double()> random = {});
    ~LocalCrashReporter() override;

    void start(const CrashReporterOptions& options) override;
    bool isStarted() const override;
    void captureError(const std::exception& error) override;
    void addBreadcrumb(const QString& category, const QString& message) override;
    void bindSpanToScope(std::shared_ptr<Span> span) override;
    void unbindSpanFromScope(const std::shared_ptr<Span>& span) override;
    std::shared_ptr<Span> scopeSpan() const override;

    QString reportFolder() const { return m_reportFolder; }
    /// Installs handlers that write a backtrace for fatal signals. Once per process.
    void installFatalSignalHandlers();

private:
    QString m_reportFolder;
    std::function<double()> m_random;
    mutable std::mutex m_mutex;
    bool m_started = false;
    CrashReporterOptions m_options;
    std::shared_ptr<Span> m_span;
    QList<QPair<QDateTime, QString>> m_breadcrumbs;
};

/// The process-wide reporter that logError forwards to. Any thread.
CrashReporter& crashReporter();
void setCrashReporter(std::shared_ptr<CrashReporter> reporter);

/// The folder local reports go to: $XDG_STATE_HOME/velmorandine/crash-reports.
QString defaultCrashReportFolder();

/// Starts the process-wide reporter with the application's options; only
/// called when "errorLoggingEnabled" is true.
void startCrashReporter(const QString& dataSourceName = {});
void bindSpanToScope(std::shared_ptr<Span> span);
void unbindSpanFromScope(const std::shared_ptr<Span>& span);

} // namespace velm
