/*
 * Checks how ModelManager builds its voice and language lists and how the visible, featured and
 * lookup queries read them. The tests create a manager through the fixture, change the shared
 * policy, the stored defaults or a download state, then compare ids in the results. The built
 * lists are snapshots that change on a rebuild, while the visible queries apply the cloud policy,
 * the experimental flag and readiness at the moment of the call. Expected counts and positions are
 * tied to the built-in catalog, so editing that catalog means editing these numbers.
 */
#include "CatalogFixture.h"

#include "support/EventLoop.h"
#include "util/NotificationNames.h"
#include "util/PrettyJson.h"

#include <QCoroTask>

using namespace velm;
using namespace velm::test;

namespace {

// The name is set to the id, so tests can compare plain ids. The modelID decides which list the
// entry joins: "gpt-4o" and "llama3" land among the language models, "whisper-1" among the voice
// models.
ModelConfiguration listedConfiguration(const char* id, const char* modelID)
{
    ModelConfiguration config;
    config.id = QString::fromLatin1(id);
    config.name = QString::fromLatin1(id);
    config.providerID = QStringLiteral("openai");
    config.modelID = QString::fromLatin1(modelID);
    config.APIKey = QStringLiteral("sk-test");
    return config;
}

class ModelManagerLists : public CatalogFixture {
protected:
    // Blocks in an event loop until the save coroutine finishes, so the lists can be read straight
    // after the call. A fatal assertion in this helper returns from the helper alone; the calling
    // test carries on.
    void save(std::unique_ptr<ModelManager>& manager, const ModelConfiguration& config)
    {
        ASSERT_TRUE(QCoro::waitFor(manager->saveModelConfiguration(config)));
    }
};

} // namespace

TEST_F(ModelManagerLists, StartsWithTheBuiltInEntriesThatAreNotExperimental)
{
    auto manager = makeManager();
    const QStringList voice = idsOf(manager->voiceModels());
    EXPECT_EQ(voice.first(), "vl-torvane-cloud-v1-east");
    EXPECT_EQ(voice.size(), 19); // 21 built-in minus the two experimental whisper entries
    EXPECT_FALSE(voice.contains("large-v3"));
    const QStringList language = idsOf(manager->languageModels());
    EXPECT_EQ(language.size(), 22); // 27 minus five experimental local entries
    EXPECT_TRUE(language.contains("mistral-7b-instruct-v0.1"));
    EXPECT_FALSE(language.contains("phi-2.Q4_K_M"));

    manager->setShowExperimentalModels(true);
    EXPECT_FALSE(idsOf(manager->voiceModels()).contains("large-v3")); // until the next rebuild
    manager->refreshModelLists();
    EXPECT_EQ(manager->voiceModels().size(), 21);
    EXPECT_EQ(manager->languageModels().size(), 27);
}

TEST_F(ModelManagerLists, CloudPolicyFiltersTheRebuildButNotTheVoiceFallback)
{
    // Set before the manager exists, because the lists are first built during creation and that
    // build must already see the policy.
    policy.cloudModelsEnabled = false;
    auto manager = makeManager();
    for (const Model& model : manager->voiceModels())
        EXPECT_FALSE(model.isCloud()) << model.id.toStdString();
    EXPECT_FALSE(manager->languageModel(QStringLiteral("kl-4")));
    // Voice lookups fall back to the built-in catalog, so a cloud entry filtered out of the list
    // still resolves by id. The language lookup above has no such fallback and comes back empty.
    const auto kv4 = manager->voiceModel(QStringLiteral("kv-4"));
    ASSERT_TRUE(kv4);
    EXPECT_EQ(kv4->name, "Z4-Odiva");

    policy.cloudModelsEnabled = true; // read afresh, but the lists wait for a rebuild
    EXPECT_FALSE(manager->languageModel(QStringLiteral("kl-4")));
    manager->refreshModelLists();
    EXPECT_TRUE(manager->languageModel(QStringLiteral("kl-4")));

    policy.cloudModelsEnabled = std::nullopt; // no stored policy: allowed
    EXPECT_TRUE(manager->cloudModelsAllowed());
}

