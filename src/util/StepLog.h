#pragma once

#include "util/Logger.h"

#include <ctime>

namespace velm {

/// A debug line "Dictation step: <step> at <ms>" on CLOCK_MONOTONIC, the
/// clock every process of the session shares, so that where a dictation's
/// time goes can be read off the log beside the stop key's own time. Steps
/// name what happened, never what was said. Any thread.
inline void logDictationStep(const char* step, std::source_location where = std::source_location::current())
{
    if (!Logger::shared().isEnabled(LogLevel::debug))
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 ms = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    log(QStringLiteral("Dictation step: %1 at %2 ms").arg(QLatin1String(step)).arg(ms), where.file_name(),
        long(where.line()), LogLevel::debug);
}

} // namespace velm
