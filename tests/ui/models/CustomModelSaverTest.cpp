#include "ui/models/CustomModelSaver.h"
#include "catalog/CatalogFixture.h"
#include "modes/SettingsManager.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/ThrowAwayCertificate.h"
#include "ui/models/CustomModelEndpoints.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::LoopbackHttpServer;
using velm::test::waitForValue;

namespace velm::test {

/// This process's resident memory, from /proc.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

} // namespace velm::test

namespace {

class CustomModelSaverTest : public velm::test::CatalogFixture {
protected:
    CustomModelSaverTest()
    {
        EXPECT_TRUE(server.listen());
        EXPECT_TRUE(elsewhere.listen());
        endpoints = std::make_unique<CustomModelEndpoints>(network, loopbackBases(), std::chrono::milliseconds(1500));
    }

    CustomModelEndpoints::Bases loopbackBases() const
    {
        const QUrl base = server.url(QStringLiteral("/")).adjusted(QUrl::RemovePath);
        return {base, base, base, base};
    }

    CustomModelSaver saver() { return CustomModelSaver({*manager, settings, *endpoints, &policy}); }

    CustomModelFormInput customInput(const QString& url, const QString& key = QStringLiteral("sk-test-123"))
    {
        CustomModelFormInput input;
        input.provider = IntelligenceProvider::custom();
        input.customModelID = QStringLiteral("local-model");
        input.selectedModel = {input.customModelID, input.customModelID, ModelType::language};
        input.customURL = url;
        input.apiKey = key;
        return input;
    }

    QString savedFile(const QString& id) const { return modelsFolder() + QStringLiteral("/") + id + ".json"; }

    LoopbackHttpServer server;
    LoopbackHttpServer elsewhere;
    std::unique_ptr<ModelManager> manager = makeManager();
    SettingsManager settings{{notifications, folders}};
    std::unique_ptr<CustomModelEndpoints> endpoints;
};

struct ProviderCase {
    const char* name;
    IntelligenceProvider provider;
    QByteArray method;
    QByteArray path;
    QByteArray keyHeader;
    QByteArray keyValue;
};

} // namespace

TEST_F(CustomModelSaverTest, EachProviderProbesItsOwnPathWithItsOwnHeaders)
{
    const ProviderCase cases[] = {
        {"openai", IntelligenceProvider::openai(), "GET", "/v1/models", "authorization", "Bearer key-1"},
        {"groq", IntelligenceProvider::groq(), "GET", "/openai/v1/models", "authorization", "Bearer key-1"},
        {"local", IntelligenceProvider::ollama(), "GET", "/api/tags", "", ""},
        {"anthropic", IntelligenceProvider::anthropic(), "POST", "/v1/messages", "x-api-key", "key-1"},
    };
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    for (const ProviderCase& current : cases) {
        SCOPED_TRACE(current.name);
        const int before = server.requestCount();
        EXPECT_TRUE(waitForValue(endpoints->testConnection(current.provider, "key-1", {})).passed);
        ASSERT_EQ(server.requestCount(), before + 1);
        const LoopbackHttpServer::Request request = server.requests().last();
        EXPECT_EQ(request.method, current.method);
        EXPECT_EQ(request.path, current.path);
        if (!current.keyHeader.isEmpty())
            EXPECT_EQ(request.headers.value(current.keyHeader), current.keyValue);
        else
            EXPECT_FALSE(request.headers.contains("authorization"));
    }
    const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body.value("model").toString(), "claude-haiku-4-5-20251001");
    EXPECT_EQ(body.value("max_tokens").toInt(), 1);
    EXPECT_EQ(server.requests().last().headers.value("anthropic-version"), "2023-06-01");
}

