#pragma once

#include "platform/SystemAudioPermissionProvider.h"

namespace velm {

class PulseConnection;

/// The sound server keeps no per-application capture permission: any client
/// it accepts may record a monitor. So the permission is granted while the
/// server answers and unknown while it does not; a request answers the same.
/// The privacy place is the sound server's mixer (pavucontrol) when it is
/// installed.
class PulseAudioPermissionProvider final : public SystemAudioPermissionProvider {
public:
    explicit PulseAudioPermissionProvider(PulseConnection& connection);

    PermissionStatus preflight() override;
    bool request(std::function<void(bool granted)> completion) override;
    bool openPrivacySettings() override;

private:
    PulseConnection& m_connection;
};

} // namespace velm
