/*
 * Holds one process-wide log callback with its user pointer, and writes errors straight to
 * standard error without consulting it.
 */
#include "DiarizeLog.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_logLock;
diar_log_callback g_callback = nullptr;
void* g_userData = nullptr;

} // namespace

extern "C" void diar_log_set_callback(diar_log_callback callback, void* user_data)
{
    // Both values change under one lock, so a callback never runs with another registration's user
    // data.
    std::lock_guard lock(g_logLock);
    g_callback = callback;
    g_userData = user_data;
}

extern "C" void diar_log_error(const char* message)
{
    std::fprintf(stderr, "Velmodiarize error: %s\n", message ? message : "Unknown error");
    std::fflush(stderr);
}

namespace diarize {

void logMessage(diar_log_level level, const std::string& message)
{
    diar_log_callback callback;
    void* userData;
    {
        // Copied out so the callback runs unlocked and may itself log or replace the callback
        // without deadlock.
        std::lock_guard lock(g_logLock);
        callback = g_callback;
        userData = g_userData;
    }
    if (callback)
        callback(level, message.c_str(), userData);
}

void logError(const std::string& message)
{
    diar_log_error(message.c_str());
}

} // namespace diarize
