#pragma once

#include "platform/AudioClients.h"

#include <cstdint>
#include <vector>

namespace velm {

/// The sound server's view of which programs use audio: whether another
/// program plays, and which of the server's clients are this application.
/// A stream is this application's when it carries our process id or our
/// program's name; other programs' claims serve for that matching only.
/// Calls block while the server is asked: never on the main thread.
class SystemAudioHardware {
public:
    static constexpr auto kProductBinary = "velmorandine";

    /// `ownBinaryPrefix`: program names that count as this application
    /// (its companions begin with the same name).
    SystemAudioHardware(AudioClients& clients, int64_t ownProcessID, QString ownBinaryPrefix = kProductBinary);

    /// An unpaused playback stream of a program that is not this application
    /// (one without a readable process id counts as another program).
    bool otherProcessIsPlaying();
    /// Process ids of this application's clients, ours included, in the
    /// server's order; empty when the server cannot be asked.
    std::vector<int64_t> ownInstancePIDs();
    /// Another running instance of this application uses audio.
    bool otherInstanceIsRunning();

    bool isOwn(const AudioClientStream& stream) const;

private:
    AudioClients& m_clients;
    int64_t m_ownProcessID;
    QString m_ownBinaryPrefix;
};

} // namespace velm
