#pragma once

#include "audio/LiveInputDetector.h"
#include "audio/PcmBuffer.h"
#include "audio/Recorder.h"
#include "audio/SilentMicDetector.h"
#include "audio/WaveFormNormalizer.h"
#include "util/MainThread.h"

#include <QString>

#include <atomic>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace velm {

struct SafeAudioBuffer;

/// What the capture, system-audio and flush threads share with the recorder.
/// Held by the tap closures, so it outlives a recorder that goes first; its
/// posts to the recorder are dropped once the recorder is gone.
struct Recorder::Shared {
    std::mutex ownerMutex;
    Recorder* owner = nullptr;
    /// Asked by the capture thread, which may still deliver here after the
    /// recorder went (the application takes its services down while it
    /// records); the waveform goes with the recorder, which clears this and
    /// waits for a reader still asking it.
    std::atomic<WaveFormState*> waveForm{nullptr};
    std::atomic<int> waveFormReaders{0};
    double waveFormInterval = 0.05;

    // Each microphone start opens a generation; its tap and its system-audio
    // subscription deliver only into that generation's stores. A stop marks
    // its generation finishing: a newer start then moves the unflushed tail
    // aside instead of clearing it, and the stop's final flush takes it from
    // there. A stopped or cancelled generation gets no timed flush.
    mutable std::mutex micMutex; // the microphone store and its sinks
    quint64 generation = 0;
    quint64 closedGeneration = 0;
    std::map<quint64, std::vector<float>> finishingChunks;
    size_t microphoneSamples = 0; ///< Counted, not kept: the chunk, the encoder and the sinks have them.
    std::vector<float> chunk;
    size_t chunkReserve = 0; ///< The chunk's room, taken at each start.
    std::deque<PcmBuffer> buffers;
    std::shared_ptr<OpusOggStreamEncoder> encoder;
    SampleSink sampleSink, vocabSink, longFormSink;
    LiveInputDetector liveInput;
    qint64 startRequestedAtMs = 0;
    QString deviceUID;
    std::atomic<bool> hasMicrophoneCallback{false};

    mutable std::mutex systemMutex;
    quint64 systemGeneration = 0; ///< Follows `generation`.
    std::map<quint64, std::vector<float>> finishingSystem;
    std::vector<float> systemData;
    std::atomic<bool> systemAligned{false};
    std::atomic<bool> hasSystemCallback{false};

    std::mutex levelMutex;
    SilentMicDetector silentMicDetector = SilentMicDetector::dictation();
    qint64 lastWaveFormMs = std::numeric_limits<qint64>::min() / 2;
    WaveFormNormalizer normalizer;

    /// Runs `work(owner)` on the main thread while the recorder lives.
    template <typename Work> void post(Work work)
    {
        std::lock_guard lock(ownerMutex);
        if (!owner)
            return;
        Recorder* recorder = owner;
        postTo(recorder, [recorder, work = std::move(work)]() mutable { work(recorder); });
    }

    /// Under the store's mutex: keeps what a finishing stop still has to write.
    static void moveAside(std::map<quint64, std::vector<float>>& finishing, quint64 owner, std::vector<float>& store);

    /// Main thread. `newStart` opens the next generation.
    void clearStores(bool newStart);

    /// Main thread. Ends timed flushes of the current generation; with
    /// `finishing`, its tail is kept for the final flush whatever starts next.
    quint64 closeGeneration(bool finishing);

    quint64 currentGeneration() const;

    /// Under the store's mutex: the unflushed samples of `owner`; a final
    /// take also collects what was moved aside and ends the finishing.
    static std::vector<float> take(std::map<quint64, std::vector<float>>& finishing, quint64 owner, bool final,
                                   quint64 current, std::vector<float>& store);

    /// Under the store's mutex: puts samples taken by a timed flush back in
    /// front of what `owner` still holds, so the next flush starts with them.
    static void giveBack(std::map<quint64, std::vector<float>>& finishing, quint64 owner, quint64 current,
                         std::vector<float>& store, std::vector<float> samples);

    std::vector<float> takeSystem(quint64 owner, bool final);

    void giveBackSystem(quint64 owner, std::vector<float> samples);

    void giveBackMicrophone(quint64 owner, std::vector<float> samples);

    void endSystemFinishing(quint64 owner);

    std::vector<float> takeMicrophone(quint64 owner, bool final);

    bool acceptsTimedFlush(quint64 owner) const;

    void handleMicrophoneBuffer(const SafeAudioBuffer& buffer, quint64 owner);

    /// Under micMutex.
    void noteMicrophoneLive();

    void checkSilentMicrophone(const std::vector<float>& samples);

    void updateWaveForm(const std::vector<float>& samples);

    void handleSystemBuffer(const std::vector<float>& samples, quint64 owner);

    void resetLevels();
};

} // namespace velm
