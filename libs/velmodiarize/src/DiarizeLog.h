// The library's two text channels: errors on standard error with the library
// prefix, everything else through the settable log callback.
#pragma once

#include "velmodiarize/velmodiarize.h"

#include <string>

namespace diarize {

/// Any thread.
void logMessage(diar_log_level level, const std::string& message);

/// Any thread. The "Velmodiarize error: " line on standard error.
void logError(const std::string& message);

} // namespace diarize
