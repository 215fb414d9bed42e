#pragma once

#include "platform/SoundServer.h"

#include <QStringList>

namespace velm {

/// The PulseAudio server, or PipeWire's pulse server, run as a systemd user
/// service.
class PulseSoundServer final : public SoundServer {
public:
    void probe() override;
    /// `systemctl --user restart` of pipewire-pulse when it is active, else pulseaudio.
    bool restart() override;

    /// The unit to restart, by what is active; pulseaudio when nothing is.
    static QString activeServerUnit();
};

} // namespace velm
