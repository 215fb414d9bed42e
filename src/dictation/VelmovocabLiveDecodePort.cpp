/*
 * Passes live samples to a shared phoneme decoder and hands its results on as opaque shared
 * pointers, which phonemeDecode() turns back into their real type.
 */
#include "dictation/VelmovocabLiveDecodePort.h"

#include "transcription/VelmovocabLiveDecode.h"

namespace velm {

namespace {
// A missing decode becomes a null pointer, so callers test the pointer alone.
LiveVocabularyDecode::Decoded wrap(std::optional<PhonemeDecode> decoded)
{
    if (!decoded)
        return nullptr;
    return std::make_shared<const PhonemeDecode>(std::move(*decoded));
}
} // namespace

VelmovocabLiveDecodePort::VelmovocabLiveDecodePort(std::shared_ptr<VelmovocabLiveDecode> decode)
    : m_decode(std::move(decode))
{
}

void VelmovocabLiveDecodePort::append(const std::vector<float>& samples)
{
    m_decode->append(samples);
}

QCoro::Task<LiveVocabularyDecode::Decoded> VelmovocabLiveDecodePort::finish(std::vector<float> audio)
{
    auto decode = m_decode; // kept while the decode runs
    auto finishing = decode->finish(std::move(audio));
    co_return wrap(co_await std::move(finishing));
}

QCoro::Task<LiveVocabularyDecode::Decoded> VelmovocabLiveDecodePort::snapshot(std::vector<float> samples,
                                                                              qint64 startSample)
{
    // The local copy keeps the decoder alive across the wait, even if the port is destroyed
    // meanwhile.
    auto decode = m_decode;
    auto taking = decode->snapshot(std::move(samples), startSample);
    co_return wrap(co_await std::move(taking));
}

// The cast is unchecked: pass only pointers that came from finish() or snapshot(). Null stays
// null.
const PhonemeDecode* VelmovocabLiveDecodePort::phonemeDecode(const Decoded& decoded)
{
    return static_cast<const PhonemeDecode*>(decoded.get());
}

} // namespace velm
