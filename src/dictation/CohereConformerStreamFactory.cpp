/*
 * Puts the streaming decoder behind the interface of the conformer streams and translates between
 * the types of the two sides. create() copies the plain settings, moves the callbacks into the
 * decoder's operations and returns a wrapper that owns the decoder and forwards start, samples and
 * stop to it.
 */
#include "dictation/CohereConformerStreamFactory.h"

#include "transcription/CohereRealtimeStream.h"

namespace velm {

namespace {

class CohereConformerStream final : public ConformerRealtimeStream {
public:
    CohereConformerStream(CohereRealtimeStream::Settings settings, CohereRealtimeStream::Operations operations)
        : m_stream(std::move(settings), std::move(operations))
    {
    }
    void start() override { m_stream.start(); }
    void yield(std::vector<float> samples) override { m_stream.append(std::move(samples)); }
    QCoro::Task<void> stop() override
    {
        auto stopping = m_stream.stop();
        co_await std::move(stopping);
    }

private:
    CohereRealtimeStream m_stream;
};

} // namespace

std::unique_ptr<ConformerRealtimeStream> CohereConformerStreamFactory::create(ConformerStreamSettings settings)
{
    CohereRealtimeStream::Settings streamSettings;
    streamSettings.modelId = settings.modelId;
    streamSettings.language = settings.language;
    streamSettings.languages = settings.languages;
    // Worked out anew for each stream from the defaults and the four values in the settings, so
    // changed defaults apply to the next stream created.
    streamSettings.config =
        StreamingWindowPolicy::withOverrides(m_defaults, settings.minChunkSeconds, settings.trimAtSeconds,
                                             settings.maxWindowSeconds, settings.keepContextSeconds);

    CohereRealtimeStream::Operations operations;
    // The closure owns the moved decode function and has to live while a decode is running,
    // because the coroutine reads its capture from there.
    operations.decode =
        [decode = std::move(settings.decode)](std::vector<float> samples, std::optional<QString> language,
                                              qint64 startSample) -> QCoro::Task<CohereRealtimeStream::Decoded> {
        auto decoding = decode(std::move(samples), std::move(language), startSample);
        const DecodedStreamWindow window = co_await std::move(decoding);
        CohereRealtimeStream::Decoded decoded;
        decoded.text = window.text;
        decoded.wordTimings = QList<TimedWord>(window.words.begin(), window.words.end());
        co_return decoded;
    };
    operations.hasSpeech = std::move(settings.hasSpeech);
    operations.onUpdate = std::move(settings.onUpdate);
    if (m_manager) {
        operations.identifyLanguage = CohereRealtimeStream::identifierOf(*m_manager);
    } else {
        // An operation that answers "none" stands in when there is no manager, because calling an
        // empty std::function would throw.
        operations.identifyLanguage = [](QString, std::vector<float>, QSet<QString>)
            -> QCoro::Task<std::optional<CohereRealtimeStream::Identification>> { co_return std::nullopt; };
    }
    return std::make_unique<CohereConformerStream>(std::move(streamSettings), std::move(operations));
}

} // namespace velm
