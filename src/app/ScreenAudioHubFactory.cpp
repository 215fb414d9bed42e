#include "app/ScreenAudioHubFactory.h"

#include "audio/OutputMonitorSource.h"
#include "platform/linux/PulseAudioCapture.h"

namespace velm {

std::unique_ptr<ScreenAudioHub> makeScreenAudioHub()
{
    ScreenAudioHub::Dependencies deps;
    deps.tapSupported = false;
    deps.makeSource = [](SystemAudioSourceKind) -> std::unique_ptr<SystemAudioSource> {
        return std::make_unique<OutputMonitorSource>(
            std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor));
    };
    return std::make_unique<ScreenAudioHub>(std::move(deps));
}

} // namespace velm
