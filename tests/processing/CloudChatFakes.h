/*
 * Feeds a CloudState with fixed collaborators and records what its streaming call reports, so that
 * tests can drive the client without the application around it. The fakes answer through the
 * interfaces the client is built from, and the mode fake's public fields may be changed between
 * calls. callChat starts one completion and returns a shared record that fills in as callbacks
 * arrive. customModel describes a server at a given address as a model that can be passed to
 * callChat.
 */
#pragma once

#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"

#include <QStringList>

namespace velm::test {

class FakeActiveModes final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return type; }
    std::optional<Model> activeLanguageModel() override { return model; }
    QString systemInstructionForActiveMode() override { return QStringLiteral("MODE SYSTEM"); }
    ModeType type = ModeType::message;
    std::optional<Model> model;
};

class FakeProductHeaders final : public ProductRequestHeaders {
public:
    HttpHeaders standardHeaders() override
    {
        return {{"X-ID", "device"}, {"X-Platform", "linux"}, {"X-App-Version", "0.1.0"}, {"X-OS-Version", "12"}};
    }
    HttpHeaders signedHeaders() override
    {
        return {{"X-ID", "device"}, {"Authorization", "Signed account"}, {"X-Signature", "sig"}};
    }
};

/// What one streamCompletion call reported, in order.
struct ChatOutcome {
    QStringList deltas;     ///< The pieces.
    // Filled together with deltas, so the same index in both lists belongs to the same onDelta
    // call.
    QStringList textsSoFar; ///< The text so far each onDelta saw.
    QStringList completions;
    QStringList errors;
    // True from the first ending on; a second ending shows only if the test keeps the event loop
    // running and compares the whole lists.
    bool ended() const { return completions.size() + errors.size() > 0; }
};

// The callbacks share ownership of the record, so a callback that comes late still has somewhere
// to write. Nothing is waited for here: the caller runs the event loop until ended() holds.
inline std::shared_ptr<ChatOutcome> callChat(CloudState& client, const QString& prompt, std::optional<Model> model,
                                             std::optional<QString> system = {}, CloudState::CallOptions options = {})
{
    auto outcome = std::make_shared<ChatOutcome>();
    client.streamCompletion(
        prompt, std::move(model), std::move(system),
        [outcome](const QString& soFar, const QString& piece) {
            outcome->textsSoFar.append(soFar);
            outcome->deltas.append(piece);
        },
        [outcome](const QString& text) { outcome->completions.append(text); },
        [outcome](const QString& message) { outcome->errors.append(message); }, std::move(options));
    return outcome;
}

/// A model of the custom provider served at `url`.
inline Model customModel(const QUrl& url, const QString& format = QStringLiteral("openai"))
{
    Model model;
    model.id = QStringLiteral("custom-model");
    model.name = QStringLiteral("My Server");
    model.provider = IntelligenceProvider::custom();
    // The dialect is set apart from the provider, so one custom server can be tested in each form.
    model.format = IntelligenceProvider::provider(format);
    model.hostScheme = url.scheme();
    model.hostURL = url.host();
    model.hostPort = url.port();
    model.completionPath = url.path();
    model.maxTokens = 512;
    return model;
}

} // namespace velm::test
