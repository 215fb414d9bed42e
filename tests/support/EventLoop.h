#pragma once

#include <functional>

namespace velm::test {

/// Runs the Qt event loop until `condition` holds or `timeoutMs` passes;
/// returns whether it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

/// Runs the Qt event loop for `milliseconds`.
void spinFor(int milliseconds);

} // namespace velm::test