TEST_F(CustomModelSaverTest, StatusesDecideTheTestAndFailuresCarryTheServersWords)
{
    struct StatusCase {
        IntelligenceProvider provider;
        int status;
        bool passes;
    };
    // A 404 is a failure everywhere: a server without the list is asked
    // for a chat, and one without either is not a working endpoint.
    const StatusCase cases[] = {
        {IntelligenceProvider::openai(), 200, true},     {IntelligenceProvider::openai(), 404, false},
        {IntelligenceProvider::openai(), 401, false},    {IntelligenceProvider::openai(), 500, false},
        {IntelligenceProvider::anthropic(), 200, true},  {IntelligenceProvider::anthropic(), 404, false},
        {IntelligenceProvider::anthropic(), 401, false}, {IntelligenceProvider::custom(), 404, false},
        {IntelligenceProvider::custom(), 200, true},
    };
    for (const StatusCase& current : cases) {
        SCOPED_TRACE(current.provider.id.toStdString() + " " + std::to_string(current.status));
        server.setHandler([status = current.status](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json(R"({"error":{"message":"the server says no"}})", status);
        });
        const ConnectionTestResult result = waitForValue(endpoints->testConnection(
            current.provider, "k", server.url("/v1").toString(), {"m", "m", ModelType::language}));
        EXPECT_EQ(result.passed, current.passes);
        if (!current.passes) {
            EXPECT_TRUE(result.failure.contains(QString::number(current.status))) << result.failure.toStdString();
            EXPECT_TRUE(result.failure.contains("the server says no")) << result.failure.toStdString();
        }
    }
    // Gemini and Grok are never tested from the form.
    EXPECT_FALSE(waitForValue(endpoints->testConnection(IntelligenceProvider::gemini(), "k", {})).passed);
}

TEST_F(CustomModelSaverTest, FailuresSayWhatFailed)
{
    LoopbackHttpServer tls;
    tls.useTls(velm::test::ThrowAwayCertificate::shared().certificate, velm::test::ThrowAwayCertificate::shared().key);
    ASSERT_TRUE(tls.listen());
    tls.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    LoopbackHttpServer closed;
    ASSERT_TRUE(closed.listen());
    const QString refusedURL = closed.url("/v1").toString();
    closed.close();
    struct FailureCase {
        const char* name;
        std::function<LoopbackHttpServer::Response()> answer; ///< none: not this server
        QString url;
        const char* says;
    };
    const FailureCase cases[] = {
        {"refused", {}, refusedURL, "Connection refused"},
        {"tls", {}, tls.url("/v1").toString(), "TLS error"},
        {"silent",
         [] {
             LoopbackHttpServer::Response response = LoopbackHttpServer::json("{}");
             response.delayMs = 4000;
             return response;
         },
         {}, "within 1.5 s"},
        {"web page", [] { return LoopbackHttpServer::json("<html>hello</html>"); }, {}, "not JSON"},
        {"plain text status", [] { return LoopbackHttpServer::json("Invalid token\nmore", 403); }, {},
         "403 for /v1/models: Invalid token"},
    };
    for (const FailureCase& current : cases) {
        SCOPED_TRACE(current.name);
        if (current.answer)
            server.setHandler([answer = current.answer](const LoopbackHttpServer::Request&) { return answer(); });
        const QString url = current.url.isEmpty() ? server.url("/v1").toString() : current.url;
        const ConnectionTestResult result = waitForValue(
            endpoints->testConnection(IntelligenceProvider::custom(), "k", url, {"m", "m", ModelType::language}));
        EXPECT_FALSE(result.passed);
        EXPECT_TRUE(result.failure.contains(QLatin1String(current.says))) << result.failure.toStdString();
    }
}

TEST_F(CustomModelSaverTest, SpeechModelsPostASilentRecordingToTheTranscriptionPath)
{
    // As many local speech servers do: POST only, the list is not served.
    server.setHandler([](const LoopbackHttpServer::Request& request) {
        if (request.method == "POST" && request.path.endsWith("/audio/transcriptions"))
            return LoopbackHttpServer::json(R"({"text":""})");
        return LoopbackHttpServer::json("{}", request.method == "GET" ? 405 : 404);
    });
    struct SpeechCase {
        IntelligenceProvider provider;
        QString url;
        QByteArray path;
    };
    const SpeechCase cases[] = {
        {IntelligenceProvider::custom(), server.url("/v1").toString(), "/v1/audio/transcriptions"},
        {IntelligenceProvider::custom(), server.url("/inference/v1/chat/completions").toString(),
         "/inference/v1/audio/transcriptions"},
        {IntelligenceProvider::openai(), {}, "/v1/audio/transcriptions"},
        {IntelligenceProvider::groq(), {}, "/openai/v1/audio/transcriptions"},
    };
    for (const SpeechCase& current : cases) {
        SCOPED_TRACE(current.path.toStdString());
        const ConnectionTestResult result = waitForValue(
            endpoints->testConnection(current.provider, {}, current.url, {"whisper-1", "Whisper", ModelType::voice}));
        EXPECT_TRUE(result.passed) << result.failure.toStdString();
        const LoopbackHttpServer::Request request = server.requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, current.path);
        EXPECT_TRUE(request.headers.value("content-type").startsWith("multipart/form-data; boundary="));
        EXPECT_TRUE(request.body.contains("RIFF")) << "no WAV in the probe";
        EXPECT_TRUE(request.body.contains("whisper-1"));
        EXPECT_FALSE(request.headers.contains("authorization")) << "an empty bearer token was sent";
    }
    // A speech server that answers 404 at its transcription path fails.
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}", 404); });
    const ConnectionTestResult missing = waitForValue(endpoints->testConnection(
        IntelligenceProvider::custom(), {}, server.url("/v1").toString(), {"w", "w", ModelType::voice}));
    EXPECT_FALSE(missing.passed);
    EXPECT_TRUE(missing.failure.contains("404")) << missing.failure.toStdString();
}

