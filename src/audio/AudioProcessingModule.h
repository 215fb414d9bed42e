#pragma once

#include <QStringList>

#include <cstdint>
#include <memory>

namespace velmoecho {
class EchoCanceller;
}

namespace velm {

class AudioProcessing;
class VoiceFrameDetector;

/// Loads the audio processing module (webrtc-audio-processing and the echo
/// canceller behind a Qt plugin built with the program) the first time a
/// voice decision or an echo canceller is made, so that a launch does not
/// map the library: the idle program processes no audio. Looked for beside
/// the executable, then, for a program inside the build tree (the tests),
/// where the build put it. A module that does not load is logged once and
/// not looked for again: its users then go on without voice decisions or
/// echo removal, as when the library does not start. Any thread.
class AudioProcessingModule {
public:
    /// The module's file name (beside the executable when installed).
    static QString fileName();
    /// Where the module is looked for, in order.
    static QStringList searchPaths();
    /// Replaces the places to look (tests point it at a missing module); an
    /// empty list restores the default ones. The next use looks again; a
    /// loaded module stays loaded for what it already made.
    static void setSearchPaths(const QStringList& paths);

    /// The module; null when it cannot be loaded.
    static AudioProcessing* processing();
    /// A voice decision on 10 ms frames; none when the module is missing or
    /// the library does not start at this rate.
    static std::unique_ptr<VoiceFrameDetector> createVoiceFrameDetector(int sampleRate);
    /// The build's echo canceller; none when the module is missing or the
    /// engine makes none for these values.
    static std::unique_ptr<velmoecho::EchoCanceller> createEchoCanceller(int32_t sampleRate, int32_t delayMs);
};

} // namespace velm
