/*
 * Declares an InputVolume that owns its PulseAudio connection and a mutex beside it;
 * PulseConnection is only forward-declared, so the destructor has to be defined where that type is
 * complete.
 */
#pragma once

#include "platform/InputVolume.h"

#include <memory>
#include <mutex>

namespace velm {

class PulseConnection;

/// The recording level of the PulseAudio server's sources.
class PulseInputVolume final : public InputVolume {
public:
    PulseInputVolume();
    ~PulseInputVolume() override;
    std::optional<float> volume(const QString& uniqueID) override;
    bool setVolume(const QString& uniqueID, float volume) override;
    bool raiseDefaultInputToFull() override;

private:
    std::mutex m_mutex;
    std::unique_ptr<PulseConnection> m_connection;
};

} // namespace velm
