#pragma once

#include "audio/TapMixerReplayCheck.h"

#include <functional>
#include <memory>

namespace velm {

class AudioPlayback;
class OutputVolume;
class PlaybackStreamTap;
class SerialExecutor;

/// The replay experiment on the sound server: the router's own playback
/// streams are recorded one by one while we play the test tone to the
/// default output. One check at a time, on a worker of its own.
class SoundServerReplayCheck final : public TapMixerReplayCheck {
public:
    struct Dependencies {
        std::function<std::unique_ptr<PlaybackStreamTap>()> makeTap;
        std::function<std::unique_ptr<AudioPlayback>()> makePlayer;
        OutputVolume* outputs = nullptr;
        double listenSeconds = 1.9;
    };

    explicit SoundServerReplayCheck(Dependencies dependencies);
    ~SoundServerReplayCheck() override;

    void listen(std::vector<int32_t> processIDs, Completion completion) override;

private:
    Verdict checkOnce(const std::vector<int32_t>& processIDs);

    Dependencies m_dependencies;
    std::unique_ptr<SerialExecutor> m_worker;
};

} // namespace velm
