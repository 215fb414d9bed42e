/*
 * Runs the model manager against a loopback HTTP server to check how the remote list of cloud
 * models is parsed, published, cached and reloaded. A fetched body goes three ways: into the
 * manager's list, into the defaults without its keys, and into the secure store, which takes the
 * keys. Replacing the manager while the stores stay in place stands for a new launch, so what a
 * later fetch reports after a failure must come from those stores. The last test checks the
 * separate Ollama listing in the same way.
 */
#include "CatalogFixture.h"

#include "catalog/OllamaModelList.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"

#include <QCoroTask>
#include <QJsonDocument>

using namespace velm;
using namespace velm::test;

namespace {

const QByteArray kListPath = "/api/v1/models/language/cloud";

// The two entries differ on purpose. The first has a provider, a separate modelID and a key; the
// second has none of these and is experimental, so the tests can tell filtering and fallbacks
// apart.
const QByteArray kTwoModels = R"({"models":[
  {"id":"gpt-5.2","name":"GPT-5.2","provider":"openai","format":"openai","modelID":"gpt-5.2-2026","APIKey":"sk-remote",
   "description":"OpenAI's flagship model. Best for complex rewrites and detailed instructions.","isNew":true},
  {"id":"claude-sonnet-5","name":"Sonnet 5","format":"anthropic","experimental":true,"maxTokens":8192}
]})";

class RemoteCloudList : public CatalogFixture {
protected:
    // The server has to listen before the manager is built, because the manager takes its base URL
    // from it. EXPECT is used because ASSERT macros return from the function and cannot be used in
    // a constructor.
    RemoteCloudList()
    {
        EXPECT_TRUE(server.listen());
        manager = makeManager(server.url(QStringLiteral("/api/v1/")));
    }
    // Runs the event loop until the coroutine finishes, so the checks that follow see the settled
    // list and cache.
    void fetch() { QCoro::waitFor(manager->fetchRemoteCloudLanguageModels()); }
    QString cached() const { return defaults.stringValue(QStringLiteral("remoteCloudLanguageModels")); }

    // Declared before the manager, so it is destroyed after it.
    LoopbackHttpServer server;
    std::unique_ptr<ModelManager> manager;
};

} // namespace

TEST(RemoteCloudEntries, ReadKeyByKey)
{
    // Bad entries are dropped one at a time instead of failing the whole body: the numeric id and
    // the missing name each cost only their own entry, which leaves "a" and "b" of the four.
    const auto entries = ModelManager::remoteCloudModelsFromBody(R"({"models":[
        {"id":"a","name":"A","provider":"groq","queryParams":{"a":"1","b":2},"isNew":true,"experimental":"true"},
        {"id":5,"name":"numeric id"},
        {"id":"no-name"},
        {"id":"b","name":"B","maxTokens":"lots","speed":3,"hostPort":11434.5}
    ]})");
    ASSERT_EQ(idsOf(entries), (QStringList{"a", "b"}));
    const Model& a = entries[0];
    EXPECT_EQ(a.provider, IntelligenceProvider::groq());
    // No format is given, and the result is openai even though the provider is groq.
    EXPECT_EQ(a.format, IntelligenceProvider::openai());
    // The value 2 is a number, not a string, so "b" is left out while "a" survives.
    EXPECT_EQ(a.queryParams, (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("1")}}));
    EXPECT_TRUE(a.isNew);
    // The text "true" does not count as a JSON boolean, so the flag stays false.
    EXPECT_FALSE(a.experimental);
    EXPECT_EQ(a.type, ModelType::language);
    EXPECT_EQ(a.engine, EngineType::cloud);
    EXPECT_EQ(a.size, "0 kB");
    const Model& b = entries[1];
    EXPECT_EQ(b.provider, IntelligenceProvider::velmorandine());
    // A value of the wrong type falls back to the same kind of default as an absent one: "lots"
    // becomes 4096, while the valid speed of 3 is kept.
    EXPECT_EQ(b.maxTokens, 4096);
    EXPECT_EQ(b.contextWindow, 16000);
    EXPECT_EQ(b.speed, 3);
    EXPECT_EQ(b.accuracy, 8);
    // 11434.5 is not a whole number, so the port stays unset rather than being cut to 11434.
    EXPECT_EQ(b.hostPort, std::nullopt);
    EXPECT_EQ(b.queryParams, std::nullopt);

    EXPECT_TRUE(ModelManager::remoteCloudModelsFromBody("not json").isEmpty());
    EXPECT_TRUE(ModelManager::remoteCloudModelsFromBody(R"({"models":{}})").isEmpty());
}

