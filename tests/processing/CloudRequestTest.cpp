// How the cloud chat client addresses, authenticates and words a request,
// and its routes that send nothing over the wire.
#include "CloudChatFakes.h"

#include "catalog/CatalogHosts.h"
#include "support/EventLoop.h"
#include "util/CriticalAlert.h"
#include "util/Error.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// An empty modelID leaves the model's own field unset, and the request body then names the model
// by its id, "catalog-id".
Model providerModel(const IntelligenceProvider& provider, const IntelligenceProvider& format, QString modelID = {})
{
    Model model;
    model.id = QStringLiteral("catalog-id");
    model.name = QStringLiteral("Catalog Model");
    model.provider = provider;
    model.format = format;
    model.maxTokens = 1024;
    if (!modelID.isEmpty())
        model.modelID = modelID;
    return model;
}

QByteArray header(const HttpHeaders& headers, const QByteArray& name)
{
    return httpHeaderValue(headers, name);
}

// The fakes are declared before the client, so they exist when it is built and are destroyed after
// it. The client reads them at the time of each call: a test that changes modes.type later still
// affects the next body.
class CloudRequestTest : public ::testing::Test {
protected:
    FakeActiveModes modes;
    FakeProductHeaders productHeaders;
    CloudState client{CloudState::Dependencies{modes, &productHeaders}};
};

TEST_F(CloudRequestTest, BodyForms)
{
    const Model openai = providerModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(), "gpt-4o");
    // With an empty prompt and no system text the body holds a single user message with empty
    // content. The active mode's instruction is not put in, although the fake offers one.
    QJsonObject body = client.openAIChatBody(openai, QString(), std::nullopt);
    EXPECT_EQ(body.value("messages").toArray(), (QJsonArray{QJsonObject{{"role", "user"}, {"content", ""}}}));
    EXPECT_FALSE(body.contains("reasoning_effort"));
    EXPECT_FALSE(body.contains("system"));
    EXPECT_FALSE(body.contains("max_tokens"));
    EXPECT_EQ(body.value("stream"), true);

    // Now the prompt has text, so a missing system argument falls back to the active mode's
    // instruction, which becomes the first message.
    body = client.openAIChatBody(openai, QStringLiteral("hi"), std::nullopt);
    EXPECT_EQ(body.value("messages").toArray().first().toObject().value("content"), "MODE SYSTEM");

    const Model anthropic = providerModel(IntelligenceProvider::anthropic(), IntelligenceProvider::anthropic());
    // The prompt is empty again, and here the mode type decides: ModeType::velm gives no message
    // at all, ModeType::message still gives one. The system text is a field of its own in this
    // form and not a message.
    for (const ModeType type : {ModeType::velm, ModeType::message}) {
        modes.type = type;
        body = client.anthropicChatBody(anthropic, QString(), QStringLiteral("S"));
        EXPECT_EQ(body.value("messages").toArray().size(), type == ModeType::velm ? 0 : 1);
        EXPECT_EQ(body.value("system"), "S");
        // Taken from the model's maxTokens. The OpenAI body above leaves the limit out for a model
        // with the same value.
        EXPECT_EQ(body.value("max_tokens"), 1024);
        EXPECT_EQ(body.value("model"), "catalog-id");
    }

    // QJsonObject::value() returns Undefined for an absent key, so those rows say that the field
    // is left out, not that it is null. The names are matched with regard to case: "gpt-5" gives
    // "minimal" while "GPT-5" gives nothing.
    const QList<std::pair<QString, QJsonValue>> efforts = {
        {"gpt-5-mini", "minimal"},         {"gpt-5", "minimal"},
        {"gpt-5-nano", "minimal"},         {"gpt-5.5", "none"},
        {"gpt-4o", QJsonValue::Undefined}, {"GPT-5", QJsonValue::Undefined}};
    for (const auto& [name, effort] : efforts) {
        body =
            client.openAIChatBody(providerModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(), name),
                                  QStringLiteral("p"), QStringLiteral("s"));
        EXPECT_EQ(body.value("reasoning_effort"), effort) << name.toStdString();
    }
}

