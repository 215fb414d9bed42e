#include "app/SessionEndExit.h"

#include "app/ApplicationLifecycle.h"
#include "platform/linux/X11Display.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace velm {

namespace {

std::atomic<ApplicationLifecycle*> g_lifecycle{nullptr};
std::atomic<QThread*> g_mainThread{nullptr};

/// The status Xlib and the toolkit end the process with.
constexpr int kExitStatus = EXIT_FAILURE;

void endAtOnce(const char* reason)
{
    if (!g_lifecycle.load())
        return; // not around the event loop: the ordinary end
    if (QThread::currentThread() != g_mainThread.load()) {
        // The participants live on the main thread, which finds the same
        // display gone in a moment and ends the process from there.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::fflush(nullptr);
        std::_Exit(kExitStatus);
    }
    ApplicationLifecycle* lifecycle = g_lifecycle.exchange(nullptr);
    if (!lifecycle)
        return;
    // Not the session's end, which the session tells before its display
    // goes (what it stored then is not stored again): the display went away
    // under the program, which keeps what it can before it ends.
    logMessage(QStringLiteral("The display went away under the application (%1): closing what it holds")
                   .arg(QLatin1String(reason)));
    lifecycle->finishAtOnce();
    // No static destructor runs: the threads of the services still run and use them.
    std::fflush(nullptr);
    std::_Exit(kExitStatus);
}

std::atomic<QtMessageHandler> g_previousMessageHandler{nullptr};

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (const QtMessageHandler previous = g_previousMessageHandler.load())
        previous(type, context, message);
    // Qt's X11 connection says this just before it calls exit(1).
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")))
        endAtOnce("the display connection broke");
}

void onDisplayLost()
{
    endAtOnce("the display connection broke");
}

} // namespace

SessionEndExit::SessionEndExit(ApplicationLifecycle& lifecycle)
{
    g_mainThread.store(QThread::currentThread());
    g_lifecycle.store(&lifecycle);
    // Both are told before exit() begins, while every static object lives.
    X11Display::setConnectionLostHandler(&onDisplayLost);
    g_previousMessageHandler.store(qInstallMessageHandler(&onMessage));
}

SessionEndExit::~SessionEndExit()
{
    qInstallMessageHandler(g_previousMessageHandler.load());
    X11Display::setConnectionLostHandler(nullptr);
    g_lifecycle.store(nullptr);
}

} // namespace velm
