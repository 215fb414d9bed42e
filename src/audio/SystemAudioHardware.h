#pragma once

#include "platform/AudioClients.h"
#include "platform/SoundServerError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace velm {

class OutputVolume;
class SoundServerSinks;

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

    /// Our virtual outputs: this prefix and a fresh upper-case UUID as the
    /// name, and our marker property, which no other program's sink carries.
    static constexpr auto kNullSinkPrefix = "com.brasquelin.velmorandine.muffle.";
    static constexpr auto kOwnerProperty = "com.brasquelin.velmorandine.owner";
    static constexpr auto kOwnerValue = "velmorandine";

    struct NullSink {
        QString name;
        uint32_t module = 0;
    };
    /// A program's stream that was moved onto a null sink, and where from.
    struct MovedStream {
        uint32_t stream = 0;
        QString originalSink;
    };
    using Error = SoundServerError;

    /// A new silent output shown as `description`. Blocking.
    static std::variant<NullSink, Error> makeNullSink(SoundServerSinks& sinks, const QString& description);
    /// Takes a null sink down in the one order every user keeps: stop our own
    /// streams on it, move the moved streams back (one already gone is
    /// skipped), unload the module. The unload's error, if any. Blocking.
    static std::optional<Error> tearDownNullSink(SoundServerSinks& sinks, const NullSink& sink,
                                                 const std::function<void()>& stopOwnStreams,
                                                 const std::vector<MovedStream>& moved);
    /// Unloads the null sinks a run that ended without tearing down left
    /// behind: our prefix and our marker both; other sinks are left alone.
    /// How many were removed. Blocking.
    static int recoverLeftoverSinks(SoundServerSinks& sinks);
    /// The output's volume as one figure (its loudest channel, 1 = 100 %);
    /// none when the output is gone or cannot be read. Blocking.
    static std::optional<float> virtualMainVolume(OutputVolume& outputs, const QString& outputName);
    /// The same test without a server connection: by process id, then by program name.
    static bool isOwnStream(const AudioClientStream& stream, int64_t ownProcessID,
                            const QString& ownBinaryPrefix = QString::fromLatin1(kProductBinary));

private:
    AudioClients& m_clients;
    int64_t m_ownProcessID;
    QString m_ownBinaryPrefix;
};

} // namespace velm
