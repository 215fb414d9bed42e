/*
 * Checks the offer of a ready-made offline mode from rule to screen: whether it is eligible, which
 * models are still to be installed, the warning and preview it yields, how a dismissal is
 * remembered, and the states of its card. The first tests work on a small catalog built by the
 * helpers and change copies of it, one fact at a time. The history test writes a real settings
 * file and opens it a second time, and the card test clicks a live card through offer, failure,
 * download and completion.
 */
#include "DialogTestSupport.h"
#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/dialogs/ModeCardActionButton.h"
#include "ui/dialogs/SuggestedModeCard.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// The ggml engine makes this a model that runs on the machine, so it counts as pending until it is
// downloaded.
Model localModel(const QString& id)
{
    Model model;
    model.id = id;
    model.engine = EngineType::ggml;
    return model;
}

// allModels ends up as base, cohere-transcribe-q4, k4-mini, voice models first. The tests below
// change entries by index, so a model added here has to leave that order alone.
SuggestedModeCatalog catalogWithBoth()
{
    SuggestedModeCatalog catalog;
    catalog.visibleVoiceModels = {localModel(QStringLiteral("base")),
                                  localModel(QStringLiteral("cohere-transcribe-q4"))};
    catalog.visibleLanguageModels = {localModel(QStringLiteral("k4-mini"))};
    catalog.allModels = catalog.visibleVoiceModels + catalog.visibleLanguageModels;
    return catalog;
}

// The key is made from the language alone, so two modes of one language would share it. The
// defaults give a mode without a language model, which cannot count as the offered pair.
Mode mode(const char* language, const char* voice = "base", const char* languageModel = "")
{
    Mode value;
    value.key = QStringLiteral("m-") + QString::fromLatin1(language);
    value.language = QString::fromLatin1(language);
    value.voiceModelID = QString::fromLatin1(voice);
    value.languageModelID = QString::fromLatin1(languageModel);
    return value;
}

} // namespace

TEST(SuggestedMode, Eligibility)
{
    const SuggestedMode& offer = SuggestedMode::fullyOffline();
    const SuggestedModeCatalog catalog = catalogWithBoth();
    const QSet<QString> english{QStringLiteral("en")};
    const QSet<QString> german{QStringLiteral("de")};
    struct Case {
        const char* name;
        QList<Mode> modes;
        QSet<QString> keyboard;
        bool dismissed;
        bool eligible;
    };
    // English is accepted whatever the keyboard, while auto counts only with an English keyboard.
    // A dismissal, or a mode that already has both models, rules the offer out even when another
    // mode qualifies.
    const Case cases[] = {
        {"no modes", {}, english, false, false},
        {"only de", {mode("de")}, english, false, false},
        {"en", {mode("en")}, german, false, true},
        {"en but dismissed", {mode("en")}, german, true, false},
        {"auto with an English keyboard", {mode("auto")}, english + german, false, true},
        {"auto without an English keyboard", {mode("auto")}, german, false, false},
        {"pair already present", {mode("en"), mode("de", "cohere-transcribe-q4", "k4-mini")}, english, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offer.isEligible(c.modes, catalog, c.dismissed, c.keyboard), c.eligible) << c.name;

    SuggestedModeCatalog missing = catalog;
    // Only the visible list is emptied; allModels still has k4-mini, so eligibility must go by
    // what is visible.
    missing.visibleLanguageModels.clear();
    EXPECT_FALSE(offer.isEligible({mode("en")}, missing, false, english));

    // A copy, because fullyOffline() returns a const reference that the other tests use too.
    SuggestedMode nothingAccepted = offer;
    nothingAccepted.eligibility.languages = ModeUpdateAcceptance<QString>::of({});
    EXPECT_FALSE(nothingAccepted.isEligible({mode("en")}, catalog, false, english));
    // Without an accepted language there is no preview either, although both models are in the
    // catalog.
    EXPECT_FALSE(nothingAccepted.previewMode(catalog));
}

TEST(SuggestedMode, PendingModelsAndModelOrder)
{
    const SuggestedMode& offer = SuggestedMode::fullyOffline();
    SuggestedModeCatalog catalog = catalogWithBoth();
    const QList<Model> models = offer.models(catalog);
    // Asserted, not expected, since the next lines index into the list. The language model comes
    // first here, the reverse of its place in allModels.
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].id, QStringLiteral("k4-mini"));
    EXPECT_EQ(models[1].id, QStringLiteral("cohere-transcribe-q4"));

    // 0.999 is still pending: a download is finished at 1.0 and not just near it.
    catalog.downloadState = {{QStringLiteral("k4-mini"), 0.999}, {QStringLiteral("cohere-transcribe-q4"), 1.0}};
    QList<Model> pending = offer.pendingModels(catalog);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].id, QStringLiteral("k4-mini"));

    catalog.downloadState[QStringLiteral("k4-mini")] = 1.0;
    EXPECT_TRUE(offer.pendingModels(catalog).isEmpty());

    // Still preloading, or a dependency not down: pending.
    catalog.preloading = {QStringLiteral("k4-mini")};
    EXPECT_EQ(offer.pendingModels(catalog).size(), 1);
    catalog.preloading.clear();
    // Index 1 is cohere-transcribe-q4. It is itself at 1.0, but "vad" has no entry in
    // downloadState, and no entry means not downloaded.
    catalog.allModels[1].dependencies = {localModel(QStringLiteral("vad"))};
    EXPECT_EQ(offer.pendingModels(catalog).size(), 1);

    // A cloud model never needs installing; an unfinished archive always does.
    SuggestedModeCatalog other = catalogWithBoth();
    other.allModels[1].engine = EngineType::cloud;
    // Index 2 is k4-mini: fully downloaded, yet pending, because it has an archive and
    // isInstallComplete says no. The cloud model at index 1 has no download state at all and is
    // still left out. Only the entries of allModels are changed, the visible lists hold copies, so
    // the engine and archive are read from allModels.
    other.allModels[2].archiveModelPath = QStringLiteral("k4.tar");
    other.isInstallComplete = [](const Model&) { return false; };
    other.downloadState = {{QStringLiteral("k4-mini"), 1.0}};
    pending = offer.pendingModels(other);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].id, QStringLiteral("k4-mini"));
}

