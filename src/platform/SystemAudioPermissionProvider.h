#pragma once

#include <functional>

namespace velm {

/// Whether this program may capture what the computer plays.
enum class PermissionStatus { granted, denied, unknown };

/// Where the system keeps the system-audio capture permission.
class SystemAudioPermissionProvider {
public:
    virtual ~SystemAudioPermissionProvider() = default;
    /// The current answer, without asking the user. Any thread; may block
    /// briefly.
    virtual PermissionStatus preflight() = 0;
    /// Asks for the permission. False when it cannot be asked (the
    /// completion is then never called); otherwise the completion receives
    /// the granted flag, on any thread.
    virtual bool request(std::function<void(bool granted)> completion) = 0;
    /// Opens the system's place for this permission; false when there is none.
    virtual bool openPrivacySettings() = 0;
};

} // namespace velm
