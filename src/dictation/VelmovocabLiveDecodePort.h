#pragma once

#include "dictation/DictationPorts.h"

#include <memory>

namespace velm {

class VelmovocabLiveDecode;
struct PhonemeDecode;

/// The vocabulary engine's live decode behind the dictation engine's port;
/// its results are the engine's PhonemeDecode (see phonemeDecode()). Any thread.
class VelmovocabLiveDecodePort final : public LiveVocabularyDecode {
public:
    explicit VelmovocabLiveDecodePort(std::shared_ptr<VelmovocabLiveDecode> decode);
    void append(const std::vector<float>& samples) override;
    QCoro::Task<Decoded> finish(std::vector<float> audio) override;
    QCoro::Task<Decoded> snapshot(std::vector<float> samples, qint64 startSample) override;

    /// The decoded audio a result of this port holds; null for none.
    static const PhonemeDecode* phonemeDecode(const Decoded& decoded);

private:
    std::shared_ptr<VelmovocabLiveDecode> m_decode;
};

} // namespace velm
