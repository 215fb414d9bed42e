#pragma once

#include "platform/PlaybackStreamTap.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace velm {

class PulseConnection;

/// One record stream per included sink input of the default sink, each on
/// the sink's monitor restricted to that sink input
/// (pa_stream_set_monitor_stream), so the server hands over that program's
/// sound alone. Servers that refuse such streams fail the open.
/// With a `pace` the data come in batches at most once per pace (see
/// PulseConnection), and a close hands over what the server sent before it.
class PulsePlaybackStreamTap final : public PlaybackStreamTap {
public:
    explicit PulsePlaybackStreamTap(std::chrono::milliseconds pace = {});
    ~PulsePlaybackStreamTap() override;

    Opened open(Handlers handlers) override;
    void close() override;

private:
    struct Recording {
        PulsePlaybackStreamTap* owner = nullptr;
        uint32_t sinkInput = PA_INVALID_INDEX;
        pa_stream* stream = nullptr;
        bool ended = false;
        /// A timing update was asked for once its first data came.
        bool timingAsked = false;
    };

    // All below with the loop lock held (callbacks run on the loop's thread).
    pa_stream* recordLocked(uint32_t sinkInput, QString& failure);
    void considerLocked(const pa_sink_input_info& info);
    void endLocked(uint32_t sinkInput);
    void dieLocked(const QString& reason);
    void drainLocked();
    void onEvent(pa_subscription_event_type_t event, uint32_t index);
    static void onSinkInputInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self);
    static void onServerInfo(pa_context*, const pa_server_info* info, void* self);
    static void onStreamState(pa_stream* stream, void* recording);
    static void onRead(pa_stream* stream, size_t bytes, void* recording);
    static double capturedAtLocked(pa_stream* stream, Recording& recording);

    std::chrono::milliseconds m_pace;
    std::unique_ptr<PulseConnection> m_connection;
    Handlers m_handlers;
    bool m_open = false;
    bool m_dead = false;
    uint32_t m_sinkIndex = PA_INVALID_INDEX;
    QByteArray m_sinkName;
    QByteArray m_monitorName;
    uint32_t m_sinkRate = 0;
    std::map<uint32_t, std::unique_ptr<Recording>> m_recordings;
    /// Ended recordings, released at close: their streams may still be in a callback.
    std::vector<std::unique_ptr<Recording>> m_ended;
};

} // namespace velm
