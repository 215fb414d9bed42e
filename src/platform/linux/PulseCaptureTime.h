#pragma once

#include "util/SoundCaptureClock.h"

#include <pulse/pulseaudio.h>

namespace velm {

/// When the first byte of a record stream was captured, on the
/// SoundCaptureClock, told by the sample count from the server's last timing
/// update; unknown before the stream's first one. The sample at the server's
/// write index was captured the source's latency before the update, and each
/// sample before it one sample's length earlier. (The latency the library
/// interpolates between updates runs away from the samples by up to 1 %,
/// 10-30 ms between two updates, in a saw-tooth that a meeting's alignment
/// would follow.)
///
/// `withOutputLatency`: the stream records an output's monitor, whose
/// samples leave the loudspeaker the output's latency after the monitor
/// has them. A recording of one program's stream on the output is dated
/// right without it (measured on a null sink: 8 ms late with it).
/// Loop thread, with the loop lock held.
inline double pulseStreamOrigin(pa_stream* stream, bool withOutputLatency)
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    const pa_sample_spec* sampleFormat = pa_stream_get_sample_spec(stream);
    if (!timing || !sampleFormat || timing->read_index_corrupt || timing->write_index_corrupt)
        return SoundCaptureClock::kUnknown;
    const double bytesPerSecond = double(pa_bytes_per_second(sampleFormat));
    if (!(bytesPerSecond > 0))
        return SoundCaptureClock::kUnknown;
    // The update's time is on the wall clock; its age carries it over.
    timeval now{};
    pa_gettimeofday(&now);
    const double sinceUpdate = (double(now.tv_sec) - double(timing->timestamp.tv_sec)) +
                               (double(now.tv_usec) - double(timing->timestamp.tv_usec)) / 1e6;
    const double updatedAt = SoundCaptureClock::now() - sinceUpdate;
    const double outputLatency = withOutputLatency ? double(timing->sink_usec) / 1e6 : 0.0;
    const double writeIndexCapturedAt = updatedAt - double(timing->source_usec) / 1e6 + outputLatency;
    return writeIndexCapturedAt - double(timing->write_index) / bytesPerSecond;
}

/// When a stream whose first byte was captured at `origin` captured the next
/// sample to be read (libpulse moves the read index on as data are dropped).
/// Loop thread, with the loop lock held.
inline double pulseCaptureTimeFrom(pa_stream* stream, double origin)
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    const pa_sample_spec* sampleFormat = pa_stream_get_sample_spec(stream);
    if (!timing || !sampleFormat || timing->read_index_corrupt || !SoundCaptureClock::isKnown(origin))
        return SoundCaptureClock::kUnknown;
    const double bytesPerSecond = double(pa_bytes_per_second(sampleFormat));
    if (!(bytesPerSecond > 0))
        return SoundCaptureClock::kUnknown;
    return origin + double(timing->read_index) / bytesPerSecond;
}

/// When the next sample to be read from a record stream was captured, dated
/// by the server's last timing update alone (see pulseStreamOrigin).
/// Loop thread, with the loop lock held.
inline double pulseCaptureTime(pa_stream* stream, bool withOutputLatency)
{
    return pulseCaptureTimeFrom(stream, pulseStreamOrigin(stream, withOutputLatency));
}

} // namespace velm
