#pragma once

#include "util/SoundCaptureClock.h"

#include <pulse/pulseaudio.h>

namespace velm {

/// When the next sample to be read from a record stream was captured, on the
/// SoundCaptureClock: now less the stream's latency, which the server keeps
/// for the read index (interpolated between timing updates). For a monitor
/// the server counts the output's own latency against it, so the time is
/// when the sample leaves the loudspeaker. Unknown before the first timing
/// update. Loop thread, with the loop lock held.
inline double pulseCaptureTime(pa_stream* stream)
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) < 0)
        return SoundCaptureClock::kUnknown;
    const double seconds = double(latency) / double(PA_USEC_PER_SEC);
    return SoundCaptureClock::now() - (negative ? -seconds : seconds);
}

} // namespace velm
