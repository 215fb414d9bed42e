#pragma once

#include "platform/AudioClients.h"

#include <memory>

namespace velm {

class PulseConnection;

/// The PulseAudio server's sink inputs (playback) and source outputs (recording).
class PulseAudioClients final : public AudioClients {
public:
    PulseAudioClients();
    ~PulseAudioClients() override;

    std::optional<std::vector<AudioClientStream>> streams() override;
    void setChangeListener(std::function<void()> listener) override;

private:
    std::unique_ptr<PulseConnection> m_connection;
};

} // namespace velm