TEST_F(CustomModelSaverTest, ALanguageServerWithoutAListIsAskedForOneToken)
{
    server.setHandler([](const LoopbackHttpServer::Request& request) {
        if (request.method == "POST" && request.path == "/v1/chat/completions")
            return LoopbackHttpServer::json(R"({"choices":[{"message":{"content":"T"}}]})");
        return LoopbackHttpServer::json("{}", 404);
    });
    const ConnectionTestResult result = waitForValue(endpoints->testConnection(
        IntelligenceProvider::custom(), {}, server.url("/v1").toString(), {"served", "served", ModelType::language}));
    EXPECT_TRUE(result.passed) << result.failure.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body.value("model").toString(), "served");
    EXPECT_EQ(body.value("max_tokens").toInt(), 1);
}

TEST_F(CustomModelSaverTest, EndlessAndHugeAnswersAreDecidedOnTheirFirstBytes)
{
    struct HugeCase {
        const char* name;
        LoopbackHttpServer::Response response;
    };
    LoopbackHttpServer::Response endless = LoopbackHttpServer::json({});
    endless.endlessBody = true;
    LoopbackHttpServer::Response declared = LoopbackHttpServer::json({});
    declared.declaredLength = 10LL * 1024 * 1024 * 1024;
    declared.endlessBody = true;
    const HugeCase cases[] = {{"endless", endless}, {"declared 10 GB", declared}};
    for (const HugeCase& current : cases) {
        SCOPED_TRACE(current.name);
        server.setHandler([response = current.response](const LoopbackHttpServer::Request&) { return response; });
        const qint64 before = velm::test::residentBytes();
        // Ends a test that reads on for ever, so that the failure shows.
        auto guard = std::make_shared<ConnectionTestCancellation>();
        QTimer::singleShot(30000, [guard] { guard->abort(); });
        const ConnectionTestResult result = waitForValue(endpoints->testConnection(
            IntelligenceProvider::custom(), {}, server.url("/v1").toString(), {"m", "m", ModelType::language}, guard));
        EXPECT_FALSE(guard->isAborted()) << "the test read the answer without end";
        EXPECT_LT(velm::test::residentBytes() - before, 200LL * 1024 * 1024);
        EXPECT_FALSE(result.passed) << "an answer of nothing but filler is not a model list";
        guard->abort();
    }
}

TEST_F(CustomModelSaverTest, ARedirectOnTheSameServerIsFollowed)
{
    server.setHandler([this](const LoopbackHttpServer::Request& request) {
        if (request.path == "/v2/models")
            return LoopbackHttpServer::json(R"({"data":[]})");
        LoopbackHttpServer::Response response = LoopbackHttpServer::json({}, 308);
        response.headers.append({"Location", server.url("/v2/models").toString().toUtf8()});
        return response;
    });
    const ConnectionTestResult result = waitForValue(endpoints->testConnection(
        IntelligenceProvider::custom(), "sk-1", server.url("/v1").toString(), {"m", "m", ModelType::language}));
    EXPECT_TRUE(result.passed) << result.failure.toStdString();
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer sk-1");
}

