#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace velm {

/// An exception nothing caught, as the log and the report show it.
struct UncaughtException {
    QString name;   ///< The exception's type.
    QString reason; ///< Its message, "No reason provided" when it has none.
    QString stack;  ///< One frame per line, taken where it was caught.

    static UncaughtException from(std::exception_ptr exception);
};

/// Where exceptions that escape an event handler go. Any thread; the
/// handler runs on the thread of the exception.
using UncaughtExceptionHandler = std::function<void(const UncaughtException&)>;
void setUncaughtExceptionHandler(UncaughtExceptionHandler handler);
/// Hands the exception to the handler (or logs it when there is none).
void reportUncaughtException(std::exception_ptr exception);
/// For exceptions that end the process (a thread's, a noexcept boundary):
/// reports them like the others before the process aborts. Once per process.
void installTerminateReporter();

/// The application object: an exception that escapes an event handler is
/// reported and the event dropped, so the program keeps running.
class RecoveringApplication : public QApplication {
public:
    RecoveringApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
    /// Runs one delivery; an exception it throws is reported and the answer is false.
    static bool deliverReportingExceptions(const std::function<bool()>& deliver);
};

} // namespace velm
