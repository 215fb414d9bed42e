/*
 * Reads and changes go over one connection kept for the object's life; they block until the server
 * answers or a timeout passes, and report failure as nullopt or false.
 */
#pragma once

#include "platform/OutputVolume.h"

#include <memory>

namespace velm {

// Only declared here, hence the destructor defined in the source file.
class PulseConnection;

/// Volume and mute of the PulseAudio server's sinks.
class PulseOutputVolume final : public OutputVolume {
public:
    PulseOutputVolume();
    ~PulseOutputVolume() override;

    std::optional<OutputDeviceState> defaultOutput() override;
    std::optional<OutputDeviceState> output(const QString& name) override;
    bool setChannelVolumes(const QString& name, const std::vector<uint32_t>& volumes) override;
    bool setMuted(const QString& name, bool muted) override;
    void setChangeListener(std::function<void()> listener) override;

private:
    std::unique_ptr<PulseConnection> m_connection;
};

} // namespace velm
