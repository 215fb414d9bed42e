#pragma once

#include "platform/MonitorReplay.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <memory>

namespace velm {

class PulseConnection;

/// A record stream on a source (a null sink's monitor) feeding a playback
/// stream of small latency on an output, through the render function.
class PulseMonitorReplay final : public MonitorReplay {
public:
    PulseMonitorReplay();
    ~PulseMonitorReplay() override;

    std::optional<QString> open(const QString& sourceName, const QString& outputName, Format format,
                                Render render) override;
    Started start(int timeoutMs) override;
    void stop() override;
    void close() override;
    bool isRunning() const override { return m_running.load(); }

private:
    bool corkLocked(bool paused, int timeoutMs);
    void closeLocked();
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);

    std::unique_ptr<PulseConnection> m_connection;
    pa_stream* m_record = nullptr;
    pa_stream* m_playback = nullptr;
    Render m_render;
    int m_channels = 2;
    std::atomic<bool> m_running{false};
    bool m_read = false; // under the connection's lock
};

} // namespace velm