TEST(SuggestedMode, OfferWarningAndPreviewMode)
{
    const SuggestedMode& offer = SuggestedMode::fullyOffline();
    const WarningConfig warning = offer.offerWarning();
    EXPECT_EQ(warning.iconSpec.ids, (QStringList{"k4-mini", "cohere-transcribe-q4"}));
    EXPECT_EQ(warning.primaryButtonText, QStringLiteral("Create mode"));
    EXPECT_EQ(warning.secondaryButtonText, QStringLiteral("Not now"));
    EXPECT_FALSE(warning.secondaryIsCancel);
    EXPECT_EQ(warning.buttonLayout, ButtonLayout::horizontal);
    EXPECT_EQ(warning.width, 300);
    // The search is for a case-sensitive substring, so a word such as "Machine" in the message
    // would fail it too.
    EXPECT_FALSE(warning.message.contains(QStringLiteral("Mac")));

    const std::optional<Mode> preview = offer.previewMode(catalogWithBoth());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->language, QStringLiteral("en"));
    // Only the prefix is fixed; the rest of the key is left open.
    EXPECT_TRUE(preview->key.startsWith(QStringLiteral("debug-suggested-mode-fully-offline-")));
    EXPECT_EQ(preview->name, QStringLiteral("Local Preview"));
}

TEST(SuggestedModeHistory, DismissalsRoundTripThroughTheDefaults)
{
    // Declared outside both scopes, so the folder and its settings file outlast the first store
    // and are removed at the end of the test.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.ini"));
    const SuggestedMode& offer = SuggestedMode::fullyOffline();
    {
        UserDefaults defaults{std::make_unique<SettingsFileDefaultsBackend>(path)};
        SuggestedModeHistory history(defaults);
        EXPECT_FALSE(history.isDismissed(offer));
        history.dismiss(offer);
        EXPECT_TRUE(history.isDismissed(offer));
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("fullyOfflineModeOfferDismissed")));
        // Writes the dismissal out before the store goes, so the second store has to read it from
        // the file and not from shared memory.
        defaults.sync();
    }
    {
        UserDefaults defaults{std::make_unique<SettingsFileDefaultsBackend>(path)};
        SuggestedModeHistory history(defaults);
        EXPECT_TRUE(history.isDismissed(offer));
        history.restore(offer);
        EXPECT_FALSE(history.isDismissed(offer));
        // Restoring stores false and keeps the key; code that took the key's presence for a
        // dismissal would be wrong.
        EXPECT_EQ(defaults.value(QStringLiteral("fullyOfflineModeOfferDismissed")).toBool(), false);
        EXPECT_TRUE(defaults.contains(QStringLiteral("fullyOfflineModeOfferDismissed")));
    }
}

TEST(SuggestedModeCard, States)
{
    const SuggestedMode& offer = SuggestedMode::fullyOffline();
    SuggestedModeCard card(offer, offer.models(catalogWithBoth()));
    int selections = 0;
    int dismissals = 0;
    QObject::connect(&card, &SuggestedModeCard::selected, [&] { ++selections; });
    QObject::connect(&card, &SuggestedModeCard::dismissed, [&] { ++dismissals; });
    ASSERT_EQ(card.logos().size(), 2);

    EXPECT_EQ(card.actionButton()->text(), QStringLiteral("Try now"));
    card.actionButton()->click();
    card.mainButton()->click();
    card.dismissButton()->click();
    // The action button and the card's main area both emit selected, so three clicks make two
    // selections and one dismissal.
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(dismissals, 1);

    card.setDownloadFailed(true);
    EXPECT_EQ(card.actionButton()->text(), QStringLiteral("Try again"));

    // The failure is not taken back first: installing has to win over "Try again" in the button's
    // text. Of the two logos only the first, k4-mini, is among the downloading ids, so only that
    // one shows progress.
    card.setDownloadingModelIDs({QStringLiteral("k4-mini")});
    card.setInstalling(true);
    card.setProgress(QStringLiteral("k4-mini"), 0.4);
    EXPECT_EQ(card.actionButton()->text(), QStringLiteral("Downloading"));
    EXPECT_FALSE(card.actionButton()->isEnabled());
    EXPECT_FALSE(card.dismissButton()->isEnabled());
    EXPECT_FALSE(card.mainButton()->isEnabled());
    EXPECT_TRUE(card.logos()[0]->isInProgress());
    EXPECT_FALSE(card.logos()[1]->isInProgress());
    // click() does nothing on a disabled button, so the count stays at 1.
    card.dismissButton()->click();
    EXPECT_EQ(dismissals, 1);

    card.setInstalling(false);
    card.setCompleting(true);
    // The action button is gone while completing, and the accessor returns null; callers have to
    // check it in this state.
    EXPECT_EQ(card.actionButton(), nullptr);
}