TEST_F(CustomModelSaverTest, AnAddressWithAUserNameIsRefusedWithAReason)
{
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    const QString url = "http://alice:pw@127.0.0.1:" + QString::number(server.port()) + "/v1";
    CustomModelSaver refusing = saver();
    EXPECT_EQ(waitForValue(refusing.save(customInput(url), nullptr)), CustomModelSaveOutcome::connectionFailed);
    EXPECT_TRUE(refusing.lastConnectionFailure().contains("user name")) << refusing.lastConnectionFailure().toStdString();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(QDir(modelsFolder()).entryList({"*.json"}, QDir::Files).isEmpty());
}

TEST_F(CustomModelSaverTest, AServerWithoutAKeyNeedsNoKeyringAndAQueryKeyIsSealed)
{
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json(R"({"data":[]})"); });
    ASSERT_EQ(waitForValue(saver().save(customInput(server.url("/v1").toString(), {}), nullptr)),
              CustomModelSaveOutcome::saved);
    EXPECT_EQ(secureStore.readCount(), 0) << "the keyring was asked for a model without a key";
    EXPECT_TRUE(secureStore.items().isEmpty());
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));

    const QString url = server.url("/v1").toString() + "?api_key=SECRET-IN-QUERY";
    const CustomModelFormInput input = customInput(url, {});
    ASSERT_EQ(waitForValue(saver().save(input, nullptr)), CustomModelSaveOutcome::saved);
    EXPECT_TRUE(server.requests().last().path.contains("api_key=SECRET-IN-QUERY")) << "the probe lost the query";
    QFile stored(savedFile(settings.activeSettings().favoriteModelIDs.last()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    EXPECT_FALSE(text.contains("SECRET-IN-QUERY")) << text.toStdString();
    EXPECT_TRUE(text.contains("queryParamsEncrypted"));
}

TEST_F(CustomModelSaverTest, ASlowServerFailsAfterTheTransferLimit)
{
    server.setHandler([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = LoopbackHttpServer::json("{}");
        response.delayMs = 4000;
        return response;
    });
    const ConnectionTestResult result = waitForValue(endpoints->testConnection(IntelligenceProvider::openai(), "k", {}));
    EXPECT_FALSE(result.passed);
    EXPECT_TRUE(result.failure.contains("within")) << result.failure.toStdString();
}

TEST_F(CustomModelSaverTest, ARedirectNeverCarriesTheKeyToAnotherHost)
{
    elsewhere.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    server.setHandler([this](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = LoopbackHttpServer::json({}, 307);
        response.headers.append({"Location", elsewhere.url("/v1/models").toString().toUtf8()});
        return response;
    });
    const ConnectionTestResult result =
        waitForValue(endpoints->testConnection(IntelligenceProvider::openai(), "secret-key", {}));
    EXPECT_FALSE(result.passed);
    EXPECT_TRUE(result.failure.contains("redirected")) << result.failure.toStdString();
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(CustomModelSaverTest, CustomAddressesAreProbedAtTheirListAndStoredAtTheirChatPath)
{
    struct UrlCase {
        QString typed;
        QByteArray probed;
        QString storedPath;
    };
    const QString base = server.url("/").adjusted(QUrl::RemovePath).toString();
    const UrlCase cases[] = {
        {base + "/v1", "/v1/models", "/v1/chat/completions"},
        {base + "/v1/chat/completions", "/v1/models", "/v1/chat/completions"},
        {base, "/v1/models", "/v1/chat/completions"},
        {base + "/api/", "/api/models", "/api/chat/completions"},
    };
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    for (const UrlCase& current : cases) {
        SCOPED_TRACE(current.typed.toStdString());
        const CustomModelFormInput input = customInput(current.typed);
        EXPECT_EQ(waitForValue(saver().save(input, nullptr)), CustomModelSaveOutcome::saved);
        EXPECT_EQ(server.requests().last().path, current.probed);
        EXPECT_EQ(CustomModelSaver::configuration(input).completionPath, current.storedPath);
        EXPECT_EQ(CustomModelSaver::configuration(input).hostPort, server.port());
    }
}

TEST_F(CustomModelSaverTest, UnusableAddressesFailWithoutStoringAnything)
{
    const QStringList addresses{QString(),
                                "127.0.0.1:8080",
                                "http://exa mple.com/v1",
                                "ftp://127.0.0.1/v1",
                                "file:///etc/passwd",
                                "http://",
                                "https://" + QString(70000, u'a') + ".test/v1"};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.left(60).toStdString());
        EXPECT_EQ(waitForValue(saver().save(customInput(address), nullptr)), CustomModelSaveOutcome::connectionFailed);
    }
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(QDir(modelsFolder()).entryList({"*.json"}, QDir::Files).isEmpty());
}

