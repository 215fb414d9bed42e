#pragma once

#include "platform/AlertVolume.h"
#include "util/SerialExecutor.h"

#include <QString>

#include <memory>

namespace velm {

class PulseConnection;

/// The alert volume as the sound server keeps it: the stored volume of the
/// event-sound role ("sink-input-by-media-role:event" of the stream-restore
/// extension, which PipeWire's pulse server offers too). The blocking calls
/// run on a worker of their own.
class PulseAlertVolume final : public AlertVolume {
public:
    PulseAlertVolume();
    ~PulseAlertVolume() override;

    QCoro::Task<int> mute(std::stop_token stop) override;
    QCoro::Task<void> setVolume(int percent, std::stop_token stop) override;

    static constexpr auto kEventRoleEntry = "sink-input-by-media-role:event";

private:
    /// The current volume in percent; throws when the server cannot tell.
    int readPercent();
    void writePercent(int percent);

    std::unique_ptr<PulseConnection> m_connection; // used on the worker only
    SerialExecutor m_worker{QStringLiteral("com.velmorandine.alert-volume")};
};

} // namespace velm
