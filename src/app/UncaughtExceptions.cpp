/*
 * Turns an escaped exception into a name, a reason and a stack, and passes these to one
 * process-wide handler or, when none is set, to the log. Two routes lead to
 * reportUncaughtException: the catch around a Qt event delivery, after which the program goes on,
 * and the terminate handler, which aborts afterwards. The handler slot is shared between threads
 * and guarded by one mutex.
 */
#include "app/UncaughtExceptions.h"

#include "util/Logger.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace velm {
namespace {

std::mutex& handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

UncaughtExceptionHandler& handlerSlot()
{
    static UncaughtExceptionHandler handler;
    return handler;
}

QString demangled(const char* name)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, so the buffer goes back through free. A name it cannot
    // read gives a non-zero status and is shown mangled.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

QString currentStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    // The strings lie in the one block that backtrace_symbols allocates: free the array, not its
    // entries.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    QStringList lines;
    for (int index = 0; symbols && index < count; ++index)
        lines << QString::fromUtf8(symbols.get()[index]);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

UncaughtException UncaughtException::from(std::exception_ptr exception)
{
    UncaughtException described;
    described.stack = currentStack();
    try {
        // Rethrowing gives access to what the exception_ptr holds. A null pointer skips both catch
        // blocks and leaves the name empty. A thrown int 42 gets the name "int" and the default
        // reason.
        if (exception)
            std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        described.name = demangled(typeid(error).name());
        described.reason = QString::fromUtf8(error.what());
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        described.name = type ? demangled(type->name()) : QStringLiteral("unknown");
    }
    if (described.reason.isEmpty())
        described.reason = QStringLiteral("No reason provided");
    return described;
}

void setUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    std::lock_guard lock(handlerMutex());
    handlerSlot() = std::move(handler);
}

void reportUncaughtException(std::exception_ptr exception)
{
    const UncaughtException described = UncaughtException::from(exception);
    UncaughtExceptionHandler handler;
    {
        // The handler is copied under the lock but called after its release, so it may itself set
        // another handler without a deadlock.
        std::lock_guard lock(handlerMutex());
        handler = handlerSlot();
    }
    if (handler) {
        handler(described);
        return;
    }
    logErrorMessage(QStringLiteral("Uncaught exception: ") + described.name + QStringLiteral("\nReason: ") +
                    described.reason);
}

void installTerminateReporter()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::set_terminate([] {
            if (std::exception_ptr exception = std::current_exception())
                reportUncaughtException(exception);
            else
                logErrorMessage("The process ends without an exception (terminate)");
            // A terminate handler must not return.
            std::abort();
        });
    });
}

bool RecoveringApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverReportingExceptions([&] { return QApplication::notify(receiver, event); });
}

bool RecoveringApplication::deliverReportingExceptions(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        reportUncaughtException(std::current_exception());
    }
    return false;
}

} // namespace velm