TEST_F(CustomModelSaverTest, AnUpperCaseSchemeIsStoredAsTheAddressThatWasTested)
{
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    const QString typed = "HTTP://127.0.0.1:" + QString::number(server.port()) + "/v1";
    const CustomModelFormInput input = customInput(typed);
    ASSERT_EQ(waitForValue(saver().save(input, nullptr)), CustomModelSaveOutcome::saved);
    const ModelConfiguration record = CustomModelSaver::configuration(input);
    EXPECT_EQ(record.hostScheme, "http");
    EXPECT_EQ(record.hostURL, "127.0.0.1");
    EXPECT_EQ(record.hostPort, server.port());
    EXPECT_EQ(record.completionPath, "/v1/chat/completions");
}

TEST_F(CustomModelSaverTest, TheKeyIsSentOnlyWhenGivenAndStoredSealed)
{
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    CustomModelFormInput input = customInput(server.url("/v1").toString(), {});
    ASSERT_EQ(waitForValue(saver().save(input, nullptr)), CustomModelSaveOutcome::saved);
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));

    input = customInput(server.url("/v1").toString(), "sk-very-secret-value");
    ASSERT_EQ(waitForValue(saver().save(input, nullptr)), CustomModelSaveOutcome::saved);
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer sk-very-secret-value");
    const QString favorite = settings.activeSettings().favoriteModelIDs.last();
    QFile stored(savedFile(favorite));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("sk-very-secret-value"));
}

TEST_F(CustomModelSaverTest, TheNameRuleAndTheEditedIDAndOneFavorite)
{
    CustomModelFormInput custom = customInput("http://127.0.0.1:1/v1");
    EXPECT_EQ(CustomModelSaver::recordName(custom), "Custom Model");
    custom.customProviderName = "My server";
    EXPECT_EQ(CustomModelSaver::recordName(custom), "My server");
    custom.modelName = "Named";
    EXPECT_EQ(CustomModelSaver::recordName(custom), "Named");
    CustomModelFormInput cloud;
    cloud.provider = IntelligenceProvider::groq();
    cloud.selectedModelID = "qwen/qwen3-32b";
    cloud.selectedModel = {"qwen/qwen3-32b", "Qwen 3 32B", ModelType::language};
    EXPECT_EQ(CustomModelSaver::recordName(cloud), "Qwen 3 32B");
    const ModelConfiguration groq = CustomModelSaver::configuration(cloud);
    EXPECT_EQ(groq.hostURL, "api.groq.com");
    EXPECT_EQ(groq.completionPath, "/openai/v1/chat/completions");
    EXPECT_EQ(groq.format, ModelFormat::openai);

    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    Model edited;
    edited.id = QStringLiteral("6F1C2B3A-0000-4000-8000-000000000001");
    custom = customInput(server.url("/v1").toString());
    custom.editingModel = edited;
    ASSERT_EQ(waitForValue(saver().save(custom, nullptr)), CustomModelSaveOutcome::saved);
    ASSERT_EQ(waitForValue(saver().save(custom, nullptr)), CustomModelSaveOutcome::saved);
    EXPECT_TRUE(QFile::exists(savedFile(edited.id)));
    EXPECT_EQ(settings.activeSettings().favoriteModelIDs.count(edited.id), 1);
}

TEST_F(CustomModelSaverTest, TheOrganizationGuardStopsNewModelsOnly)
{
    policy.cloudModelsEnabled = false;
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    CustomModelFormInput input = customInput(server.url("/v1").toString());
    EXPECT_EQ(waitForValue(saver().save(input, nullptr)), CustomModelSaveOutcome::blockedByOrganization);
    EXPECT_EQ(server.requestCount(), 0);
    Model edited;
    edited.id = QStringLiteral("6F1C2B3A-0000-4000-8000-000000000002");
    input.editingModel = edited;
    EXPECT_EQ(waitForValue(saver().save(input, nullptr)), CustomModelSaveOutcome::saved);
}