TEST_F(CloudRequestTest, EndpointsAndHeaders)
{
    // Read from the catalogue instead of written out, so the expectations follow the configured
    // host.
    const QString product = catalogHosts().productAPIHost;

    const Model ollama = providerModel(IntelligenceProvider::ollama(), IntelligenceProvider::openai());
    // No host or scheme was set on the model; plain http is what this provider gets by default.
    EXPECT_EQ(CloudState::resolveEndpoint(ollama)->scheme(), "http");
    Model groq = providerModel(IntelligenceProvider::groq(), IntelligenceProvider::openai());
    groq.APIKey = QStringLiteral("k");
    // A known provider has a fixed address, so a host stored on the model must not redirect the
    // request or its key.
    groq.hostURL = QStringLiteral("ignored.example");
    auto request = client.chatRequest(groq, QStringLiteral("p"), std::nullopt);
    // Has to stop the test here, as the lines after it dereference the result.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->endpoint.toString(), "https://api.groq.com/v1/chat/completions");
    EXPECT_EQ(header(request->headers, "Authorization"), "Bearer k");

    // Custom server speaking the Anthropic form: its headers, its body and dialect.
    Model custom = providerModel(IntelligenceProvider::custom(), IntelligenceProvider::anthropic());
    // Scheme and path stay unset, so the address is filled up with https and /v1/chat/completions.
    // The path does not follow the dialect: the Anthropic form gets the same one.
    custom.hostURL = QStringLiteral("llm.example");
    custom.hostPort = 8443;
    custom.APIKey = QStringLiteral("secret");
    request = client.chatRequest(custom, QStringLiteral("p"), std::nullopt);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->endpoint.toString(), "https://llm.example:8443/v1/chat/completions");
    // The whole list is compared, which also shows that neither a bearer token nor the product's
    // headers go to a custom server.
    EXPECT_EQ(request->headers, (HttpHeaders{{"x-api-key", "secret"}, {"anthropic-version", "2023-06-01"}}));
    EXPECT_EQ(request->format, "anthropic");
    EXPECT_TRUE(request->body.contains("max_tokens"));
    // Without a key the version header goes too, so the list is empty and not merely short of
    // x-api-key.
    custom.APIKey.reset();
    EXPECT_TRUE(client.chatRequest(custom, QStringLiteral("p"), std::nullopt)->headers.isEmpty());
    // A server of one's own saved without a key: no empty bearer token.
    Model keyless = providerModel(IntelligenceProvider::custom(), IntelligenceProvider::openai());
    keyless.hostURL = QStringLiteral("127.0.0.1");
    // An optional that holds an empty string, unlike the reset() above: checking only whether a
    // key is present would send "Bearer " with nothing after it.
    keyless.APIKey = QString();
    request = client.chatRequest(keyless, QStringLiteral("p"), std::nullopt);
    ASSERT_TRUE(request);
    EXPECT_TRUE(header(request->headers, "Authorization").isEmpty()) << header(request->headers, "Authorization").toStdString();

    // A product-served model sends the signed headers even with a key of its own.
    Model served = providerModel(IntelligenceProvider::velmorandine(), IntelligenceProvider::anthropic());
    served.APIKey = QStringLiteral("k");
    served.completionPath = QStringLiteral("/anthropic/v1/messages");
    request = client.chatRequest(served, QStringLiteral("p"), std::nullopt);
    EXPECT_EQ(request->endpoint.toString(), "https://" + product + "/anthropic/v1/messages");
    // Both header sets of the fake are merged: X-Platform is found only in the standard set,
    // Authorization only in the signed one. The signed value also wins over the model's key "k".
    EXPECT_EQ(header(request->headers, "Authorization"), "Signed account");
    EXPECT_EQ(header(request->headers, "X-ID"), "device");
    EXPECT_EQ(header(request->headers, "X-Platform"), "linux");

    // Gemini through the product's host: standard headers but no device id.
    Model gemini = providerModel(IntelligenceProvider::gemini(), IntelligenceProvider::gemini());
    gemini.completionPath = QStringLiteral("/gemini/v1/messages");
    request = client.chatRequest(gemini, QStringLiteral("p"), std::nullopt);
    EXPECT_EQ(request->endpoint.host(), product);
    // The fake's standard headers do contain an X-ID, so its absence shows that the client removed
    // it.
    EXPECT_TRUE(header(request->headers, "X-ID").isEmpty());
    EXPECT_EQ(header(request->headers, "X-Platform"), "linux");
    EXPECT_EQ(request->format, "gemini");
}

