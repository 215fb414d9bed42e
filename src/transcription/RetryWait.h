#pragma once

#include "util/Error.h"

#include <QCoroTask>

#include <functional>
#include <stop_token>

namespace velm {

/// The calling task was cancelled while it waited.
class CancellationError : public Error {
public:
    QString domain() const override { return QStringLiteral("CancellationError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override { return QStringLiteral("The operation was cancelled."); }
};

/// Waits `seconds` between attempts; throws CancellationError when `stop`
/// is requested first. Injected so tests run without real waits.
using RetrySleeper = std::function<QCoro::Task<void>(double seconds, std::stop_token stop)>;

/// Sleeps on the event loop, checking for a stop every 20 ms.
QCoro::Task<void> sleepUnlessStopped(double seconds, std::stop_token stop);

/// "2.0", "60.0", "1.5": a wait as the retry log lines write it.
QString waitText(double seconds);

} // namespace velm