TEST_F(ModelManagerLists, VisibleVoiceModels)
{
    auto manager = makeManager();
    const QStringList visible = idsOf(manager->visibleVoiceModels());
    // Apple-only engines are never offered here.
    for (const char* hidden : {"nvidia_parakeet-v2_476MB", "nvidia_parakeet-v3_494MB", "cohere-transcribe-q4"})
        EXPECT_FALSE(visible.contains(hidden)) << hidden;
    EXPECT_EQ(visible.first(), "kv-4"); // the one new entry comes first
    EXPECT_EQ(visible.at(1), "vl-torvane-cloud-v1-east");
    EXPECT_TRUE(visible.contains("tiny.en"));

    // No refresh follows: this query checks the policy itself, unlike voiceModels(), which would
    // still hold the cloud entries here.
    policy.cloudModelsEnabled = false;
    for (const Model& model : manager->visibleVoiceModels())
        EXPECT_FALSE(model.isCloud());
}

TEST_F(ModelManagerLists, DeprecatedEntriesShowOnlyWhileReady)
{
    auto manager = makeManager();
    const QString deprecatedID = QStringLiteral("vl-gpt-4o");
    EXPECT_FALSE(idsOf(manager->visibleLanguageModels()).contains(deprecatedID));
    // A state of exactly 1.0 counts as ready. Falling back to 0.5 hides the entry again, which
    // shows that readiness is evaluated per call and not remembered.
    manager->setDownloadState(deprecatedID, 1.0);
    EXPECT_TRUE(idsOf(manager->visibleLanguageModels()).contains(deprecatedID));
    manager->setDownloadState(deprecatedID, 0.5);
    EXPECT_FALSE(idsOf(manager->visibleLanguageModels()).contains(deprecatedID));
}

TEST_F(ModelManagerLists, ExperimentalEntriesHideAtOnce)
{
    // Stored before creation so that the first build takes in the experimental entries. Switching
    // the flag off later then has something to hide.
    defaults.setValue(QStringLiteral("showExperimentalModels"), true);
    auto manager = makeManager();
    EXPECT_TRUE(idsOf(manager->visibleLanguageModels()).contains("phi-2.Q4_K_M"));
    manager->setShowExperimentalModels(false);
    EXPECT_FALSE(idsOf(manager->visibleLanguageModels()).contains("phi-2.Q4_K_M"));
    // The underlying list keeps the entry until the next rebuild; the visible query alone reacts
    // at once.
    EXPECT_TRUE(idsOf(manager->languageModels()).contains("phi-2.Q4_K_M"));
}

TEST_F(ModelManagerLists, VisibleLanguageModelsUnderTheCloudPolicy)
{
    auto manager = makeManager();
    save(manager, listedConfiguration("remote", "gpt-4o"));
    ModelConfiguration org = listedConfiguration("org", "gpt-4o");
    org.isOrgModel = true;
    save(manager, org);
    ModelConfiguration ollamaMixedCase = listedConfiguration("ollama-mixed", "llama3");
    // Mixed case checks that the host comparison ignores case. Together with port 11434 it makes
    // this entry a local server, which the cloud policy leaves alone.
    ollamaMixedCase.hostURL = QStringLiteral("LocalHost");
    ollamaMixedCase.hostPort = 11434;
    save(manager, ollamaMixedCase);
    // The copies keep the name "ollama-mixed" and differ in id and port, so each breaks just the
    // port condition: 8080 is the wrong port, and a missing port is not filled in with a default.
    ModelConfiguration otherPort = ollamaMixedCase;
    otherPort.id = QStringLiteral("other-port");
    otherPort.hostPort = 8080;
    save(manager, otherPort);
    ModelConfiguration noPort = ollamaMixedCase;
    noPort.id = QStringLiteral("no-port");
    noPort.hostPort = std::nullopt;
    save(manager, noPort);
    save(manager, listedConfiguration("custom-voice", "whisper-1"));

    // Saved entries precede the built-in ones and come out in id order, not in the order of
    // saving. Three of them share one name, so sorting by name could not separate "no-port" from
    // "other-port".
    EXPECT_EQ(idsOf(manager->languageModels()).mid(0, 5),
              (QStringList{"no-port", "ollama-mixed", "org", "other-port", "remote"}));
    policy.cloudModelsEnabled = false;
    // With cloud models off, the organisation entry and the local server stay, while the plain
    // remote entry and the two with unsuitable ports go.
    const QStringList visible = idsOf(manager->visibleLanguageModels());
    EXPECT_TRUE(visible.contains("org"));
    EXPECT_TRUE(visible.contains("ollama-mixed"));
    EXPECT_FALSE(visible.contains("remote"));
    EXPECT_FALSE(visible.contains("other-port"));
    EXPECT_FALSE(visible.contains("no-port"));
    EXPECT_FALSE(visible.contains("kl-4"));
    // The saved voice entry shows the same split: still in the built list, gone from the visible
    // one.
    EXPECT_TRUE(idsOf(manager->voiceModels()).contains("custom-voice"));
    EXPECT_FALSE(idsOf(manager->visibleVoiceModels()).contains("custom-voice"));
}

