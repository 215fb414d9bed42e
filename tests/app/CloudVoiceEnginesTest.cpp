// The cloud speech routes as the application wires them: keys and signatures
// come from the account (vault over a secure store, account API), the audio
// goes to the speech services; every peer is a loopback server.
#include "app/DictationAdapters.h"
#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "transcription/K4Cloud.h"
#include "transcription/OpenAICompatibleClient.h"
#include "util/Error.h"
#include "util/RequestSigner.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::test::LoopbackHttpServer;

namespace {

constexpr auto kDeviceID = "device-1";

const QByteArray kDeepgramAnswer = R"({"results":{"channels":[{"alternatives":[{"transcript":"Hello there.",
"words":[{"word":"hello","punctuated_word":"Hello","start":0.1,"end":0.4},
{"word":"there","punctuated_word":"there.","start":0.5,"end":0.9}]}]}]}})";

// Each member takes references to ones declared above it: the API manager needs the client, store
// and defaults, and the account manager needs the API manager and the vault as well. Reordering
// them would hand out references to objects not yet built.
class CloudVoiceEnginesTest : public ::testing::Test {
protected:
    CloudVoiceEnginesTest()
    {
        // An ASSERT cannot be used in a constructor, as it returns from the function. The server
        // has to listen before its URLs are asked for.
        EXPECT_TRUE(server.listen());
        // Stored before makeURL is called below, so that the product API base points to the
        // loopback server too.
        defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey), server.url(QStringLiteral("/api")).toString());
        hosts.deepgramAPIBase = server.url(QStringLiteral("/deepgram"));
        hosts.productAPIBase = api.makeURL(QString());
        // Shrinks the unit of the retry delays to a millisecond, so a request that is repeated
        // does not hold up the test.
        account.setRetryUnit(std::chrono::milliseconds(1));
    }

    /// The account access as the root hands it over.
    CloudAccountAccess accountAccess()
    {
        CloudAccountAccess access;
        access.fetchKey = [this](QString path) { return account.request(std::move(path)); };
        // A coroutine lambda reads its captures from the lambda object even after a suspension, so
        // the access holding it has to live until the task is done.
        access.signedHeaders = [this]() -> QCoro::Task<HttpHeaders> {
            HttpHeaders converted;
            for (const auto& [name, value] : co_await account.signedHeaders())
                converted.append({name.toUtf8(), value.toUtf8()});
            co_return converted;
        };
        return access;
    }

    // Writes the key first and loads the vault afterwards. Tests call this before any signed
    // request, because the signature is made with the stored key.
    void storeAccountKey(const QString& key)
    {
        ASSERT_TRUE(test::waitForValue(store.write(QString::fromLatin1(APIManager::kAccountKeyItem), key)));
        // Wraps the load in a task that yields true, since waitForValue needs a value to hand
        // back.
        test::waitForValue([](Vault& loading) -> QCoro::Task<bool> {
            co_await loading.load();
            co_return true;
        }(vault));
    }

    LoopbackHttpServer server;
    HttpClient http;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    InMemorySecureStore store;
    APIManager api{http, store, defaults, APIManager::Identity{QString::fromLatin1(kDeviceID), {}, {}}};
    Vault vault{store, defaults};
    AccountManager account{http, api, vault, defaults, QString::fromLatin1(kDeviceID)};
    OpenAICompatibleClient openAI{http};
    CloudSpeechHosts hosts;
};

// Product API and speech service share one server and are told apart by the path prefix, so the
// request list also shows the order of the two calls.
TEST_F(CloudVoiceEnginesTest, DeepgramRunsWithTheKeyTheAccountFetches)
{
    storeAccountKey(QStringLiteral("account-secret"));
    server.setHandler([](const LoopbackHttpServer::Request& request) {
        if (request.path == "/api/deepgram/v1/key")
            return LoopbackHttpServer::json(R"({"key":"dg-from-account"})");
        if (request.path.startsWith("/deepgram/v1/listen"))
            return LoopbackHttpServer::json(kDeepgramAnswer);
        // Any other path gets a 404, so a wrongly built URL fails the test instead of receiving a
        // usable answer.
        return LoopbackHttpServer::json("{}", 404);
    });
    CloudVoiceEngines engines(openAI, http, accountAccess(), hosts);

    const QString key = test::waitForValue(engines.deepgramKey());
    ASSERT_EQ(key, QStringLiteral("dg-from-account"));
    const std::vector<float> samples(16000, 0.1f);
    const EngineTranscript transcript = test::waitForValue(
        engines.deepgram(samples, QStringLiteral("en"), false, QStringLiteral("nova-3"), {}, key, std::nullopt));

    EXPECT_EQ(transcript.text, QStringLiteral("Hello there."));
    // One request for the key and one for the audio: the transcription uses the key it is given
    // and does not fetch another.
    ASSERT_EQ(server.requestCount(), 2);
    const auto keyRequest = server.requests()[0];
    EXPECT_EQ(keyRequest.method, "POST");
    // The key request is signed with the device and the stored account key.
    EXPECT_EQ(keyRequest.headers.value("x-signature"),
              hmacSignature(QByteArray(kDeviceID) + "account-secret").toUtf8());
    const auto listen = server.requests()[1];
    // The speech service sees only the fetched key, in its Token scheme. The account key serves to
    // sign the request before.
    EXPECT_EQ(listen.headers.value("authorization"), "Token dg-from-account");
    EXPECT_TRUE(listen.path.contains("model=nova-3")) << listen.path.constData();
}

