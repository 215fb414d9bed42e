#pragma once

#include "brontel/Environment.h"
#include "brontel/Markers.h"
#include "brontel/Paths.h"
#include "brontel/Relay.h"

#include <cstdint>
#include <functional>
#include <string>

namespace brontel {

// Everything one hook run reads and writes, so handlers can run in tests.
struct HookContext {
    std::string input;   // standard input, as read
    std::string output;  // the decision JSON for standard output
    Environment env;
    Paths paths;
    Relay* relay = nullptr;
    std::function<std::int64_t()> unixTime;     // whole seconds since 1970
    std::function<double()> now;                // seconds since 1970
    std::function<void(double seconds)> pause;  // short blocking pauses

    Markers markers() const { return Markers(paths.agentFolder); }
    // At most one decision is written; the first one wins.
    void emit(std::string decision) {
        if (output.empty()) output = std::move(decision);
    }
};

// Fills the clocks and pauses with the real ones.
void useSystemClock(HookContext& context);

// Logs a redacted summary of standard input and returns it unchanged.
const std::string& readAndLogStdin(const HookContext& context);

// Lower-cased with every "_" removed ("pre_tool_use" -> "pretooluse").
std::string normalizedEventName(const std::string& name);

}  // namespace brontel
