#pragma once

#include "platform/SystemAudioPermissionProvider.h"

#include <optional>

namespace velm {

/// Answers what the test sets; a request answers `requestAnswer` at once,
/// or cannot be asked when it holds nothing.
class ScriptedSystemAudioPermissionProvider final : public SystemAudioPermissionProvider {
public:
    PermissionStatus preflight() override { return status; }
    bool request(std::function<void(bool granted)> completion) override
    {
        ++requests;
        if (!requestAnswer)
            return false;
        completion(*requestAnswer);
        return true;
    }
    bool openPrivacySettings() override
    {
        ++settingsOpened;
        return hasSettings;
    }

    PermissionStatus status = PermissionStatus::unknown;
    std::optional<bool> requestAnswer;
    bool hasSettings = false;
    int requests = 0;
    int settingsOpened = 0;
};

} // namespace velm
