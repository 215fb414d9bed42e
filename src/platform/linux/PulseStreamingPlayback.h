#pragma once

#include "platform/StreamingAudioPlayback.h"
#include "platform/linux/PulseConnection.h"

#include <memory>

namespace velm {

/// A playback stream of the PulseAudio server (PipeWire serves the same
/// protocol) on the default sink that pulls its frames from the caller as
/// the server asks for them, on the loop's thread.
class PulseStreamingPlayback final : public StreamingAudioPlayback {
public:
    PulseStreamingPlayback();
    ~PulseStreamingPlayback() override;

    bool open(Format format, Pull pull) override;
    void close() override;
    bool start() override;
    void pause() override;
    void flush() override;
    uint64_t heardFrames() const override;
    bool isPlaying() const override;

private:
    void closeLocked();
    uint64_t heardLocked() const;
    void writeLocked(size_t bytes);
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);

    std::unique_ptr<PulseConnection> m_connection;
    // All below guarded by the loop lock.
    pa_stream* m_stream = nullptr;
    Format m_format;
    Pull m_pull;
    uint64_t m_written = 0;
    mutable uint64_t m_heard = 0;
    bool m_playing = false;
    bool m_ended = false; ///< The pull gave its last frame.
    bool m_draining = false;
    /// The drain under way. Its answer is the one callback of the server that
    /// is not awaited, so it is cancelled before its stream or this goes.
    pa_operation* m_drain = nullptr;
};

} // namespace velm