TEST_F(CloudRequestTest, FailuresBeforeAnyRequest)
{
    QStringList alerts;
    // Each alert adds two entries, title then body, so a size of 2 below means exactly one alert.
    setCriticalAlertPresenter([&](const QString& title, const QString& body) { alerts << title << body; });

    // A call without a model falls back to the active mode's model; with that one gone as well
    // there is nothing to ask.
    modes.model.reset();
    auto noModel = callChat(client, QStringLiteral("p"), std::nullopt);
    EXPECT_FALSE(noModel->ended()); // never from within the call
    ASSERT_TRUE(waitUntil([&] { return noModel->ended(); }, 2000));
    EXPECT_EQ(noModel->errors, QStringList{QStringLiteral("Error: No active mode language model")});

    // The custom provider has no default host, and none is set here, so no endpoint can be
    // resolved. The caller gets a short error through its callback, the user a longer alert with
    // advice.
    Model custom = providerModel(IntelligenceProvider::custom(), IntelligenceProvider::openai());
    custom.name = QStringLiteral("LM Box");
    auto invalid = callChat(client, QStringLiteral("p"), custom);
    ASSERT_TRUE(waitUntil([&] { return invalid->ended(); }, 2000));
    EXPECT_EQ(invalid->errors, QStringList{QStringLiteral("Invalid endpoint for model LM Box")});
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 2; }, 2000));
    EXPECT_EQ(alerts.first(), QStringLiteral("Invalid model endpoint"));
    EXPECT_EQ(
        alerts.last(),
        QStringLiteral("The server address for LM Box is missing or invalid. Check the model's URL in settings."));
    // Neither failure may leave an entry behind, since no reply would ever come to remove it.
    EXPECT_EQ(client.inFlightCount(), 0);
    setCriticalAlertPresenter({});
}

// Answers from its fields and keeps each call's arguments, so a test can switch between text,
// empty text and failure on the same object.
class FakeK4 final : public K4LanguageCompletion {
public:
    QCoro::Task<QString> languageCompletion(QString prompt, std::optional<QString> system,
                                            std::optional<int> maxTokens) override
    {
        // Recorded before the throw, so a failed call can be inspected too.
        calls.append({prompt, system, maxTokens});
        // Inside a coroutine the exception is caught by the promise and reaches the client when it
        // awaits the task, not when it makes the call.
        if (fail)
            throw DomainError(QStringLiteral("K4"), 2, QStringLiteral("All regions failed"));
        auto copy = answer;
        co_return copy;
    }
    struct CallRecord {
        QString prompt;
        std::optional<QString> system;
        std::optional<int> maxTokens;
    };
    QList<CallRecord> calls;
    QString answer = QStringLiteral("k4 answer");
    bool fail = false;
};

TEST(CloudK4RouteTest, AnswersOnceWithoutDeltasAndEmptyIsAFailure)
{
    FakeActiveModes modes;
    FakeK4 k4;
    // This route sends no HTTP request, so the product headers may be null.
    CloudState client{CloudState::Dependencies{modes, nullptr, &k4}};
    Model model;
    // Only the id is set, and it alone leads the call to the K4 fake.
    model.id = QStringLiteral("kl-4");
    auto outcome = callChat(client, QStringLiteral("prompt"), model);
    ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }, 2000));
    // Runs the loop a little longer, so that a second completion or a late delta would be seen.
    spinFor(10);
    EXPECT_TRUE(outcome->deltas.isEmpty());
    EXPECT_EQ(outcome->completions, QStringList{QStringLiteral("k4 answer")});
    ASSERT_EQ(k4.calls.size(), 1);
    // The missing system text is passed on as missing; the mode's instruction does not replace it
    // as it does in the HTTP bodies.
    EXPECT_EQ(k4.calls.first().system, std::nullopt);
    EXPECT_EQ(k4.calls.first().maxTokens, std::nullopt);

    // An empty answer ends in the error callback with the same message as a stream without text,
    // never as an empty completion.
    k4.answer.clear();
    outcome = callChat(client, QStringLiteral("prompt"), model);
    ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }, 2000));
    EXPECT_EQ(outcome->errors, QStringList{QStringLiteral("The language model returned no text")});

    // The message of the thrown DomainError reaches the caller as it is, with no prefix in front.
    k4.fail = true;
    outcome = callChat(client, QStringLiteral("prompt"), model, QStringLiteral("sys"));
    ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }, 2000));
    EXPECT_EQ(outcome->errors, QStringList{QStringLiteral("All regions failed")});
    EXPECT_EQ(k4.calls.last().system, QStringLiteral("sys"));
}

} // namespace
} // namespace velm::test
