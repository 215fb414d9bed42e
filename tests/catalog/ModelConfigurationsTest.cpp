/*
 * Checks how user-configured models are saved as JSON files, read back and removed. The first
 * fixture drives a ModelManager, running coroutines to their end with QCoro::waitFor, then
 * compares four results of an operation: the file on disk, the entries in memory, the uploads or
 * deletes handed to file sync, and the posted updates. The second fixture skips the manager and
 * passes single JSON texts to readModelConfiguration. Key material lives in the fixture's secure
 * store, so tests that make the store fail or swap the material must do so before the save or load
 * they examine.
 */
#include "CatalogFixture.h"

#include "catalog/ModelConfigurationReader.h"
#include "support/EventLoop.h"
#include "util/Encryption.h"
#include "util/PrettyJson.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <sys/stat.h>

using namespace velm;
using namespace velm::test;

namespace {

// Fills in just what a test needs; fields not set here keep the defaults of ModelConfiguration,
// and tests override single fields afterwards. The key is never empty, so a save must seal it
// unless the test clears it first.
ModelConfiguration configuration(const char* id, const char* modelID = "gpt-4o", const char* providerID = "openai")
{
    ModelConfiguration config;
    config.id = QString::fromLatin1(id);
    config.name = QStringLiteral("Name of ") + config.id;
    config.providerID = QString::fromLatin1(providerID);
    config.modelID = QString::fromLatin1(modelID);
    config.APIKey = QStringLiteral("sk-secret");
    return config;
}

// A file that cannot be opened is recorded as a failure but does not stop the test. Text that is
// not a JSON object gives an empty object, so later lookups yield undefined values instead of
// crashing.
QJsonObject readObject(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Adds a manager and a count of update notifications to the catalogue fixture. Member initialisers
// run before the constructor body, so the counter is already 0 when the observer that increments
// it is registered.
class ModelConfigurations : public CatalogFixture {
protected:
    ModelConfigurations()
    {
        notifications.addObserver(QString(kCustomModelsUpdatedNotification), nullptr,
                                  [this](const Notification&) { ++customModelsUpdated; });
    }
    // Blocks the test while the event loop runs the coroutine, then passes on its result: true
    // only when the save succeeded.
    bool save(const ModelConfiguration& config) { return QCoro::waitFor(manager->saveModelConfiguration(config)); }
    void load() { QCoro::waitFor(manager->loadModelConfigurations()); }
    // Mirrors the storage layout, one file per configuration named after its id. The id is not
    // checked here, so tests can also build paths the manager would refuse.
    QString path(const QString& id) const { return modelsFolder() + QLatin1Char('/') + id + QStringLiteral(".json"); }
    // Empty as long as nothing has been stored under this name, which is how a test can tell
    // whether material was created.
    QString keyMaterial() const { return secureStore.items().value(QStringLiteral("apiKeyMaterial")); }
    // Runs the event loop briefly before reading the counter, so a notification that is queued is
    // counted too. Without this, an expected 0 could pass merely because delivery was still
    // pending.
    int postedUpdates()
    {
        spinFor(10);
        return customModelsUpdated;
    }

    std::unique_ptr<ModelManager> manager = makeManager();
    int customModelsUpdated = 0;
};

} // namespace

TEST_F(ModelConfigurations, SavingProtectsTheKeyAndLoadingOpensIt)
{
    ModelConfiguration config = configuration("mine");
    // Surrounding blanks and the newline must be gone before sealing: the stored text decrypts to
    // exactly "sk-secret", not to this padded form.
    config.APIKey = QStringLiteral("  sk-secret\n");
    config.chatTemplate = ChatTemplate::mistral;
    ASSERT_TRUE(save(config));

    const QJsonObject stored = readObject(path(QStringLiteral("mine")));
    // QJsonObject returns its keys sorted, with capitals before small letters. Comparing the whole
    // list also proves that optional fields left unset, such as hostURL or queryParams, are not
    // written at all.
    EXPECT_EQ(stored.keys(), (QStringList{"APIKey", "APIKeyEncrypted", "chatTemplate", "id", "isOrgModel", "modelID",
                                          "name", "providerID", "type"}));
    EXPECT_TRUE(stored.value(QStringLiteral("APIKeyEncrypted")).toBool());
    const QString sealed = stored.value(QStringLiteral("APIKey")).toString();
    EXPECT_FALSE(sealed.contains(QStringLiteral("sk-secret")));
    // The first save with a key creates the material. This has to hold before the next line, which
    // opens the sealed text with it.
    ASSERT_FALSE(keyMaterial().isEmpty());
    EXPECT_EQ(decryptString(sealed, keyMaterial()), "sk-secret");

    // No load comes between the save and this lookup, so the save itself must have updated the
    // entries in memory.
    const auto model = manager->languageModel(QStringLiteral("mine"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->APIKey, "sk-secret");
    // The configuration names "openai" as its providerID, yet the resulting entry belongs to the
    // custom provider; where it came from and whom it talks to are kept apart.
    EXPECT_EQ(model->provider, IntelligenceProvider::custom());
    EXPECT_EQ(model->chatTemplate, std::nullopt); // not read back
    EXPECT_FALSE(manager->needsAPIKey(QStringLiteral("mine")));
    // One save means one upload of the finished file and one notification, not one for each step.
    EXPECT_EQ(fileSync.uploads, QStringList{path(QStringLiteral("mine"))});
    EXPECT_EQ(postedUpdates(), 1);

    // A second manager (next launch) reads the same key with the same material.
    auto next = makeManager();
    EXPECT_EQ(next->languageModel(QStringLiteral("mine"))->APIKey, "sk-secret");
}

TEST_F(ModelConfigurations, SavingTheSameIDTwiceKeepsOneEntry)
{
    ASSERT_TRUE(save(configuration("twice")));
    ModelConfiguration second = configuration("twice");
    second.name = QStringLiteral("Second");
    ASSERT_TRUE(save(second));
    // The id is the file name, so the second save replaces the first file instead of adding
    // another.
    EXPECT_EQ(QDir(modelsFolder()).entryList(QDir::Files), QStringList{"twice.json"});
    // The list in memory must be replaced in the same way; appending would give 2 here.
    EXPECT_EQ(idsOf(manager->languageModels()).count("twice"), 1);
    EXPECT_EQ(manager->languageModel(QStringLiteral("twice"))->name, "Second");
}

TEST_F(ModelConfigurations, EntriesThatAreNotRegularFilesAreSkippedWithoutWaiting)
{
    ASSERT_TRUE(save(configuration("good")));
    // Whatever their names: a FIFO blocked the launch in open(), /dev/zero ate the memory.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    // This entry has no .json ending while the FIFO has one, so a filter on names alone could not
    // account for both being passed over. Reading through the link would never reach an end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), modelsFolder() + QStringLiteral("/zero")));
    // Capture starts before the manager is made, so messages from a read during its construction
    // are included as well.
    LogCapture log;
    auto next = makeManager();
    QCoro::waitFor(next->loadModelConfigurations());
    EXPECT_TRUE(next->languageModel(QStringLiteral("good")));
    EXPECT_TRUE(log->contains("not a regular file", LogLevel::error));
    // Skipping must leave the entry in place; the reader does not clean up what it cannot use.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("fifo"))));
}

TEST_F(ModelConfigurations, KindComesFromTheModelID)
{
    ModelConfiguration voice = configuration("voice", "whisper-1");
    // The type is written to the file, but on reading the kind is derived from modelID:
    // "whisper-1" gives a voice model although the file says language.
    voice.type = ModelType::language; // what the file says is not read back
    ASSERT_TRUE(save(voice));
    // A modelID that is not recognised as a voice model falls back to a language model.
    ASSERT_TRUE(save(configuration("mine", "my-own-model")));
    const auto model = manager->voiceModel(QStringLiteral("voice"));
    ASSERT_TRUE(model);
    EXPECT_TRUE(idsOf(manager->voiceModels()).contains("voice"));
    EXPECT_TRUE(model->translation);
    EXPECT_TRUE(manager->languageModel(QStringLiteral("mine")));
}

TEST_F(ModelConfigurations, AClearKeyFromAnOlderFileLoadsAndIsProtectedOnTheNextSave)
{
    ModelConfiguration old = configuration("old");
    old.APIKey = QStringLiteral("sk-clear");
    // Writes the configuration directly, past the manager's sealing, so the key lands in the file
    // as plain text.
    writePrettyJSON(QJsonValue(old.toJson()), path(QStringLiteral("old")));
    load();
    const Model model = *manager->languageModel(QStringLiteral("old"));
    EXPECT_EQ(model.APIKey, "sk-clear");

    // The same configuration, still carrying the plain key, goes through the normal save, which
    // must mark the stored key as encrypted and replace its text.
    ASSERT_TRUE(save(old));
    const QJsonObject stored = readObject(path(QStringLiteral("old")));
    EXPECT_TRUE(stored.value(QStringLiteral("APIKeyEncrypted")).toBool());
    EXPECT_NE(stored.value(QStringLiteral("APIKey")).toString(), "sk-clear");
}

TEST_F(ModelConfigurations, AKeyWrittenByHandIsEncryptedOnTheFirstRead)
{
    ModelConfiguration byHand = configuration("MY-SPEECH", "whisper-1", "custom");
    byHand.APIKey = QStringLiteral("sk-by-hand");
    writePrettyJSON(QJsonValue(byHand.toJson()), path(QStringLiteral("MY-SPEECH")));
    load();
    // The file is rewritten as a consequence of the load, and that work may still be queued when
    // load returns. The event loop gets a moment to finish it before the file is examined.
    spinFor(10);

    const QJsonObject stored = readObject(path(QStringLiteral("MY-SPEECH")));
    EXPECT_TRUE(stored.value(QStringLiteral("APIKeyEncrypted")).toBool());
    EXPECT_FALSE(stored.value(QStringLiteral("APIKey")).toString().contains(QStringLiteral("sk-by-hand")))
        << "the key stays in the clear in the data folder";
    // Sealing rewrites the file, so the remaining fields must survive the round trip.
    EXPECT_EQ(stored.value(QStringLiteral("modelID")).toString(), QStringLiteral("whisper-1"));
    ASSERT_TRUE(manager->voiceModel(QStringLiteral("MY-SPEECH")));
    EXPECT_EQ(manager->voiceModel(QStringLiteral("MY-SPEECH"))->APIKey, "sk-by-hand");

    // A file without a key, as for a local server, is left as it is.
    ModelConfiguration keyless = configuration("LOCAL", "whisper-1", "custom");
    keyless.APIKey.clear();
    writePrettyJSON(QJsonValue(keyless.toJson()), path(QStringLiteral("LOCAL")));
    // Keeps the exact bytes for the comparison below. Comparing bytes rather than parsed values
    // also catches a rewrite that changes nothing but the formatting.
    const QByteArray before = [&] {
        QFile file(path(QStringLiteral("LOCAL")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    load();
    QFile after(path(QStringLiteral("LOCAL")));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(ModelConfigurations, AKeyByHandThatCannotBeProtectedStillLoadsAndIsReported)
{
    // With the store failing there is no material to seal with. Reading is more lenient than
    // saving here: the key already in the file is still used and the problem is logged, whereas a
    // save in this state is refused.
    secureStore.setFailing(true);
    ModelConfiguration byHand = configuration("MY-SPEECH", "whisper-1", "custom");
    byHand.APIKey = QStringLiteral("sk-by-hand");
    writePrettyJSON(QJsonValue(byHand.toJson()), path(QStringLiteral("MY-SPEECH")));
    LogCapture log;
    load();
    EXPECT_EQ(manager->voiceModel(QStringLiteral("MY-SPEECH"))->APIKey, "sk-by-hand");
    EXPECT_TRUE(log->contains(QStringLiteral("stays in the clear"), LogLevel::error));
}

TEST_F(ModelConfigurations, AnUnopenableKeyIsNeverUsedOrSealedAgain)
{
    ASSERT_TRUE(save(configuration("locked")));
    // Kept to prove later that a save without a key carries this exact text over.
    const QString sealed = readObject(path(QStringLiteral("locked"))).value(QStringLiteral("APIKey")).toString();

    // Another machine's key material: the stored key cannot be opened here.
    secureStore.setItem(QStringLiteral("apiKeyMaterial"), QStringLiteral("other material"));
    LogCapture log;
    load();
    const Model model = *manager->languageModel(QStringLiteral("locked"));
    // An unreadable key becomes nullopt. The sealed text must never be handed out as if it were
    // the key, since it would then be sent to a provider or encrypted a second time.
    EXPECT_EQ(model.APIKey, std::nullopt);
    EXPECT_TRUE(manager->needsAPIKey(QStringLiteral("locked")));
    EXPECT_TRUE(log->contains(QStringLiteral("Decryption failed: "), LogLevel::error));

    // Saving without a new key keeps the stored key as it was.
    ModelConfiguration renamed = configuration("locked");
    renamed.name = QStringLiteral("Renamed");
    // An empty key in a save means that none was entered, not that the stored one should be
    // erased. The sealed text therefore stays and can still be opened where the original material
    // exists.
    renamed.APIKey = QString();
    ASSERT_TRUE(save(renamed));
    const QJsonObject kept = readObject(path(QStringLiteral("locked")));
    EXPECT_EQ(kept.value(QStringLiteral("APIKey")).toString(), sealed);
    EXPECT_EQ(kept.value(QStringLiteral("name")).toString(), "Renamed");
    // The save succeeded, but the key is as unreadable as before, so the model must go on asking
    // for one.
    EXPECT_TRUE(manager->needsAPIKey(QStringLiteral("locked")));

    // A key entered again replaces it.
    renamed.APIKey = QStringLiteral("sk-new");
    // The new key is sealed with the material now in the store, which makes it readable again on
    // this side.
    ASSERT_TRUE(save(renamed));
    EXPECT_FALSE(manager->needsAPIKey(QStringLiteral("locked")));
    EXPECT_EQ(manager->languageModel(QStringLiteral("locked"))->APIKey, "sk-new");
}

TEST_F(ModelConfigurations, WithoutASecureStoreNothingIsWrittenInTheClear)
{
    secureStore.setFailing(true);
    // Sealing comes before any write. When it fails, the save returns false and leaves no file, no
    // entry, no notification and no upload; falling back to a plain key would break the rule this
    // test guards.
    EXPECT_FALSE(save(configuration("nostore")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nostore"))));
    EXPECT_FALSE(manager->languageModel(QStringLiteral("nostore")));
    EXPECT_EQ(postedUpdates(), 0);
    EXPECT_TRUE(fileSync.uploads.isEmpty());
}

TEST_F(ModelConfigurations, AWriteFailureChangesNothing)
{
    // The folder is itself named "blocked.json", so no regular file can be put in its place and
    // the write fails after sealing has succeeded.
    QDir().mkpath(path(QStringLiteral("blocked"))); // a folder where the file should go
    LogCapture log;
    EXPECT_FALSE(save(configuration("blocked")));
    EXPECT_TRUE(log->contains(QStringLiteral("Could not save model "), LogLevel::error));
    // Entries, notifications and uploads may follow only after a successful write; otherwise
    // memory would show a model that is gone at the next launch.
    EXPECT_FALSE(manager->languageModel(QStringLiteral("blocked")));
    EXPECT_EQ(postedUpdates(), 0);
    EXPECT_TRUE(fileSync.uploads.isEmpty());
}

TEST_F(ModelConfigurations, IDsThatLeaveTheModelsFolderAreRefused)
{
    temp.write(QStringLiteral("victim.json"), "{}");
    // absoluteFilePath resolves the "..", giving the file next to the models folder. That is
    // exactly where the id "../victim" would lead if it were joined to the folder unchecked.
    const QString outside = QFileInfo(modelsFolder() + QStringLiteral("/../victim.json")).absoluteFilePath();
    QFile::copy(temp.filePath(QStringLiteral("victim.json")), outside);
    // Covers the empty id, the two special folder names, a climb to the parent, both kinds of
    // separator and an absolute path. Each is tried with the check itself, a save and a delete,
    // because all three take an id from outside.
    for (const char* id : {"", ".", "..", "../victim", "a/b", "a\\b", "/tmp/x"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ModelManager::isValidConfigurationID(QString::fromLatin1(id)));
        EXPECT_FALSE(save(configuration(id)));
        Model model;
        model.id = QString::fromLatin1(id);
        manager->deleteModelConfiguration(model);
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    // Refused means that nothing is written, not even under a corrected name.
    EXPECT_TRUE(QDir(modelsFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(fileSync.deletes.isEmpty());
    EXPECT_EQ(postedUpdates(), 0);
    // Dots and hyphens inside an id are fine; "." and ".." are refused as whole names.
    EXPECT_TRUE(ModelManager::isValidConfigurationID(QStringLiteral("5F0C-AB.v2")));
}

TEST_F(ModelConfigurations, DeletingRemovesTheFileAndTheEntries)
{
    ASSERT_TRUE(save(configuration("gone")));
    // This id also belongs to a built-in model, so the language list holds both the built-in and
    // the configured entry, hence the count of 2 below.
    ModelConfiguration shadow = configuration("kl-4");
    ASSERT_TRUE(save(shadow));
    EXPECT_EQ(idsOf(manager->languageModels()).count("kl-4"), 2);
    // Both saves have already posted updates. Taking the count here lets the end of the test check
    // for exactly one more per deletion.
    const int before = postedUpdates();

    manager->deleteModelConfiguration(*manager->languageModel(QStringLiteral("gone")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone"))));
    EXPECT_FALSE(manager->languageModel(QStringLiteral("gone")));
    EXPECT_EQ(fileSync.deletes, QStringList{path(QStringLiteral("gone"))});

    // The built-in entry with the same id comes back with the rebuild.
    manager->deleteModelConfiguration(*manager->languageModel(QStringLiteral("kl-4")));
    EXPECT_EQ(idsOf(manager->languageModels()).count("kl-4"), 1);
    // The provider shows which of the two entries survived: the built-in one, not the configured
    // one.
    EXPECT_EQ(manager->languageModel(QStringLiteral("kl-4"))->provider, IntelligenceProvider::velmorandine());
    EXPECT_EQ(postedUpdates(), before + 2);
}

TEST_F(ModelConfigurations, UnprovisionedOrganisationModelsAreRemoved)
{
    for (const char* id : {"org-a", "org-b"}) {
        ModelConfiguration org = configuration(id);
        org.providerID = QStringLiteral("custom");
        org.isOrgModel = true;
        ASSERT_TRUE(save(org));
    }
    ASSERT_TRUE(save(configuration("mine")));

    // The argument holds the ids that are still provisioned. With both listed, nothing may be
    // removed.
    EXPECT_TRUE(manager->removeUnprovisionedOrgModels({QStringLiteral("org-a"), QStringLiteral("org-b")}).isEmpty());
    const QSet<QString> removed = manager->removeUnprovisionedOrgModels({QStringLiteral("org-a")});
    EXPECT_EQ(removed, QSet<QString>{QStringLiteral("org-b")});
    // A removed model must also leave the favourites, or they would point to an id that no longer
    // exists.
    EXPECT_EQ(removedFavorites, QStringList{"org-b"});
    EXPECT_FALSE(manager->languageModel(QStringLiteral("org-b")));
    EXPECT_TRUE(manager->languageModel(QStringLiteral("org-a")));

    // An empty set means nothing is provisioned any more, so the last organisation model goes.
    // "mine" stays because it was never marked as an organisation model.
    const QSet<QString> all = manager->removeUnprovisionedOrgModels({});
    EXPECT_EQ(all, QSet<QString>{QStringLiteral("org-a")});
    EXPECT_TRUE(manager->languageModel(QStringLiteral("mine")));
}

TEST_F(ModelConfigurations, StoredAPIKeyFollowsTheChosenProvider)
{
    ModelConfiguration groq = configuration("groq-model", "llama-3.1-8b-instant", "groq");
    groq.APIKey = QStringLiteral("gsk-1");
    ASSERT_TRUE(save(groq));
    ASSERT_TRUE(save(configuration("openai-model")));
    // The lookup goes by the providerID chosen in the configuration: "groq" finds gsk-1 and
    // "openai" finds sk-secret.
    EXPECT_EQ(manager->storedAPIKey(IntelligenceProvider::groq()), "gsk-1");
    EXPECT_EQ(manager->storedAPIKey(IntelligenceProvider::openai()), "sk-secret");
    EXPECT_EQ(manager->storedAPIKey(IntelligenceProvider::anthropic()), "");
    // Configured entries carry the custom provider, but neither configuration chose "custom" as
    // its providerID, so no key may turn up here. No match gives an empty string.
    EXPECT_EQ(manager->storedAPIKey(IntelligenceProvider::custom()), "");
}

// Reading single files, key by key.
class ConfigurationReading : public ::testing::Test {
protected:
    // Every call writes the same m.json, so a test reads one text at a time. Leaving out the
    // material stands for a machine without any, which matters only for sealed values.
    std::optional<ConfiguredModel> read(const QByteArray& json, std::optional<QString> material = std::nullopt)
    {
        return readModelConfiguration(temp.write(QStringLiteral("m.json"), json), material);
    }
    TempDir temp;
};

TEST_F(ConfigurationReading, ModelIDsDecideKindAndTranslation)
{
    struct Case {
        const char* modelID;
        ModelType type;
        bool translation;
    };
    // The pair whisper-large-v3 and whisper-large-v3-turbo shows that a common prefix is not
    // enough: both are voice models, but only the first translates.
    const Case cases[] = {
        {"whisper-1", ModelType::voice, true},
        {"whisper-large-v3", ModelType::voice, true},
        {"whisper-large-v3-turbo", ModelType::voice, false},
        {"gpt-4o-transcribe", ModelType::voice, false},
        {"gpt-4o", ModelType::language, false},
        {"anything-else", ModelType::language, false},
    };
    for (const Case& c : cases) {
        // The type "embedding" is present in every text to prove that it is ignored.
        const auto model = read(R"({"id":"m","type":"embedding","modelID":")" + QByteArray(c.modelID) + "\"}");
        ASSERT_TRUE(model) << c.modelID;
        EXPECT_EQ(model->model.type, c.type) << c.modelID;
        EXPECT_EQ(model->model.translation, c.translation) << c.modelID;
    }
}

TEST_F(ConfigurationReading, DefaultCompletionPathByProvider)
{
    struct Case {
        const char* providerJSON;
        const char* path;
    };
    // Unknown names, and even a number in place of a name, get the common chat path instead of
    // making the file unreadable.
    const Case cases[] = {
        {R"("providerID":"anthropic")", "/v1/messages"},
        {R"("providerID":"gemini")", "/gemini/v1/messages"},
        {R"("providerID":"groq")", "/openai/v1/chat/completions"},
        {R"("providerID":"openai")", "/v1/chat/completions"},
        {R"("providerID":"ollama")", "/v1/chat/completions"},
        {R"("providerID":"custom")", "/v1/chat/completions"},
        {R"("providerID":"somebody")", "/v1/chat/completions"},
        {R"("providerID":7)", "/v1/chat/completions"},
    };
    for (const Case& c : cases) {
        const auto model = read("{\"id\":\"m\"," + QByteArray(c.providerJSON) + "}");
        ASSERT_TRUE(model);
        EXPECT_EQ(model->model.completionPath, c.path) << c.providerJSON;
    }
    // A path given in the file wins over the provider's default, here /v1/messages.
    const auto given = read(R"({"id":"m","providerID":"anthropic","completionPath":"/mine"})");
    EXPECT_EQ(given->model.completionPath, "/mine");
}

TEST_F(ConfigurationReading, LenientKeys)
{
    // Mixes usable values with values of the wrong type. A wrong type costs only its own field, so
    // the file as a whole still loads.
    const auto model = read(R"({"id":"m","name":"N","format":"anthropic","hostPort":8080,"hostURL":"h",
        "queryParams":{"a":"1","b":2},"isOrgModel":"true","APIKeyEncrypted":"true","APIKey":"plain",
        "chatTemplate":"mistral"})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->model.format, IntelligenceProvider::anthropic());
    EXPECT_EQ(model->model.provider, IntelligenceProvider::custom());
    EXPECT_EQ(model->model.hostPort, 8080);
    EXPECT_EQ(model->model.hostURL, "h");
    EXPECT_EQ(model->model.queryParams, std::nullopt); // one number drops the whole object
    EXPECT_FALSE(model->model.isOrgModel);
    EXPECT_EQ(model->model.APIKey, "plain"); // the flag counts only as JSON true
    EXPECT_FALSE(model->apiKeyUnreadable);
    EXPECT_EQ(model->model.chatTemplate, std::nullopt);
    // The file names neither a context window nor a speed, so these two are the reader's defaults.
    EXPECT_EQ(model->model.contextWindow, 16000);
    EXPECT_EQ(model->model.speed, 10);

    const auto defaults = read(R"({"id":"m","format":"klingon","queryParams":{"a":"1"}})");
    // An unknown format falls back to openai.
    EXPECT_EQ(defaults->model.format, IntelligenceProvider::openai());
    EXPECT_EQ(defaults->model.queryParams, (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("1")}}));
    EXPECT_EQ(defaults->model.name, "");
    // A missing key reads as an empty string, which differs from the nullopt of a key that is
    // present but cannot be opened.
    EXPECT_EQ(defaults->model.APIKey, "");

    // Nothing is returned only when there is no JSON object to read: broken text, an array at the
    // top level or a missing file.
    EXPECT_FALSE(read("not json at all"));
    EXPECT_FALSE(read("[1, 2]"));
    EXPECT_FALSE(readModelConfiguration(temp.filePath(QStringLiteral("missing.json")), std::nullopt));
}

TEST_F(ConfigurationReading, KeysThatCannotBeOpened)
{
    const QString sealed = *encryptString(QStringLiteral("sk-1"), QStringLiteral("material"));
    auto withKey = [&](const QString& key) {
        return R"({"id":"m","APIKeyEncrypted":true,"APIKey":")" + key.toUtf8() + "\"}";
    };
    // The material is trimmed before use, so blanks or a newline around it do not lock the key.
    EXPECT_EQ(read(withKey(sealed), QStringLiteral(" material\n"))->model.APIKey, "sk-1");
    // Three separate failures: text that is not base64, base64 that holds just five bytes, and a
    // well-formed sealed key opened with the wrong material. The model still loads each time, with
    // the key flagged as unreadable.
    for (const QString& bad : {QStringLiteral("not base64!"), QStringLiteral("c2hvcnQ="), sealed}) {
        const auto model = read(withKey(bad), QStringLiteral("other material"));
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->apiKeyUnreadable) << bad.toStdString();
        EXPECT_EQ(model->model.APIKey, std::nullopt);
    }
    // A sealed key without any material is reported in the same way as one that fails to open.
    EXPECT_TRUE(read(withKey(sealed), std::nullopt)->apiKeyUnreadable);
}

TEST(OrgModels, NoLongerProvisioned)
{
    Model org;
    org.id = QStringLiteral("org");
    org.isOrgModel = true;
    Model mine;
    mine.id = QStringLiteral("mine");
    // With nothing provisioned, only the model marked as an organisation model is returned; the
    // user's own is never a candidate.
    EXPECT_EQ(idsOf(orgModelsNoLongerProvisioned({org, mine}, {})), QStringList{"org"});
    EXPECT_TRUE(orgModelsNoLongerProvisioned({org, mine}, {QStringLiteral("org")}).isEmpty());
}

TEST_F(ModelConfigurations, QueryParametersAreSealedLikeTheKeyAndOlderClearOnesAreSealedOnTheFirstRead)
{
    // An older file: the address's query in the clear.
    ModelConfiguration old = configuration("QUERY", "served", "custom");
    // Without a key, the query parameters are the only thing in this file that needs sealing, so
    // they alone must trigger the rewrite.
    old.APIKey.clear();
    old.hostURL = QStringLiteral("127.0.0.1");
    old.queryParams = QMap<QString, QString>{{QStringLiteral("api_key"), QStringLiteral("SECRET-Q")}};
    writePrettyJSON(QJsonValue(old.toJson()), path(QStringLiteral("QUERY")));
    fileSync.uploads.clear();
    load();
    spinFor(10);
    ASSERT_TRUE(manager->languageModel(QStringLiteral("QUERY")));
    // Sealing concerns the file only; in memory the parameters stay readable, as requests need
    // them.
    EXPECT_EQ(manager->languageModel(QStringLiteral("QUERY"))->queryParams, old.queryParams);
    QFile file(path(QStringLiteral("QUERY")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Searches the raw bytes rather than one field, so the value is found wherever in the file it
    // might remain.
    EXPECT_FALSE(text.contains("SECRET-Q")) << text.toStdString();
    EXPECT_TRUE(text.contains(kSealedQueryParamsKey));
    // The quotes are part of the search, so only the plain field itself matches and not a longer
    // name that contains it.
    EXPECT_FALSE(text.contains("\"queryParams\""));

    // Read back by a fresh catalogue with the same key material.
    auto again = makeManager();
    QCoro::waitFor(again->loadModelConfigurations());
    ASSERT_TRUE(again->languageModel(QStringLiteral("QUERY")));
    EXPECT_EQ(again->languageModel(QStringLiteral("QUERY"))->queryParams, old.queryParams);
}

TEST_F(ModelConfigurations, AModelWithoutAKeyNeverTouchesTheKeyring)
{
    ModelConfiguration keyless = configuration("NOKEY", "served", "custom");
    keyless.APIKey.clear();
    keyless.hostURL = QStringLiteral("127.0.0.1");
    ASSERT_TRUE(save(keyless));
    load();
    // Neither saving nor loading may consult the store when there is nothing to seal or open, and
    // no material may be created on the way.
    EXPECT_EQ(secureStore.readCount(), 0);
    EXPECT_TRUE(secureStore.items().isEmpty());
    const QJsonObject stored = readObject(path(QStringLiteral("NOKEY")));
    // toBool gives false for a missing field too, so the flag may be either absent or false.
    EXPECT_FALSE(stored.value(QStringLiteral("APIKeyEncrypted")).toBool());
    EXPECT_EQ(stored.value(QStringLiteral("APIKey")).toString(), QString());
    ASSERT_TRUE(manager->languageModel(QStringLiteral("NOKEY")));
}
