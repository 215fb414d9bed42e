#pragma once

namespace velm {

/// The watch over other audio-routing tools, as the muffle selection drives it.
class TapMixerWatch {
public:
    virtual ~TapMixerWatch() = default;
    virtual bool isWatching() const = 0;
    /// Waiting to hear whether a running tool replays our sound.
    virtual bool isAwaitingHearing() const = 0;
    virtual bool isListening() const = 0;
    virtual void startWatching() = 0;
    virtual void stopWatching() = 0;
    virtual void refresh() = 0;
};

} // namespace velm
