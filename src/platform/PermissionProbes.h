#pragma once

namespace velm {

/// Whether the sound server lets this program record a microphone.
enum class MicrophoneAccess {
    notDetermined, ///< no answer (no server, or no microphone yet)
    granted,       ///< the server answers and offers a microphone
    denied,        ///< the server refused this client
};

/// The permissions dictation needs, as the desktop answers them now.
struct PermissionSnapshot {
    MicrophoneAccess microphone = MicrophoneAccess::notDetermined;
    bool accessibility = false; ///< the accessibility layer answers and is on
    bool systemAudio = false;   ///< what the computer plays can be recorded
    bool operator==(const PermissionSnapshot&) const = default;
};

/// Reads the permissions of the onboarding's permissions step. Status reads
/// only: nothing here prompts the user.
class PermissionProbes {
public:
    virtual ~PermissionProbes() = default;
    /// Any thread but the main thread; blocks for at most a few seconds.
    virtual PermissionSnapshot probe() = 0;
    /// Switches the desktop's accessibility layer on; false when refused or
    /// missing. Same threads as probe().
    virtual bool enableAccessibility() = 0;
};

} // namespace velm
