#include "ui/models/CustomModelSaver.h"
#include "catalog/CatalogFixture.h"
#include "modes/SettingsManager.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "ui/models/CustomModelEndpoints.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::LoopbackHttpServer;
using velm::test::waitForValue;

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
        EXPECT_TRUE(waitForValue(endpoints->testConnection(current.provider, "key-1", {})));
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

TEST_F(CustomModelSaverTest, StatusesDecideTheTest)
{
    struct StatusCase {
        IntelligenceProvider provider;
        int status;
        bool passes;
    };
    const StatusCase cases[] = {
        {IntelligenceProvider::openai(), 200, true},     {IntelligenceProvider::openai(), 404, true},
        {IntelligenceProvider::openai(), 401, false},    {IntelligenceProvider::openai(), 500, false},
        {IntelligenceProvider::anthropic(), 200, true},  {IntelligenceProvider::anthropic(), 404, false},
        {IntelligenceProvider::anthropic(), 401, false}, {IntelligenceProvider::custom(), 404, true},
    };
    for (const StatusCase& current : cases) {
        SCOPED_TRACE(current.provider.id.toStdString() + " " + std::to_string(current.status));
        server.setHandler([status = current.status](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json("not json at all", status);
        });
        EXPECT_EQ(waitForValue(endpoints->testConnection(current.provider, "k", server.url("/v1").toString())),
                  current.passes);
    }
    // Gemini and Grok are never tested from the form.
    EXPECT_FALSE(waitForValue(endpoints->testConnection(IntelligenceProvider::gemini(), "k", {})));
}

TEST_F(CustomModelSaverTest, ASlowServerFailsAfterTheTransferLimit)
{
    server.setHandler([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = LoopbackHttpServer::json("{}");
        response.delayMs = 4000;
        return response;
    });
    EXPECT_FALSE(waitForValue(endpoints->testConnection(IntelligenceProvider::openai(), "k", {})));
}

TEST_F(CustomModelSaverTest, ARedirectNeverCarriesTheKeyToAnotherHost)
{
    elsewhere.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    server.setHandler([this](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = LoopbackHttpServer::json({}, 307);
        response.headers.append({"Location", elsewhere.url("/v1/models").toString().toUtf8()});
        return response;
    });
    EXPECT_FALSE(waitForValue(endpoints->testConnection(IntelligenceProvider::openai(), "secret-key", {})));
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