TEST_F(RemoteCloudList, SuccessfulFetchPublishesAndCachesWithoutKeys)
{
    server.route(kListPath, LoopbackHttpServer::json(kTwoModels));
    LogCapture log;
    fetch();

    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().headers.value("x-signature"), "abc");
    EXPECT_EQ(idsOf(manager->remoteCloudLanguageModels()), (QStringList{"gpt-5.2", "claude-sonnet-5"}));
    EXPECT_EQ(manager->remoteCloudLanguageModels().first().APIKey, "sk-remote");
    EXPECT_TRUE(log->contains(QStringLiteral("Fetched 2 remote cloud language models from API"), LogLevel::info));

    // The language list gains the non-experimental entries.
    EXPECT_EQ(idsOf(manager->languageModels()).last(), "gpt-5.2");
    EXPECT_FALSE(idsOf(manager->languageModels()).contains("claude-sonnet-5"));
    EXPECT_EQ(idsOf(manager->languageModelsFeaturedFirst()).at(3), "gpt-5.2");

    // The key is in the secure store; the defaults hold the rest.
    EXPECT_FALSE(cached().isEmpty());
    EXPECT_FALSE(cached().contains(QStringLiteral("sk-remote")));
    EXPECT_TRUE(secureStore.items().value(QStringLiteral("remoteCloudLanguageModelKeys")).contains(QStringLiteral("sk-remote")));
    // Lookup by provider returns the entry's modelID, "gpt-5.2-2026", not its catalog id
    // "gpt-5.2". The Sonnet entry below has no modelID, so its id is returned instead.
    const QList<ModelID> ids = manager->remoteCloudModelIDs(IntelligenceProvider::openai());
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids.first().id, "gpt-5.2-2026");
    EXPECT_EQ(manager->remoteCloudModelIDs(IntelligenceProvider::anthropic()).first().id, "claude-sonnet-5");
}

TEST_F(RemoteCloudList, CacheIsUsedAtTheNextLaunchWhenTheServerFails)
{
    // This good fetch fills the stores that each failing launch below reads from.
    server.route(kListPath, LoopbackHttpServer::json(kTwoModels));
    fetch();

    struct Failure {
        const char* name;
        LoopbackHttpServer::Response response;
        const char* logLine;
    };
    LoopbackHttpServer::Response dropped;
    dropped.dropConnection = true;
    const Failure failures[] = {
        {"status 500", LoopbackHttpServer::json("{}", 500), "Failed to fetch remote cloud language models, using cached data"},
        {"no models array", LoopbackHttpServer::json(R"({"entries":[]})"), "Invalid response format for remote cloud language models"},
        {"not JSON", LoopbackHttpServer::json("<html>"), "Invalid response format for remote cloud language models"},
        {"dropped connection", dropped, "Error fetching remote cloud language models: "},
    };
    const QString cachedBefore = cached();
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        server.route(kListPath, failure.response);
        // A new manager starts without the list the previous one held in memory, so the two
        // entries seen after the failed fetch can only come from the cache.
        manager = makeManager(server.url(QStringLiteral("/api/v1/")));
        LogCapture log;
        fetch();
        EXPECT_TRUE(log->contains(QStringLiteral("Loaded 2 cached remote cloud language models"), LogLevel::info));
        EXPECT_TRUE(log->contains(QString::fromLatin1(failure.logLine), LogLevel::error));
        EXPECT_EQ(idsOf(manager->remoteCloudLanguageModels()), (QStringList{"gpt-5.2", "claude-sonnet-5"}));
        // The cached text does not contain the key, so getting it back shows that the secure store
        // was read and merged in.
        EXPECT_EQ(manager->remoteCloudLanguageModels().first().APIKey, "sk-remote");
        // A failed answer must not overwrite the cache, or the next launch would have nothing to
        // fall back on.
        EXPECT_EQ(cached(), cachedBefore);
    }
}

TEST_F(RemoteCloudList, NoServerKeepsTheCache)
{
    server.route(kListPath, LoopbackHttpServer::json(kTwoModels));
    fetch();
    server.close();
    manager = makeManager(server.url(QStringLiteral("/api/v1/")));
    LogCapture log;
    fetch();
    EXPECT_TRUE(log->contains(QStringLiteral("Error fetching remote cloud language models: "), LogLevel::error));
    // The transport's own error text sits between the two fragments, so the start and end of the
    // message are matched separately.
    EXPECT_TRUE(log->contains(QStringLiteral(", using cached data")));
    EXPECT_EQ(manager->remoteCloudLanguageModels().size(), 2);
}

