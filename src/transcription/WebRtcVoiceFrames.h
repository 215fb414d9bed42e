#pragma once

#include <memory>

namespace velm {

/// webrtc-audio-processing's per-frame voice decision. The build links
/// either the 0.3 series or the 1.x series of the library, whose APIs differ;
/// CMake picks the matching source file.
class WebRtcVoiceFrames {
public:
    /// None when the library does not start at this rate.
    static std::unique_ptr<WebRtcVoiceFrames> create(int sampleRate);
    ~WebRtcVoiceFrames();

    /// Forgets earlier audio.
    void reset();
    /// Whether the 10 ms mono frame holds voice; throws an Error when the
    /// library fails.
    bool hasVoice(const float* frame);

private:
    struct Library;
    explicit WebRtcVoiceFrames(std::unique_ptr<Library> library);
    std::unique_ptr<Library> m_library;
};

} // namespace velm
