/*
 * Reports an uncaught exception and brings the application back to a state where a new dictation
 * can start. The two halves are joined by a notification: handleUncaughtException logs, reports
 * and posts it, and the observer set up in the constructor answers by running recover() on the
 * main thread. Other code that posts the same notification gets the recovery without a report.
 */
#include "app/ExceptionRecovery.h"

#include "app/RecordingEngine.h"
#include "app/UncaughtExceptions.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QPointer>

namespace velm {
namespace {

/// The report of an uncaught exception, as the crash reporter files errors.
class UncaughtExceptionReport final : public std::exception {
public:
    // The UTF-8 bytes are kept in a member, so the pointer from what() stays valid as long as the
    // report exists.
    explicit UncaughtExceptionReport(QString message) : m_message(message.toUtf8()) {}
    const char* what() const noexcept override { return m_message.constData(); }

private:
    QByteArray m_message;
};

} // namespace

ExceptionRecovery::ExceptionRecovery(RecordingEngine* engine, NotificationCenter& bus, CrashReporter& reporter,
                                     std::function<void()> closeRecordingWindow, QObject* parent)
    : QObject(parent), m_engine(engine), m_bus(bus), m_reporter(reporter),
      m_closeRecordingWindow(std::move(closeRecordingWindow))
{
    m_bus.addObserver(QString(notifications::applicationRecoveryNeeded), this, [this](const Notification&) {
        QPointer<ExceptionRecovery> self(this);
        postToMain([self] {
            if (self)
                self->recover();
        });
    });
}

void ExceptionRecovery::install()
{
    // The handler is process-wide and can outlast this object. The QPointer is then null and the
    // handler does nothing.
    QPointer<ExceptionRecovery> self(this);
    setUncaughtExceptionHandler([self](const UncaughtException& exception) {
        if (self)
            self->handleUncaughtException(exception);
    });
    installTerminateReporter();
}

QString ExceptionRecovery::logText(const UncaughtException& exception)
{
    return QStringLiteral("Uncaught exception: ") + exception.name + QStringLiteral("\nReason: ") + exception.reason +
           QStringLiteral("\nStack trace:\n") + exception.stack;
}

QString ExceptionRecovery::reportMessage(const UncaughtException& exception)
{
    // A name of "std::bad_alloc" with the reason "no memory" gives "NSException: std::bad_alloc —
    // no memory".
    return QStringLiteral("NSException: ") + exception.name + QStringLiteral(" \u2014 ") + exception.reason;
}

void ExceptionRecovery::handleUncaughtException(const UncaughtException& exception)
{
    logMessageWithError(logText(exception));
    // The scope and the message are handed over whether or not the reporter
    // was started; an unstarted reporter drops them.
    m_reporter.addBreadcrumb(QStringLiteral("nsexception.name"), exception.name);
    // The breadcrumbs go in before captureError, so they are already there when the error is
    // filed.
    m_reporter.addBreadcrumb(QStringLiteral("nsexception.reason"), exception.reason);
    m_reporter.addBreadcrumb(QStringLiteral("nsexception.callStack"), exception.stack);
    m_reporter.captureError(UncaughtExceptionReport(reportMessage(exception)));
    m_bus.postOnMain(QString(notifications::applicationRecoveryNeeded));
}

void ExceptionRecovery::recover()
{
    // Without an engine the recovery still closes the window and emits recovered().
    if (m_engine) {
        // A capture left running would keep the microphone and the session,
        // and the next start would be refused: cancel it before going back to ready.
        if (m_engine->isStartingRecording() || m_engine->currentState() == RecordingState::recording) {
            logMessage("Recovery cancels the recording in progress");
            // The engine is a parameter and not a capture: parameters are copied into the
            // coroutine frame, while captures would vanish with this temporary lambda. The task is
            // not awaited, so recover() goes on once the cancelling first suspends.
            [](RecordingEngine* engine) -> QCoro::Task<void> {
                auto cancelling = engine->cancelRecording();
                co_await std::move(cancelling);
            }(m_engine);
        }
        m_engine->setState(RecordingState::ready);
    }
    if (m_closeRecordingWindow)
        m_closeRecordingWindow();
    emit recovered();
}

} // namespace velm
