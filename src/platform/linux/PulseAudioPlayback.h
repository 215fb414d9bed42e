#pragma once

#include "platform/AudioPlayback.h"
#include "platform/linux/PulseConnection.h"

#include <functional>
#include <memory>
#include <variant>

namespace velm {

/// Plays audio held in memory through a playback stream of the PulseAudio
/// server (PipeWire serves the same protocol), on the default sink. The
/// stream is fed from the loop's thread as the server asks for data.
class PulseAudioPlayback final : public AudioPlayback {
public:
    /// On a connection of its own.
    PulseAudioPlayback();
    /// On `connection`, which other players may share: one client of the
    /// server for many sounds kept loaded. Players sharing one are used from
    /// one thread at a time.
    explicit PulseAudioPlayback(std::shared_ptr<PulseConnection> connection);
    ~PulseAudioPlayback() override;

    /// Makes players that all share one connection, named `clientName` on the server.
    static std::function<std::unique_ptr<AudioPlayback>()> onOneConnection(QString clientName);

    bool load(std::vector<float> interleaved, Format format) override;
    /// Played as 16-bit by the server: held at the size of the sound's file.
    bool load(std::vector<std::int16_t> interleaved, Format format) override;
    void unload() override;
    bool isLoaded() const override;
    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    bool play() override;
    void pause() override;
    bool isPlaying() const override;
    void setVolume(float volume) override;
    float volume() const override;

private:
    using Samples = std::variant<std::vector<float>, std::vector<std::int16_t>>;

    bool loadSamples(Samples interleaved, Format format);
    void unloadLocked();
    /// With the lock held: a new stream for the audio held, on the default output.
    bool connectStreamLocked();
    void dropStreamLocked();
    /// A stream lost with the sound server is made again; false when there is
    /// nothing loaded or the server still does not answer.
    bool reconnectIfGone();
    /// With the lock held: the frame being heard now.
    uint64_t heardFrameLocked() const;
    /// With the lock held: drops what the server holds and goes on from `frame`.
    void restartFromLocked(uint64_t frame);
    void writeLocked(size_t bytes);
    pa_cvolume channelVolumesLocked() const;
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);

    std::shared_ptr<PulseConnection> m_connection;
    // All below guarded by the loop lock.
    pa_stream* m_stream = nullptr;
    Samples m_samples;
    Format m_format;
    uint64_t m_frameCount = 0;
    uint64_t m_writeFrame = 0; ///< Next frame handed to the server.
    bool m_playing = false;
    bool m_draining = false;
    /// The drain under way. Its answer is the one callback of the server that
    /// is not awaited, so it is cancelled before its stream or this goes.
    pa_operation* m_drain = nullptr;
    float m_volume = 1;
};

} // namespace velm
