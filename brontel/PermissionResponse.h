/*
 * Holds the decision on a permission request as a plain value and declares the functions that
 * write decisions as JSON.
 */
#pragma once

#include <optional>
#include <string>

namespace brontel {

enum class PermissionBehavior { Allow, Deny };

// The decision of every handler for a permission request.
struct PermissionResponse {
    // A response that nobody filled in refuses the request.
    PermissionBehavior behavior = PermissionBehavior::Deny;
    std::optional<std::string> message;

    static PermissionResponse allow() { return {PermissionBehavior::Allow, std::nullopt}; }
    static PermissionResponse deny(std::optional<std::string> message = std::nullopt) {
        return {PermissionBehavior::Deny, std::move(message)};
    }
    // An absent message and an empty one compare unequal, though both give the same JSON.
    bool operator==(const PermissionResponse&) const = default;
};

// {"hookSpecificOutput":{"decision":{"behavior":..,"message":..},"hookEventName":"PermissionRequest"}}
std::string permissionDecisionJson(const PermissionResponse& response);
// {"decision":"block","reason":..}
std::string stopDecisionJson(const std::string& reason);

}  // namespace brontel
