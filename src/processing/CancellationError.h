#pragma once

#include "util/CancellationError.h"

namespace velm {

/// True when `error` holds a CancellationError.
bool isCancellation(const std::exception_ptr& error);

} // namespace velm
