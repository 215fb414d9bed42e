#pragma once

#include "transcription/VelmovocabAudioEngine.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

class SerialExecutor;

/// The vocabulary engine's incremental decode of a recording fed while it is
/// captured, so that the audio pass at the stop has little left to do. The
/// fed samples are kept at 16-bit precision; a request for samples that are
/// not the fed ones answers none. The incremental decode is used on the live
/// decode's own queue only.
class VelmovocabLiveDecode {
public:
    explicit VelmovocabLiveDecode(std::unique_ptr<IncrementalAudioDecode> decode);
    ~VelmovocabLiveDecode(); ///< Feeds the blocks already appended, then ends.
    VelmovocabLiveDecode(const VelmovocabLiveDecode&) = delete;
    VelmovocabLiveDecode& operator=(const VelmovocabLiveDecode&) = delete;

    /// Queues one captured block. Any thread; non-blocking.
    void append(std::vector<float> samples);
    /// The decode of the whole recording when `audio` is exactly the fed
    /// audio, else none. Never fails. Any thread with an event loop.
    QCoro::Task<std::optional<DecodedAudio>> finish(std::vector<float> audio);
    /// The decode of the stretch of the fed audio that `samples` claims to be,
    /// from `startSample` on; none when the stretch is outside the fed audio,
    /// fails the spot check or decodes empty. Never fails.
    QCoro::Task<std::optional<DecodedAudio>> snapshot(std::vector<float> samples, qint64 startSample);

    /// Compares three stretches of up to 256 samples (start, middle, end) of
    /// `samples`, at 16-bit precision, with `audio` from `startSample` on.
    static bool spotCheck(const std::vector<float>& samples, const std::vector<float>& audio, qint64 startSample);

private:
    std::unique_ptr<IncrementalAudioDecode> m_decode;
    std::vector<float> m_audio;
    std::unique_ptr<SerialExecutor> m_queue;
};

} // namespace velm
