/*
 * Reduces an output device's per-channel levels to one volume.
 */
#include "platform/OutputVolume.h"

#include <algorithm>

namespace velm {

float OutputDeviceState::volume() const
{
    if (channelVolumes.empty())
        return 0;
    // Channels 0x4000 and 0x8000 give 0.5; levels above kNormalVolume give more than 1.
    return float(*std::max_element(channelVolumes.begin(), channelVolumes.end())) / float(kNormalVolume);
}

} // namespace velm