TEST_F(RemoteCloudList, AnEmptyListReplacesTheOldOne)
{
    server.route(kListPath, LoopbackHttpServer::json(kTwoModels));
    fetch();
    // An empty array is a valid answer, unlike the failures above: it clears the list, overwrites
    // the cache and removes the stored keys.
    server.route(kListPath, LoopbackHttpServer::json(R"({"models":[]})"));
    fetch();
    EXPECT_TRUE(manager->remoteCloudLanguageModels().isEmpty());
    EXPECT_EQ(cached(), R"({"models":[]})");
    EXPECT_FALSE(secureStore.items().contains(QStringLiteral("remoteCloudLanguageModelKeys")));

    manager = makeManager(server.url(QStringLiteral("/api/v1/")));
    LogCapture log;
    fetch();
    // With zero cached entries, the line announcing a loaded cache is not logged.
    EXPECT_FALSE(log->contains(QStringLiteral("cached remote cloud language models")));
}

TEST_F(RemoteCloudList, CloudPolicyKeepsEntriesOutOfTheLanguageList)
{
    // Set after the fixture built the manager, so the policy has to be consulted later than
    // construction. It hides the entries from language model lookup but does not stop them from
    // being fetched or cached.
    policy.cloudModelsEnabled = false;
    server.route(kListPath, LoopbackHttpServer::json(kTwoModels));
    fetch();
    EXPECT_EQ(manager->remoteCloudLanguageModels().size(), 2);
    EXPECT_FALSE(cached().isEmpty());
    EXPECT_FALSE(manager->languageModel(QStringLiteral("gpt-5.2")));
}

TEST_F(RemoteCloudList, BodiesThatAreNotUTF8AreNotCached)
{
    defaults.setValue(QStringLiteral("remoteCloudLanguageModels"), QStringLiteral(R"({"models":[]})"));
    // The byte 0xff never occurs in valid UTF-8. The value stored beforehand makes a skipped write
    // visible, because it must survive unchanged.
    QCoro::waitFor(manager->cacheRemoteCloudResponse(QByteArray("{\"models\":[\xff]}")));
    EXPECT_EQ(cached(), R"({"models":[]})");
}

TEST_F(RemoteCloudList, UnreadableCacheGivesAnEmptyList)
{
    // Text that is not JSON and a models value of the wrong type both yield an empty list instead
    // of an exception.
    for (const char* stored : {"not json", R"({"models":"x"})", ""}) {
        defaults.setValue(QStringLiteral("remoteCloudLanguageModels"), QString::fromLatin1(stored));
        EXPECT_TRUE(QCoro::waitFor(manager->loadCachedRemoteCloudLanguageModels()).isEmpty()) << stored;
    }
}

TEST(OllamaModelList, ListsTheServersModels)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    QNetworkAccessManager network;
    const QUrl tags = server.url(QStringLiteral("/api/tags"));

    server.route("/api/tags", LoopbackHttpServer::json(R"({"models":[{"name":"llama3:8b"},{"size":1},{"name":"qwen"}]})"));
    const QList<ModelID> ids = QCoro::waitFor(fetchOllamaModelIDs(network, tags));
    // Unlike the remote cloud parser, this one keeps an entry that has no name and gives it an
    // empty id, so the count is three and positions match the server's array.
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[0].id, "llama3:8b");
    EXPECT_EQ(ids[0].name, "llama3:8b");
    EXPECT_EQ(ids[0].type, ModelType::language);
    EXPECT_EQ(ids[1].id, "");
    EXPECT_EQ(ids[2].id, "qwen");

    server.route("/api/tags", LoopbackHttpServer::json(R"({"models":[]})"));
    EXPECT_TRUE(QCoro::waitFor(fetchOllamaModelIDs(network, tags)).isEmpty());

    LoopbackHttpServer::Response html = LoopbackHttpServer::json("<html></html>");
    html.contentType = "text/html";
    server.route("/api/tags", html);
    {
        // Each capture lives in its own block, so the parse error here and the request failure
        // below are matched against separate logs.
        LogCapture log;
        EXPECT_TRUE(QCoro::waitFor(fetchOllamaModelIDs(network, tags)).isEmpty());
        EXPECT_TRUE(log->contains(QStringLiteral("Error parsing JSON: "), LogLevel::error));
    }
    server.close();
    {
        LogCapture log;
        EXPECT_TRUE(QCoro::waitFor(fetchOllamaModelIDs(network, tags)).isEmpty());
        EXPECT_EQ(log->count(QStringLiteral("Request failed ")), 1);
    }
}
