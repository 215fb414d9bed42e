/*
 * Puts the capture prefix on messages and forwards them with the caller's position.
 */
#include "vocabulary/CaptureLog.h"

#include "util/Logger.h"

namespace velm {

namespace {
const QString prefix = QStringLiteral("[VocabCapture] ");
}

void captureLog(const QString& message, std::source_location where)
{
    // Tested first, so a disabled debug level skips joining the strings.
    if (Logger::shared().isEnabled(LogLevel::debug))
        log(prefix + message, where.file_name(), long(where.line()), LogLevel::debug);
}

void captureLogLearned(const QString& message, std::source_location where)
{
    log(prefix + message, where.file_name(), long(where.line()), LogLevel::info);
}

} // namespace velm