TEST_F(ModelManagerLists, LanguageModelsFeaturedFirst)
{
    auto manager = makeManager();
    ModelConfiguration org = listedConfiguration("org", "gpt-4o");
    org.isOrgModel = true;
    save(manager, org);
    save(manager, listedConfiguration("mine", "gpt-4o"));
    const QStringList ordered = idsOf(manager->languageModelsFeaturedFirst());
    // Featured entries lead, organisation entries follow, and the remaining cloud entries such as
    // "mine" come later.
    EXPECT_EQ(ordered.mid(0, 4), (QStringList{"kl-4", "tiny-aya-global-q4_k_m", "qwen3.5-2b-q4_k_m", "org"}));
    EXPECT_TRUE(ordered.contains("mine"));
    EXPECT_TRUE(ordered.contains("vl-gpt-5-nano"));
    EXPECT_FALSE(ordered.contains("k4-mini")); // local, neither featured nor organisation
    EXPECT_FALSE(ordered.contains("mistral-7b-instruct-v0.1"));
    // "kl-4" qualifies both as featured and as a cloud model, so it must not be added a second
    // time by the later group.
    EXPECT_EQ(ordered.count("kl-4"), 1);

    policy.cloudModelsEnabled = false;
    // The featured query reads the built list, so the policy change needs a rebuild first. "kl-4"
    // then drops out and the other entries move up, with "org" third instead of fourth.
    manager->refreshModelLists();
    EXPECT_EQ(idsOf(manager->languageModelsFeaturedFirst()).mid(0, 3),
              (QStringList{"tiny-aya-global-q4_k_m", "qwen3.5-2b-q4_k_m", "org"}));
}

TEST_F(ModelManagerLists, LookupsAndVariants)
{
    auto manager = makeManager();
    // Dereferences the lookup result without a check, so the ids passed in must resolve.
    auto variant = [&](const char* id, bool english) {
        const Model model = *manager->voiceModel(QString::fromLatin1(id));
        return (english ? manager->englishOnlyVariant(model) : manager->multilingualVariant(model)).id;
    };
    EXPECT_EQ(variant("small", true), "small.en");
    // A model without a counterpart in the wanted language is returned unchanged, so callers get a
    // usable model instead of an empty result.
    EXPECT_EQ(variant("large", true), "large");
    EXPECT_EQ(variant("large-v3", true), "large-v3"); // found through the built-in fallback, no twin
    EXPECT_EQ(variant("medium.en", false), "medium");
    EXPECT_EQ(variant("small.en", false), "small");
    EXPECT_EQ(variant("nvidia_parakeet-v2_476MB", false), "nvidia_parakeet-v2_476MB");
    EXPECT_EQ(variant("large", false), "large");

    // Ids are matched with case, so "Small" does not find "small".
    EXPECT_FALSE(manager->voiceModel(QStringLiteral("Small")));
    EXPECT_EQ(manager->voiceModelNamed(QStringLiteral("Whisper Small"))->id, "small");
    EXPECT_EQ(manager->languageModelNamed(QStringLiteral("Haiku 3.5"))->id, "vl-claude-instant-1.2");
    EXPECT_TRUE(manager->voiceModelSupportsRealtime(QStringLiteral("vl-deepgram-nova-3")));
    EXPECT_FALSE(manager->voiceModelSupportsRealtime(QStringLiteral("kv-4")));
    EXPECT_FALSE(manager->voiceModelSupportsRealtime(QStringLiteral("nothing")));
    // This lookup reaches past the voice and language lists, to dependencies and auxiliary models.
    EXPECT_EQ(manager->model(QStringLiteral("canary-1b-v2_474MB"))->name, "Canary Vocab");
    EXPECT_EQ(manager->model(QStringLiteral("nemotron3-fast32-fp16-v1"))->type, ModelType::segmentation);
}

