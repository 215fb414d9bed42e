/*
 * Decodes a recording while it is still being captured by putting the work on one serial queue.
 * Appended blocks are rounded to 16-bit steps, kept in a growing buffer and fed to the incremental
 * decode; finish and snapshot requests wait their turn behind them. A request therefore sees the
 * blocks queued before it, and the buffer needs no lock.
 */
#include "transcription/VelmovocabLiveDecode.h"

#include "transcription/SixteenBitStep.h"
#include "util/SerialExecutor.h"

#include <algorithm>

namespace velm {

VelmovocabLiveDecode::VelmovocabLiveDecode(std::unique_ptr<IncrementalAudioDecode> decode)
    : m_decode(std::move(decode)),
      m_queue(std::make_unique<SerialExecutor>(QStringLiteral("com.brasquelin.velmorandine.velmovocab-live")))
{
}

VelmovocabLiveDecode::~VelmovocabLiveDecode()
{
    m_queue.reset(); // joins before the decode and the audio go
}

void VelmovocabLiveDecode::append(std::vector<float> samples)
{
    m_queue->post([this, block = std::move(samples)]() mutable {
        // Rounding comes before both the store and the feed, so the buffer holds exactly what the
        // decode was given.
        for (float& sample : block)
            sample = sixteenBitStep(sample);
        m_audio.insert(m_audio.end(), block.begin(), block.end());
        m_decode->feed(block);
    });
}

QCoro::Task<std::optional<DecodedAudio>> VelmovocabLiveDecode::finish(std::vector<float> audio)
{
    auto finishing = m_queue->run([this, audio = std::move(audio)]() -> std::optional<DecodedAudio> {
        // An exact comparison, length included. `audio` is not rounded here, so the caller must
        // pass values already at 16-bit steps.
        if (audio != m_audio)
            return std::nullopt;
        return m_decode->finish(audio);
    });
    std::optional<DecodedAudio> result = co_await finishing;
    co_return result;
}

QCoro::Task<std::optional<DecodedAudio>> VelmovocabLiveDecode::snapshot(std::vector<float> samples, qint64 startSample)
{
    auto taking = m_queue->run([this, samples = std::move(samples), startSample]() -> std::optional<DecodedAudio> {
        const qint64 end = startSample + qint64(samples.size());
        if (startSample < 0 || samples.empty() || qint64(m_audio.size()) < end ||
            !spotCheck(samples, m_audio, startSample))
            return std::nullopt;
        DecodedAudio decoded = m_decode->snapshot(startSample, end);
        if (decoded.isEmpty())
            return std::nullopt;
        return decoded;
    });
    std::optional<DecodedAudio> result = co_await taking;
    co_return result;
}

bool VelmovocabLiveDecode::spotCheck(const std::vector<float>& samples, const std::vector<float>& audio,
                                     qint64 startSample)
{
    const qint64 count = qint64(samples.size());
    const qint64 stretch = std::min<qint64>(count, 256);
    // For 1000 samples the stretches start at 0, 372 and 744; up to 256 samples all three cover
    // the whole input.
    for (const qint64 first : {qint64(0), (count - stretch) / 2, count - stretch}) {
        for (qint64 j = first; j < first + stretch; ++j) {
            const qint64 at = startSample + j;
            if (at < 0 || at >= qint64(audio.size()) ||
                sixteenBitStep(samples[std::size_t(j)]) != audio[std::size_t(at)])
                return false;
        }
    }
    return true;
}

} // namespace velm