// Unlike the route above, no service key is fetched: the audio goes to the product API itself and
// the signed headers identify the account, hence a single request.
TEST_F(CloudVoiceEnginesTest, ElevenLabsGoesThroughTheProductAPIWithSignedHeaders)
{
    storeAccountKey(QStringLiteral("account-secret"));
    server.setHandler([](const LoopbackHttpServer::Request& request) {
        if (request.path == "/api/elevenlabs/v1/transcribe")
            return LoopbackHttpServer::json(R"({"text":"Guten Tag","words":[]})");
        return LoopbackHttpServer::json("{}", 404);
    });
    CloudVoiceEngines engines(openAI, http, accountAccess(), hosts);

    const std::vector<float> samples(16000, 0.1f);
    const EngineTranscript transcript =
        test::waitForValue(engines.elevenLabs(samples, QStringLiteral("de"), false, {}, std::nullopt));

    EXPECT_EQ(transcript.text, QStringLiteral("Guten Tag"));
    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.headers.value("x-id"), kDeviceID);
    // The signed text is the device ID followed directly by the account key, with nothing between
    // them.
    EXPECT_EQ(request.headers.value("x-signature"), hmacSignature(QByteArray(kDeviceID) + "account-secret").toUtf8());
}

TEST_F(CloudVoiceEnginesTest, ARefusedKeyRequestIsAnErrorNotAnEmptyText)
{
    storeAccountKey(QStringLiteral("revoked"));
    server.setHandler([](const auto&) { return LoopbackHttpServer::json("{}", 403); });
    CloudVoiceEngines engines(openAI, http, accountAccess(), hosts);

    const auto outcome = test::waitForOutcome(engines.deepgramKey());
    // The outcome holds either a value or an exception. An empty key returned as a value would
    // fail here.
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    EXPECT_EQ(server.requestCount(), 1) << "a blocked account is not asked again";
}

TEST_F(CloudVoiceEnginesTest, RoutesWithoutTheAccountSayTheyAreNotAvailable)
{
    // An access without callbacks stands for an application that has no account wired in.
    CloudVoiceEngines engines(openAI, http, CloudAccountAccess{}, hosts);
    const std::vector<float> samples(1600, 0.0f);

    // A generic lambda, because each route's outcome has a different value type. Only the
    // exception alternative is common to them.
    const auto expectUnavailable = [](auto outcome, const char* route) {
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome)) << route;
        // Rethrown to learn its type: only a described Error carries a message for the user, so
        // anything else counts as a failure.
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(outcome));
        } catch (const Error& error) {
            EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("not available"))) << route;
        } catch (...) {
            ADD_FAILURE() << route << ": not a described error";
        }
    };
    expectUnavailable(test::waitForOutcome(engines.deepgramKey()), "deepgram key");
    expectUnavailable(test::waitForOutcome(engines.elevenLabs(samples, QStringLiteral("en"), false, {}, std::nullopt)),
                      "elevenlabs");
    expectUnavailable(
        test::waitForOutcome(engines.k4(samples, QStringLiteral("en"), {}, false, QString(), std::nullopt, true)),
        "k4");
    // The routes have to refuse before any network traffic, so no audio leaves for a service that
    // cannot be used.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CloudVoiceEnginesTest, TheRegionalServiceAnswerKeepsSpeechAndLanguageModelTextApart)
{
    CloudAccountAccess access;
    K4TranscriptionRequest sent;
    // Replaces the regional service. It keeps the request for the checks below and answers with
    // two different texts, so a mix-up of the fields would show.
    access.k4 = [&sent](K4TranscriptionRequest request) -> QCoro::Task<K4TranscriptionResult> {
        sent = std::move(request);
        K4TranscriptionResult result;
        result.transcription = QStringLiteral("bonjour");
        result.text = QStringLiteral("Hello");
        co_return result;
    };
    CloudVoiceEngines engines(openAI, http, access, hosts);

    const std::vector<float> samples(1600, 0.0f);
    // The true asks for the prompt to be sent and the last false turns the silence gate off. Both
    // are checked in the captured request.
    const K4StageResult result = test::waitForValue(engines.k4(samples, QStringLiteral("fr"), {QStringLiteral("Velm")},
                                                               true, QStringLiteral("Translate"), std::nullopt, false));

    EXPECT_EQ(result.transcription, QStringLiteral("bonjour"));
    EXPECT_EQ(result.text, QStringLiteral("Hello"));
    EXPECT_EQ(sent.language, QStringLiteral("fr"));
    EXPECT_TRUE(sent.sendsPrompt);
    EXPECT_EQ(sent.prompt, QStringLiteral("Translate"));
    EXPECT_FALSE(sent.silenceGate);
    // All 1600 samples arrive although they are zeros: nothing is trimmed on the way.
    EXPECT_EQ(sent.samples.size(), samples.size());
}

} // namespace
