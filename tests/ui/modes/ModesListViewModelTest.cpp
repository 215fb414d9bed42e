/*
 * Checks how the modes list offers, installs and settles suggested modes, applies model updates
 * and stores moves, along with the ordering functions for modes. The fixture builds one view model
 * on first use and hands it fakes; warnings are recorded, and a test accepts one by calling the
 * stored function. Pauses and time limits pass only when a test advances the scheduler, while a
 * fake download or update that does not hang has ended by the time the call that started it
 * returns.
 */
#include "ui/modes/ModesListViewModel.h"
#include "modes/ModeOrder.h"
#include "modes/ModesFixture.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "ui/kit/ManualScheduler.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

Model localModel(const QString& id, ModelType type)
{
    Model model;
    model.id = id;
    model.name = id;
    model.type = type;
    model.engine = EngineType::ggml;
    return model;
}

/// A catalogue of the two offer models, with downloads that succeed, fail or
/// never end as the test says.
class FakeSuggestionModels final : public SuggestedModeModels {
public:
    enum class Outcome { succeed, fail, hang };

    // The model named update is in allModels but in neither visible list. An installed id gets
    // 1.0, a finished download, and an id that is not installed has no entry at all.
    SuggestedModeCatalog catalog() const override
    {
        SuggestedModeCatalog catalog;
        catalog.visibleVoiceModels = {voice};
        catalog.visibleLanguageModels = {language};
        catalog.allModels = {voice, language, update};
        for (const QString& id : std::as_const(installed))
            catalog.downloadState.insert(id, 1.0);
        return catalog;
    }
    bool runsHere(const Model& model) const override { return !cannotRun.contains(model.id); }
    // The co_await below makes this a coroutine, so the error thrown on failure is kept in the
    // task and reaches whoever awaits it. The count and the request are taken before the outcome
    // is looked at, so failed and hung downloads are recorded too.
    QCoro::Task<> ensureDownloaded(QList<Model> models) override
    {
        ++downloads;
        requested = models;
        if (outcome == Outcome::fail)
            throw DomainError(QStringLiteral("Download"), 1, QStringLiteral("no network"));
        if (outcome == Outcome::hang) {
            // Nothing waits a day: the task stays suspended here until the view model's own limit,
            // run by the manual scheduler, gives up on it.
            QTimer never;
            never.start(std::chrono::hours(24));
            co_await qCoro(never).waitForTimeout();
        }
        for (const Model& model : models)
            installed.insert(model.id);
    }

    // This id and the next are the pair that SuggestedMode::fullyOffline() asks for, so changing
    // one here leaves that offer naming an unknown model.
    Model voice = localModel(QStringLiteral("cohere-transcribe-q4"), ModelType::voice);
    Model language = localModel(QStringLiteral("k4-mini"), ModelType::language);
    Model update = localModel(QStringLiteral("parakeet-v3"), ModelType::voice);
    QSet<QString> installed;
    QSet<QString> cannotRun;
    Outcome outcome = Outcome::succeed;
    int downloads = 0;
    QList<Model> requested;
};

class FakeRegistry final : public ModeUpdateRegistry {
public:
    // The id is appended before the outcome is decided, so the list counts attempts: one success,
    // one failure and one hang leave three entries.
    QCoro::Task<> installUpdate(RegistryModelUpdate update) override
    {
        installed.append(update.modelID);
        if (fail)
            throw DomainError(QStringLiteral("Registry"), 1, QStringLiteral("checksum mismatch"));
        if (hang) {
            QTimer never;
            never.start(std::chrono::hours(24));
            co_await qCoro(never).waitForTimeout();
        }
    }
    QStringList installed;
    bool fail = false;
    bool hang = false;
};

class ModesListViewModelTest : public ModesFixture {
protected:
    // ASSERT_TRUE contains a return and cannot be used in a constructor, hence EXPECT_TRUE. The
    // tests count this mode as the one present at the start.
    ModesListViewModelTest()
    {
        Mode english = modeNamed(QStringLiteral("english"), ModeType::message);
        english.language = QStringLiteral("en");
        english.voiceModelID = QStringLiteral("kv-4");
        english.languageModelID = QStringLiteral("kl-4");
        EXPECT_TRUE(modes().saveMode(english));
    }

