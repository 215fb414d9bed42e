#pragma once

#include "platform/InputVolume.h"

#include <memory>

namespace velm {

class PulseConnection;

/// The default source's volume on the PulseAudio server.
class PulseInputVolume final : public InputVolume {
public:
    PulseInputVolume();
    ~PulseInputVolume() override;

    bool raiseDefaultInputToFull() override;

private:
    std::unique_ptr<PulseConnection> m_connection;
};

} // namespace velm
