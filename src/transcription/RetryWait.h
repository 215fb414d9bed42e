#pragma once

#include "util/CancellationError.h"

#include <QCoroTask>

#include <functional>
#include <stop_token>

namespace velm {

/// Waits `seconds` between attempts; throws CancellationError when `stop`
/// is requested first. Injected so tests run without real waits.
using RetrySleeper = std::function<QCoro::Task<void>(double seconds, std::stop_token stop)>;

/// Sleeps on the event loop, checking for a stop every 20 ms.
QCoro::Task<void> sleepUnlessStopped(double seconds, std::stop_token stop);

/// "2.0", "60.0", "1.5": a wait as the retry log lines write it.
QString waitText(double seconds);

} // namespace velm