TEST_F(ModelManagerLists, AllModelsAddsDependenciesOnce)
{
    auto manager = makeManager();
    const QStringList all = idsOf(manager->allModels());
    EXPECT_EQ(all.count("canary-1b-v2_474MB"), 1);
    // Dependencies not yet listed are appended after the regular entries, which is why this one
    // ends up last.
    EXPECT_EQ(all.last(), "canary-1b-v2_474MB");
    EXPECT_EQ(all.count("k4-vocab-v2-160MB"), 1);
    EXPECT_EQ(idsOf(manager->manifestManagedModels()), QStringList{"k4-mini"});
    EXPECT_TRUE(manager->containsModel(ModelManager::builtInLocalVoiceModels().at(11)));
    // Membership compares the model's contents and not just its id: changing the speed alone makes
    // the copy unknown.
    Model changed = ModelManager::builtInLocalVoiceModels().at(11);
    changed.speed = 1;
    EXPECT_FALSE(manager->containsModel(changed));
}

TEST_F(ModelManagerLists, ReadinessAndInstalledVoiceModels)
{
    auto manager = makeManager();
    Model dependency;
    dependency.id = QStringLiteral("dependency");
    dependency.engine = EngineType::ggml;
    Model model = dependency;
    // The copy shares the dependency's engine, so it needs its own id before states are recorded;
    // with equal ids one state would cover both.
    model.id = QStringLiteral("with-dependency");
    model.dependencies = {dependency};
    manager->setDownloadState(model.id, 1.0);
    EXPECT_FALSE(manager->isModelReady(model)); // its dependency is missing
    manager->setDownloadState(dependency.id, 1.0);
    EXPECT_TRUE(manager->isModelReady(model));

    // Parakeet needs Core ML: no recorded state makes it ready or installed here.
    const Model parakeet = *manager->voiceModel(QStringLiteral("nvidia_parakeet-v2_476MB"));
    manager->setDownloadState(parakeet.id, 1.0);
    // Marked complete as well, so a missing state for this entry cannot be what makes the next
    // check fail.
    manager->setDownloadState(QStringLiteral("canary-1b-v2_474MB"), 1.0);
    EXPECT_FALSE(manager->isModelReady(parakeet));

    const Model diarization = Model::auxiliaryModels().last();
    manager->setDownloadState(diarization.id, 1.0);
    EXPECT_FALSE(manager->isModelReady(diarization)); // its archive files are not in place

    manager->setDownloadState(QStringLiteral("tiny"), 1.0);
    // Just under complete, so it must not count as installed. "kv-4" is at 1.0 but is a cloud
    // model, which leaves "tiny".
    manager->setDownloadState(QStringLiteral("small"), 0.99);
    manager->setDownloadState(QStringLiteral("kv-4"), 1.0);
    EXPECT_EQ(idsOf(manager->installedLocalVoiceModels()), QStringList{"tiny"});
}

TEST_F(ModelManagerLists, FileSyncOfTheModelsFolderReloads)
{
    auto manager = makeManager();
    int posted = 0;
    notifications.addObserver(QString(kCustomModelsUpdatedNotification), nullptr,
                              [&](const Notification&) { ++posted; });

    ModelConfiguration arrived = listedConfiguration("synced", "gpt-4o");
    arrived.APIKey = QString();
    // Written straight to disk, bypassing the manager, so it can learn of the entry only through
    // the notification.
    writePrettyJSON(QJsonValue(arrived.toJson()), modelsFolder() + QStringLiteral("/synced.json"));

    notifications.post(QString(notifications::filesyncFileUpdated), QStringLiteral("settings/settings.json"));
    // Gives a wrongly triggered reload time to run; checking at once would pass even if one were
    // pending.
    spinFor(20);
    EXPECT_FALSE(manager->languageModel(QStringLiteral("synced")));
    EXPECT_EQ(posted, 0);

    notifications.post(QString(notifications::filesyncFileUpdated), QStringLiteral("models/synced.json"));
    // The reload finishes later, from the event loop, so the test waits for the update
    // notification before looking the entry up.
    EXPECT_TRUE(waitUntil([&] { return posted == 1; }));
    EXPECT_TRUE(manager->languageModel(QStringLiteral("synced")));
}