TEST_F(CustomModelSaverTest, AKeyThatCannotBeProtectedStoresNothingAndSaysWhy)
{
    // A keyring that refuses, and one that waits for a prompt nobody
    // answers: both end the save with a reason for the user.
    struct Case {
        const char* name;
        bool failing;
        bool unanswered;
        const char* reason;
    };
    const Case cases[] = {
        {"refused", true, false, "could not be read"},
        {"unanswered", false, true, "did not answer"},
    };
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    manager->setSecureStoreTimeLimit(0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secureStore.setFailing(c.failing);
        secureStore.setUnanswered(c.unanswered);
        EXPECT_EQ(waitForValue(saver().save(customInput(server.url("/v1").toString()), nullptr)),
                  CustomModelSaveOutcome::notStored);
        EXPECT_TRUE(manager->lastConfigurationSaveFailure().contains(QLatin1String(c.reason)))
            << manager->lastConfigurationSaveFailure().toStdString();
        EXPECT_TRUE(settings.activeSettings().favoriteModelIDs.isEmpty());
        EXPECT_TRUE(QDir(modelsFolder()).entryList({"*.json"}, QDir::Files).isEmpty());
    }
    // Once the keyring answers again the same save goes through.
    secureStore.setFailing(false);
    secureStore.setUnanswered(false);
    EXPECT_EQ(waitForValue(saver().save(customInput(server.url("/v1").toString()), nullptr)),
              CustomModelSaveOutcome::saved);
    EXPECT_TRUE(manager->lastConfigurationSaveFailure().isEmpty());
}

TEST_F(CustomModelSaverTest, AnAbandonedTestStoresNothing)
{
    server.setHandler([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = LoopbackHttpServer::json("{}");
        response.delayMs = 300;
        return response;
    });
    auto cancellation = std::make_shared<ConnectionTestCancellation>();
    QCoro::Task<CustomModelSaveOutcome> task = saver().save(customInput(server.url("/v1").toString()), cancellation);
    cancellation->abort();
    EXPECT_EQ(waitForValue(std::move(task)), CustomModelSaveOutcome::abandoned);
    velm::test::spinFor(500);
    EXPECT_TRUE(settings.activeSettings().favoriteModelIDs.isEmpty());
    EXPECT_TRUE(QDir(modelsFolder()).entryList({"*.json"}, QDir::Files).isEmpty());
}

TEST_F(CustomModelSaverTest, TheLocalListingReadsOnlyWhatItCanTrust)
{
    struct ListingCase {
        const char* name;
        QByteArray body;
        QStringList names;
    };
    const ListingCase cases[] = {
        {"listed",
         R"({"models":[{"name":"llama3:8b"},{"name":"qwen"},{"name":"qwen"}]})",
         {"llama3:8b", "qwen", "qwen"}},
        {"not json", "<html>", {}},
        {"no models", R"({"items":[]})", {}},
        {"numbers and rich text", R"({"models":[{"name":7},{"name":"<b>bold</b>"},{}]})", {"7", "<b>bold</b>", ""}},
        {"huge", "{\"models\":[" + QByteArray(2 * 1024 * 1024, ' ') + "]}", {}},
    };
    for (const ListingCase& current : cases) {
        SCOPED_TRACE(current.name);
        server.setHandler(
            [body = current.body](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json(body); });
        QStringList names;
        for (const ModelID& model : waitForValue(endpoints->fetchLocalServerModels()))
            names.append(model.name);
        EXPECT_EQ(names, current.names);
    }
}

TEST(CustomModelEndpointsTest, SchemeFixUpAndSettings)
{
    EXPECT_EQ(CustomModelEndpoints::urlWithScheme(""), "");
    EXPECT_EQ(CustomModelEndpoints::urlWithScheme("host:1234/v1"), "https://host:1234/v1");
    EXPECT_EQ(CustomModelEndpoints::urlWithScheme("HTTP://Host/v1"), "HTTP://Host/v1");
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    defaults.setValue("customModelOpenAIBase", "http://127.0.0.1:4000");
    defaults.setValue("customModelGroqBase", "javascript:alert(1)");
    const CustomModelEndpoints::Bases bases = CustomModelEndpoints::basesFrom(defaults);
    EXPECT_EQ(bases.openAI, QUrl("http://127.0.0.1:4000"));
    EXPECT_EQ(bases.groq, QUrl("https://api.groq.com"));
    EXPECT_EQ(bases.localServer, QUrl("http://localhost:11434"));
}
