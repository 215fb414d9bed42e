/*
 * Holds the process-wide state of the library: whether the backend is started, the log threshold
 * and the last error message. init() and shutdown() swap an atomic flag, so repeated calls do not
 * start or stop the backend twice. Failures in either go through setError(), which stores the
 * message under a mutex and logs it.
 */
#include "Library.h"

#include "ModelBackend.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace velmollm {

namespace {

std::atomic<bool> g_initialized{false};
std::atomic<int> g_logThreshold{0};
std::mutex g_errorMutex;
std::string g_lastError;

} // namespace

bool init()
{
    if (g_initialized.exchange(true))
        return true;
    try {
        setLogThreshold(0);
        startBackendLibrary();
        return true;
    } catch (const std::exception& error) {
        setError(ErrorCode::InternalError, std::string("Exception during initialization: ") + error.what());
        // Clears the flag again so that a later init() can retry.
        g_initialized = false;
        return false;
    }
}

void shutdown()
{
    if (!g_initialized.exchange(false))
        return;
    try {
        stopBackendLibrary();
    } catch (const std::exception& error) {
        setError(ErrorCode::InternalError, std::string("Exception during shutdown: ") + error.what());
    }
}

bool isInitialized()
{
    return g_initialized.load();
}

void setError(ErrorCode, const std::string& message)
{
    std::lock_guard lock(g_errorMutex);
    g_lastError = message;
    log(LogLevel::error, "%s\n", message.c_str());
}

std::string getLastError()
{
    std::lock_guard lock(g_errorMutex);
    return g_lastError;
}

void setLogThreshold(int threshold)
{
    g_logThreshold = threshold;
}

int logThreshold()
{
    return g_logThreshold.load(std::memory_order_relaxed);
}

bool logEnabled(LogLevel level)
{
    // A threshold of 2 lets errors and warnings through and drops info (3); output passes at any
    // threshold.
    return level == LogLevel::output || logThreshold() >= static_cast<int>(level);
}

void log(LogLevel level, const char* format, ...)
{
    if (!logEnabled(level))
        return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

} // namespace velmollm
