/*
 * Lets a test run the voice-model stage against an OpenAICompatibleClient of its choice.
 * openAICompatible() packs its arguments into one input, hands it to the client and passes the
 * result back; a call to any other engine fails the test with std::logic_error.
 */
#pragma once

#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"

#include <stdexcept>

namespace velm::test {

/// The voice-model stage's cloud engines with only the OpenAI-compatible
/// route wired, as the application wires it; every other route throws.
class OpenAIOnlyCloudEngines final : public VoiceModelCloudEngines {
public:
    // Only a reference is kept, so the client must outlive this object and any transcription still
    // running.
    explicit OpenAIOnlyCloudEngines(OpenAICompatibleClient& client) : m_client(client) {}
    // With no co_await or co_return in it, this is a plain function: it throws at the call itself,
    // not when the task is awaited. The other unused routes do the same.
    QCoro::Task<QString> deepgramKey() override { throw std::logic_error("not used"); }
    QCoro::Task<EngineTranscript> deepgram(const std::vector<float>&, QString, bool, QString, QStringList, QString,
                                           std::optional<QByteArray>) override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<EngineTranscript> elevenLabs(const std::vector<float>&, QString, bool, QStringList,
                                             std::optional<QByteArray>) override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<VoiceModelStageOutput> openAICompatible(std::vector<float> samples, const Mode& mode,
                                                        const Model& model, QStringList vocabulary,
                                                        std::optional<QString> prompt, bool tokenTimestamps) override
    {
        // `mode` and `model` are references, and both are read before the first suspension; the
        // parameters taken by value are moved on without a copy.
        OpenAITranscriptionInput input;
        input.samples = std::move(samples);
        input.language = mode.language;
        input.model = model;
        input.vocabulary = std::move(vocabulary);
        input.prompt = std::move(prompt);
        input.tokenTimestamps = tokenTimestamps;
        // The local keeps the client's task in this coroutine's frame until the await is over.
        auto transcribing = m_client.transcribe(std::move(input));
        co_return co_await transcribing;
    }
    QCoro::Task<K4StageResult> k4(const std::vector<float>&, QString, QStringList, bool, QString,
                                  std::optional<QByteArray>, bool) override
    {
        throw std::logic_error("not used");
    }

private:
    OpenAICompatibleClient& m_client;
};

} // namespace velm::test
