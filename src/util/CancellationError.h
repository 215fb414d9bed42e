#pragma once

#include "util/Error.h"

namespace velm {

/// Thrown by asynchronous work whose caller asked it to stop.
class CancellationError : public Error {
public:
    QString domain() const override { return QStringLiteral("CancellationError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override { return QStringLiteral("The operation was cancelled."); }
};

} // namespace velm
