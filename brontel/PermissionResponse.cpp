/*
 * Builds the compact JSON replies for a permission request and for a stop.
 */
#include "brontel/PermissionResponse.h"

#include "brontel/Json.h"

namespace brontel {

std::string permissionDecisionJson(const PermissionResponse& response) {
    json::Json decision = {
        {"behavior", response.behavior == PermissionBehavior::Allow ? "allow" : "deny"},
        {"message", response.message.value_or("")},
    };
    return json::compact({{"hookSpecificOutput", {{"decision", decision}, {"hookEventName", "PermissionRequest"}}}});
}

std::string stopDecisionJson(const std::string& reason) {
    return json::compact({{"decision", "block"}, {"reason", reason}});
}

}  // namespace brontel