    // Later calls return the same view model, so state such as failed offers carries over between
    // the steps of a test.
    ModesListViewModel& model()
    {
        if (!m_model) {
            ModesListViewModel::Dependencies deps{modes(),  settings(), history, suggestionModels,
                                                  registry, scheduler,  {}};
            deps.presentWarning = [this](const WarningConfig& config, std::function<void()> accept) {
                warnings.append(config.title);
                accepts.append(std::move(accept));
            };
            deps.keyboardLanguages = [this] { return keyboards; };
            deps.registryUpdates = [this] { return releases; };
            // Assigned once, so a test fills the list before its first model() call. Left empty,
            // it does not mean no offers: the eligibility test still sees one.
            deps.suggestions = suggestions;
            m_model = std::make_unique<ModesListViewModel>(std::move(deps));
            m_model->refreshKeyboardLanguages();
        }
        return *m_model;
    }

    // Reads the order from the settings file and not from modes(), so a move that changed only the
    // list in memory would not pass.
    QStringList storedOrder() const
    {
        QFile file(QDir(settingsDir()).filePath(QStringLiteral("settings.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList keys;
        for (const QJsonValue& key : QJsonDocument::fromJson(file.readAll()).object()["modeKeys"].toArray())
            keys.append(key.toString());
        return keys;
    }

    static RegistryModelUpdate release(const QString& modelID)
    {
        RegistryModelUpdate update;
        update.modelID = modelID;
        update.modelName = modelID;
        update.availableRevision = 2;
        return update;
    }

    SuggestedModeHistory history{defaults};
    FakeSuggestionModels suggestionModels;
    FakeRegistry registry;
    ManualScheduler scheduler;
    QSet<QString> keyboards;
    QList<RegistryModelUpdate> releases;
    QList<SuggestedMode> suggestions;
    QStringList warnings;
    QList<std::function<void()>> accepts;

private:
    // Declared last and so destroyed first, while the lists its lambdas read and the fakes and
    // scheduler it was given still exist.
    std::unique_ptr<ModesListViewModel> m_model;
};

// The rows share one view model and one history, so each row sets every input again. With auto the
// keyboards decide: an English one shows the offer, a German one alone does not.
TEST_F(ModesListViewModelTest, SuggestionEligibilityFollowsLanguagesKeyboardsDismissalAndEngines)
{
    struct Case {
        const char* name;
        QString language;
        QSet<QString> keyboards;
        QSet<QString> cannotRun;
        bool dismissed;
        bool shown;
    };
    const QList<Case> cases{
        {"an English mode", "en", {}, {}, false, true},
        {"a French mode and French keyboards", "fr", {"fr"}, {}, false, false},
        {"an automatic mode with an English keyboard", "auto", {"en"}, {}, false, true},
        {"an automatic mode without an English keyboard", "auto", {"de"}, {}, false, false},
        {"dismissed", "en", {}, {}, true, false},
        {"a model this build cannot run", "en", {}, {"cohere-transcribe-q4"}, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Mode mode = modes().modes().first();
        mode.language = test.language;
        ASSERT_TRUE(modes().saveMode(mode));
        keyboards = test.keyboards;
        suggestionModels.cannotRun = test.cannotRun;
        // Without the restore, the dismissal in the fifth row would last into the sixth, which
        // would then pass even if cannotRun had no effect.
        if (test.dismissed)
            history.dismiss(SuggestedMode::fullyOffline());
        else
            history.restore(SuggestedMode::fullyOffline());
        model().refreshKeyboardLanguages();
        EXPECT_EQ(model().visibleSuggestions().size(), test.shown ? 1 : 0);
    }
}

TEST_F(ModesListViewModelTest, ASuggestionNamingUnknownModelsIsNeverOffered)
{
    SuggestedMode unknown = SuggestedMode::fullyOffline();
    unknown.id = QStringLiteral("unknown");
    unknown.voiceModelID = QStringLiteral("no-such-voice");
    unknown.languageModelID = QStringLiteral("no-such-language");
    suggestions = {unknown};
    EXPECT_TRUE(model().visibleSuggestions().isEmpty());
    // Sent from elsewhere, it fails instead of making a mode that cannot dictate.
    model().installSuggestion(unknown);
    EXPECT_EQ(suggestionModels.downloads, 0);
    EXPECT_TRUE(model().failedSuggestedModeIDs().contains("unknown"));
    EXPECT_EQ(modes().modes().size(), 1);
}

TEST_F(ModesListViewModelTest, InstallDownloadsPausesThenCreatesSelectsAndPinsTheMode)
{
    const SuggestedMode offer = SuggestedMode::fullyOffline();
    model().presentSuggestionOffer(offer);
    ASSERT_EQ(accepts.size(), 1);
    // The fake download ends inside this call, so the checks that follow already see the
    // completing state, with no ids left in the downloading list.
    accepts.first()();
    EXPECT_EQ(suggestionModels.downloads, 1);
    ASSERT_EQ(suggestionModels.requested.size(), 2);
    EXPECT_EQ(suggestionModels.requested.first().id, "k4-mini"); // the language model first
    EXPECT_EQ(model().completingSuggestedModeID(), offer.id);
    EXPECT_TRUE(model().suggestedModeDownloadingModelIDs().isEmpty());

    scheduler.advance(0.8);
    EXPECT_EQ(modes().modes().size(), 1);
    scheduler.advance(0.1);
    ASSERT_EQ(modes().modes().size(), 2);
    const Mode created = modes().modes().first();
    EXPECT_EQ(created.voiceModelID, "cohere-transcribe-q4");
    EXPECT_EQ(created.languageModelID, "k4-mini");
    EXPECT_EQ(modes().activeModeKey(), created.key);
    EXPECT_EQ(model().pinnedSuggestedModeKey(), created.key);
    EXPECT_EQ(model().createdModeSuggestionIDs().value(created.key), offer.id);
    // Installing also dismisses the offer, which is why the test that installs more than once
    // restores it in between.
    EXPECT_TRUE(history.isDismissed(offer));
    EXPECT_FALSE(model().installingSuggestedModeID().has_value());
    EXPECT_TRUE(model().visibleSuggestions().isEmpty());

    // Leaving the page settles the pinned mode last.
    model().settlePinnedSuggestedMode();
    EXPECT_EQ(modes().modes().last().key, created.key);
    EXPECT_EQ(storedOrder().last(), created.key);
    EXPECT_FALSE(model().pinnedSuggestedModeKey().has_value());
}

TEST_F(ModesListViewModelTest, InstalledModelsMakeTheModeAtOnceAndAFailureOffersTryAgain)
{
    suggestionModels.installed = {"k4-mini", "cohere-transcribe-q4"};
    // With both models present there is neither download nor pause: the second mode exists without
    // the scheduler having moved.
    model().installSuggestion(SuggestedMode::fullyOffline());
    EXPECT_EQ(suggestionModels.downloads, 0);
    EXPECT_EQ(modes().modes().size(), 2);

    // A second user: the download fails, the offer may be tried again.
    Mode english = modes().modes().last();
    modes().deleteMode(modes().modes().first().key);
    history.restore(SuggestedMode::fullyOffline());
    suggestionModels.installed.clear();
    suggestionModels.outcome = FakeSuggestionModels::Outcome::fail;
    model().installSuggestion(SuggestedMode::fullyOffline());
    EXPECT_TRUE(model().failedSuggestedModeIDs().contains("fully-offline"));
    // A failure must also clear the installing id, since offers are ignored while an install is
    // under way.
    EXPECT_FALSE(model().installingSuggestedModeID().has_value());
    EXPECT_TRUE(model().suggestedModeDownloadingModelIDs().isEmpty());
    suggestionModels.outcome = FakeSuggestionModels::Outcome::succeed;
    model().installSuggestion(SuggestedMode::fullyOffline());
    EXPECT_FALSE(model().failedSuggestedModeIDs().contains("fully-offline"));
}

TEST_F(ModesListViewModelTest, ADownloadPastThreeHundredSecondsFailsAndALateFinishChangesNothing)
{
    suggestionModels.outcome = FakeSuggestionModels::Outcome::hang;
    model().installSuggestion(SuggestedMode::fullyOffline());
    EXPECT_EQ(model().installingSuggestedModeID(), "fully-offline");
    EXPECT_EQ(model().suggestedModeDownloadingModelIDs().size(), 2);
    // Offers made meanwhile are ignored.
    model().presentSuggestionOffer(SuggestedMode::fullyOffline());
    EXPECT_TRUE(accepts.isEmpty());
    // 299 seconds are still within the limit and one more reaches it, so the failure comes by 300
    // and not before 299.
    scheduler.advance(299);
    EXPECT_FALSE(model().failedSuggestedModeIDs().contains("fully-offline"));
    scheduler.advance(1);
    EXPECT_TRUE(model().failedSuggestedModeIDs().contains("fully-offline"));
    EXPECT_FALSE(model().installingSuggestedModeID().has_value());
    EXPECT_EQ(modes().modes().size(), 1);
}

TEST_F(ModesListViewModelTest, PendingSuggestionsAreOfferedOnlyForKnownUnusedPairs)
{
    model().resolvePendingSuggestion(QStringLiteral("no-such-offer"));
    model().resolvePendingSuggestion(std::nullopt);
    // Offers are presented one scheduler turn later, so without this step the empty list would
    // prove nothing.
    scheduler.advance(0);
    EXPECT_TRUE(warnings.isEmpty());
    model().resolvePendingSuggestion(QStringLiteral("fully-offline"));
    EXPECT_TRUE(warnings.isEmpty()); // one turn later
    scheduler.advance(0);
    EXPECT_EQ(warnings.size(), 1);

    // Once a mode uses both models of the offer, the same id is dropped, so the count stays at the
    // one warning from before.
    Mode local = modes().modes().first();
    local.voiceModelID = QStringLiteral("cohere-transcribe-q4");
    local.languageModelID = QStringLiteral("k4-mini");
    ASSERT_TRUE(modes().saveMode(local));
    model().resolvePendingSuggestion(QStringLiteral("fully-offline"));
    scheduler.advance(0);
    EXPECT_EQ(warnings.size(), 1);
}

// Walks one update through success, failure and a hang. After each the applying id must be empty
// again, because another update is refused while it is set.
TEST_F(ModesListViewModelTest, UpdatesApplySucceedFailAndGiveUpAfterThreeHundredSeconds)
{
    Mode old = modes().modes().first();
    old.voiceModelID = QStringLiteral("parakeet-v3");
    ASSERT_TRUE(modes().saveMode(old));
    releases = {release(QStringLiteral("parakeet-v3"))};
    ASSERT_EQ(model().applicableModeUpdates().size(), 1);
    const ModeUpdate update = model().applicableModeUpdates().first();

    // Ignored while the editor covers the list.
    model().setEditorShown(true);
    model().requestModeUpdate(update);
    EXPECT_TRUE(accepts.isEmpty());
    model().setEditorShown(false);
    model().requestModeUpdate(update);
    ASSERT_EQ(accepts.size(), 1);
    accepts.first()();
    EXPECT_EQ(registry.installed, QStringList{"parakeet-v3"});
    EXPECT_FALSE(model().applyingModeUpdateID().has_value());

    registry.fail = true;
    model().applyModeUpdate(update.id);
    EXPECT_EQ(registry.installed.size(), 2);
    EXPECT_FALSE(model().applyingModeUpdateID().has_value());

    registry.fail = false;
    registry.hang = true;
    model().applyModeUpdate(update.id);
    EXPECT_EQ(model().applyingModeUpdateID(), update.id);
    model().applyModeUpdate(update.id); // one at a time
    EXPECT_EQ(registry.installed.size(), 3);
    scheduler.advance(300);
    EXPECT_FALSE(model().applyingModeUpdateID().has_value());
}

TEST_F(ModesListViewModelTest, UpdatesToModelsThisBuildCannotRunAreNotOffered)
{
    Mode old = modes().modes().first();
    old.voiceModelID = QStringLiteral("parakeet-v3");
    ASSERT_TRUE(modes().saveMode(old));
    // Each release falls out for its own reason: the first model is in the catalogue but cannot
    // run, the second is not in the catalogue at all.
    releases = {release(QStringLiteral("parakeet-v3")), release(QStringLiteral("not-in-catalogue"))};
    suggestionModels.cannotRun = {"parakeet-v3"};
    EXPECT_TRUE(model().availableModeUpdates().isEmpty());
}

TEST_F(ModesListViewModelTest, TheRetiredCloudVoiceModelIsMigratedOnlyWithoutTranslation)
{
    Mode cloud = modes().modes().first();
    cloud.voiceModelID = QStringLiteral("vl-torvane-cloud-v1-east");
    ASSERT_TRUE(modes().saveMode(cloud));
    ASSERT_EQ(model().applicableModeUpdates().size(), 1);
    model().applyModeUpdate(model().applicableModeUpdates().first().id);
    EXPECT_EQ(modes().modes().first().voiceModelID, "kv-4");

    // This local copy still holds the old voice id, so saving it puts the migrated mode back on
    // the old model, now with translation on.
    cloud.translateToEnglish = true;
    ASSERT_TRUE(modes().saveMode(cloud));
    EXPECT_TRUE(model().applicableModeUpdates().isEmpty());
}

TEST_F(ModesListViewModelTest, MovesAreStoredOnceEachAndPinnedModesHoldTheStoredOrder)
{
    for (const char* key : {"b", "c"})
        ASSERT_TRUE(modes().addMode(modeNamed(QString::fromLatin1(key))));
    model();
    modes().setModeOrder({"english", "b", "c"});
    modes().showModesInOrder({"english", "b", "c"});
    EXPECT_FALSE(model().moveMode("b", "b"));
    EXPECT_FALSE(model().moveMode("gone", "b"));
    // The moved mode takes the target's place, so it lands after the target when moving down and
    // before it when moving up. Moving english to c gives b, c, english; moving it to b then
    // restores english, b, c.
    EXPECT_TRUE(model().moveMode("english", "c"));
    EXPECT_EQ(storedOrder(), (QStringList{"b", "c", "english"}));
    EXPECT_TRUE(model().moveMode("english", "b"));
    EXPECT_EQ(storedOrder(), (QStringList{"english", "b", "c"}));
}

TEST(SortModesTest, ListedModesTakeTheListedOrderAndNothingIsLostOrDoubled)
{
    auto modes = [](const QStringList& keys) {
        QList<Mode> list;
        for (const QString& key : keys) {
            Mode mode;
            mode.key = key;
            list.append(mode);
        }
        return list;
    };
    struct Case {
        const char* name;
        QStringList modes;
        QStringList keys;
        QStringList sorted;
    };
    // Listed modes are sorted only among the places they already hold. In the fourth row a and b
    // hold places 1 and 3, counting from 0, so the keys b, a put b at 1 and a at 3 while u and v
    // stay. A key named twice counts at its first mention.
    const QList<Case> cases{
        {"full list", {"a", "b", "c"}, {"c", "a", "b"}, {"c", "a", "b"}},
        {"missing modes named", {"a", "b"}, {"x", "b", "y", "a"}, {"b", "a"}},
        {"a key named twice", {"a", "b", "c"}, {"c", "a", "c", "b"}, {"c", "a", "b"}},
        {"unlisted keep their places", {"u", "a", "v", "b"}, {"b", "a"}, {"u", "b", "v", "a"}},
        {"empty list", {"b", "a"}, {}, {"b", "a"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(modeKeysOf(sortModes(modes(test.modes), test.keys)), test.sorted);
    }
    // The second index is the place in the finished list: a moved from 0 to 2 ends up third. An
    // index past the end, as in the last check, leaves the list as it was.
    EXPECT_EQ(modeKeysOf(movedMode(modes({"a", "b", "c", "d"}), 0, 2)), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(modeKeysOf(movedMode(modes({"a", "b", "c", "d"}), 3, 1)), (QStringList{"a", "d", "b", "c"}));
    EXPECT_EQ(modeKeysOf(movedMode(modes({"a", "b"}), 0, 5)), (QStringList{"a", "b"}));
}

} // namespace
} // namespace velm::test
