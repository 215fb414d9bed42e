#pragma once

#include "brontel/Environment.h"
#include "brontel/Files.h"
#include "brontel/Log.h"
#include "brontel/Markers.h"
#include "brontel/Paths.h"
#include "brontel/Relay.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brontel {

// Standard input is read up to this size; a larger payload is answered as one
// that cannot be decoded (the same bound as a whole file read from a path).
constexpr std::size_t kMaxInputBytes = files::kMaxWholeFileBytes;

// Everything one hook run reads and writes, so handlers can run in tests.
struct HookContext {
    std::string input;   // standard input, as read; empty when too large
    bool inputTooLarge = false;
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

// Logs a redacted summary of standard input and returns it unchanged; nullopt
// when it was past kMaxInputBytes, which the handler treats as undecodable.
std::optional<std::string_view> readAndLogStdin(const HookContext& context);

// A request of this run, with the project name and branch of `cwd`.
RelayRequest buildRelayRequest(Agent agent, const std::string& status, const std::string& sessionId,
                               const std::string& cwd, const std::string& summary, const std::string& fullMessage,
                               const std::string& title, std::optional<std::string> fileKey);

// Relays the final message of a turn (nothing when it is empty); a reply goes
// back to the agent as a block decision. Returns the exit status.
int relayFinishedTurn(HookContext& context, Agent agent, const std::string& sessionId, const std::string& cwd,
                      const std::string& title, const std::string& finalMessage);

// Logs the event, then false when it is not to be handled: a non-stop event
// while stop_hook_active is set, or the agent disabled for the session or cwd.
bool shouldHandleEvent(const HookContext& context, const std::string& sessionId, const std::string& cwd,
                       const std::optional<std::string>& hookEventName, std::optional<bool> stopHookActive);

// The exit status when a run ends before its event is dispatched: 1 when the
// input could not be decoded, 0 when the event is not to be handled.
template <typename Input>
std::optional<int> exitBeforeDispatch(const HookContext& context, const std::optional<Input>& input) {
    if (!input) {
        log("Failed to decode JSON");
        return 1;
    }
    if (shouldHandleEvent(context, input->sessionId, input->cwd, input->hookEventName, input->stopHookActive)) {
        return std::nullopt;
    }
    return 0;
}

// Lower-cased with every "_" removed ("pre_tool_use" -> "pretooluse").
std::string normalizedEventName(const std::string& name);

}  // namespace brontel
