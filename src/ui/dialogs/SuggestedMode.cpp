/*
 * Defines the built-in mode suggestions and decides when one is offered, which of its models are
 * still to be made ready, and what a matching preview mode looks like. The decisions read a
 * SuggestedModeCatalog, gathered from the model manager beforehand, instead of querying the
 * manager themselves. isEligible() compares a suggestion with the user's modes, models() and
 * pendingModels() resolve its two model IDs, and offerWarning() builds the dialog. previewMode()
 * works the other way round, composing a mode that satisfies the suggestion's eligibility.
 */
#include "ui/dialogs/SuggestedMode.h"

#include "catalog/ModelManager.h"
#include "modes/Language.h"

#include <QCoreApplication>
#include <QUuid>

namespace velm {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls back to
// the source text.
QString translated(const char* key)
{
    return QCoreApplication::translate("SuggestedMode", key);
}

/// The first candidate the acceptance takes; with a list, the first listed
/// candidate or else any listed value; none for an empty list.
template <typename T> std::optional<T> choose(const ModeUpdateAcceptance<T>& acceptance, const QList<T>& candidates)
{
    // An unset list means no restriction, which differs from an empty list, which accepts nothing.
    if (!acceptance.only)
        return candidates.isEmpty() ? std::nullopt : std::optional<T>(candidates.first());
    for (const T& candidate : candidates)
        if (acceptance.only->contains(candidate))
            return candidate;
    if (acceptance.only->isEmpty())
        return std::nullopt;
    // This value need not be among the candidates, so a preview can name a model that the catalog
    // does not list as visible.
    return *acceptance.only->constBegin();
}

bool fullyDownloaded(const SuggestedModeCatalog& catalog, const QString& id)
{
    const auto found = catalog.downloadState.constFind(id);
    return found != catalog.downloadState.constEnd() && *found == 1.0;
}

} // namespace

SuggestedModeCatalog SuggestedModeCatalog::from(const ModelManager& models, const QString& supportFolder)
{
    SuggestedModeCatalog catalog;
    catalog.visibleVoiceModels = models.visibleVoiceModels();
    catalog.visibleLanguageModels = models.visibleLanguageModels();
    catalog.allModels = models.allModels();
    catalog.downloadState = models.downloadState();
    // Copies the manager's per-model answers into sets, so later checks see one fixed state. Only
    // models in allModels are asked about.
    for (const Model& model : catalog.allModels) {
        if (models.isPendingPreload(model.id))
            catalog.pendingPreloads.insert(model.id);
        if (models.isPreloading(model.id))
            catalog.preloading.insert(model.id);
    }
    // The folder is captured by value, so the check stays usable after the argument is gone.
    // Unlike the sets, it is evaluated at each call.
    catalog.isInstallComplete = [supportFolder](const Model& model) { return model.isInstallComplete(supportFolder); };
    return catalog;
}

// Built once on first use and shared by reference from then on. Titles are stored as untranslated
// keys and translated when read, so they follow a later change of language; modeName is a fixed
// string.
const SuggestedMode& SuggestedMode::fullyOffline()
{
    static const SuggestedMode offer = [] {
        SuggestedMode mode;
        mode.id = QStringLiteral("fully-offline");
        mode.cardTitle = QT_TRANSLATE_NOOP("SuggestedMode", "Local");
        mode.cardActionTitle = QT_TRANSLATE_NOOP("SuggestedMode", "Try now");
        mode.iconName = QStringLiteral("macbook");
        mode.modeName = QStringLiteral("Local");
        mode.modeType = ModeType::message;
        mode.voiceModelID = QStringLiteral("cohere-transcribe-q4");
        mode.languageModelID = QStringLiteral("k4-mini");
        mode.language = QStringLiteral("en");
        mode.eligibility.languages = ModeUpdateAcceptance<QString>::of({QStringLiteral("en")});
        mode.automaticModeKeyboardLanguages = {QStringLiteral("en")};
        mode.offerTitle = QT_TRANSLATE_NOOP("SuggestedMode", "Go Local with K4-mini");
        mode.offerMessage = QT_TRANSLATE_NOOP("SuggestedMode", "Create a Local mode powered by Cohere Transcribe and "
                                                               "K4-mini. Your audio and transcripts stay on your "
                                                               "computer.");
        mode.offerButtonText = QT_TRANSLATE_NOOP("SuggestedMode", "Create mode");
        mode.dismissalKey = QStringLiteral("fullyOfflineModeOfferDismissed");
        return mode;
    }();
    return offer;
}

const QList<SuggestedMode>& SuggestedMode::all()
{
    static const QList<SuggestedMode> offers{fullyOffline()};
    return offers;
}

QString SuggestedMode::localizedCardTitle() const
{
    return translated(cardTitle);
}

QString SuggestedMode::localizedCardActionTitle() const
{
    return translated(cardActionTitle);
}

// Each model must be in the visible list of its own kind. Whether it is downloaded plays no part
// here; pendingModels() covers that.
bool SuggestedMode::requiredModelsAvailable(const SuggestedModeCatalog& catalog) const
{
    const auto listed = [](const QList<Model>& models, const QString& id) {
        return std::any_of(models.begin(), models.end(), [&](const Model& model) { return model.id == id; });
    };
    return listed(catalog.visibleVoiceModels, voiceModelID) && listed(catalog.visibleLanguageModels, languageModelID);
}

bool SuggestedMode::hasModeWithSameModels(const QList<Mode>& modes) const
{
    // Both IDs must match within one mode; the voice model in one mode and the language model in
    // another do not count.
    return std::any_of(modes.begin(), modes.end(), [&](const Mode& mode) {
        return mode.voiceModelID == voiceModelID && mode.languageModelID == languageModelID;
    });
}

bool SuggestedMode::isEligible(const QList<Mode>& modes, const SuggestedModeCatalog& catalog, bool isDismissed,
                               const QSet<QString>& keyboardLanguages) const
{
    if (isDismissed || !requiredModelsAvailable(catalog))
        return false;
    bool relevant =
        std::any_of(modes.begin(), modes.end(), [&](const Mode& mode) { return eligibility.matches(mode); });
    // Second chance for modes set to "auto", whose language the eligibility list may not name. A
    // keyboard language shared with the suggestion stands in for the language test: with keyboards
    // "en" and "de" an "auto" mode can count for an "en" suggestion, with "de" alone it cannot.
    // The other criteria are checked one by one, so a criterion added to the eligibility has to be
    // added here too.
    if (!relevant && keyboardLanguages.intersects(automaticModeKeyboardLanguages) && !modes.isEmpty()) {
        relevant = std::any_of(modes.begin(), modes.end(), [&](const Mode& mode) {
            return mode.language == QLatin1String("auto") && eligibility.modeKeys.accepts(mode.key) &&
                   eligibility.voiceModelIDs.accepts(mode.voiceModelID) &&
                   eligibility.languageModelIDs.accepts(mode.languageModelID) &&
                   eligibility.translateToEnglish.accepts(mode.translateToEnglish);
        });
    }
    // A mode that already pairs both models makes the suggestion pointless, however relevant it
    // is.
    return relevant && !hasModeWithSameModels(modes);
}

QList<Model> SuggestedMode::models(const SuggestedModeCatalog& catalog) const
{
    QList<Model> found;
    // The language model comes first, the same order as the logos in offerWarning(). An ID absent
    // from the catalog is skipped, so the result may hold fewer than two models.
    for (const QString& id : {languageModelID, voiceModelID}) {
        for (const Model& model : catalog.allModels) {
            if (model.id == id) {
                found.append(model);
                break;
            }
        }
    }
    return found;
}

QList<Model> SuggestedMode::pendingModels(const SuggestedModeCatalog& catalog) const
{
    QList<Model> pending;
    for (const Model& model : models(catalog)) {
        // Cloud models have nothing to install and are never pending.
        if (model.engine == EngineType::cloud)
            continue;
        // An archive model needs a completed install, and a catalog without the check counts as
        // incomplete. One that passes must still meet the conditions below.
        if (model.archiveModelPath && !(catalog.isInstallComplete && catalog.isInstallComplete(model))) {
            pending.append(model);
            continue;
        }
        // A finished download is not enough: a model at 1.0 stays pending while its preload is
        // waiting or running, or while a dependency is at, say, 0.4.
        const bool ready =
            fullyDownloaded(catalog, model.id) && !catalog.pendingPreloads.contains(model.id) &&
            !catalog.preloading.contains(model.id) &&
            std::all_of(model.dependencies.begin(), model.dependencies.end(),
                        [&](const Model& dependency) { return fullyDownloaded(catalog, dependency.id); });
        if (!ready)
            pending.append(model);
    }
    return pending;
}

WarningConfig SuggestedMode::offerWarning() const
{
    return WarningConfig::make(translated(offerTitle), translated(offerMessage),
                               IconSpec::modelLogos({languageModelID, voiceModelID}), translated(offerButtonText),
                               PrimaryButtonRole::normal, "Not now", ButtonLayout::horizontal, ContentAlignment::center,
                               300);
}

std::optional<Mode> SuggestedMode::previewMode(const SuggestedModeCatalog& catalog) const
{
    const Mode& base = Mode::builtInDefault();
    // The default mode's own value leads each list, so the preview departs from the default only
    // where the eligibility rejects it.
    QList<QString> voices{base.voiceModelID};
    for (const Model& model : catalog.visibleVoiceModels)
        voices.append(model.id);
    QList<QString> languageModels{base.languageModelID};
    for (const Model& model : catalog.visibleLanguageModels)
        languageModels.append(model.id);
    // Here the suggestion's language leads instead of the default mode's, so it wins whenever it
    // is accepted.
    QList<QString> languages{language};
    for (const Language& entry : Language::all())
        languages.append(entry.id);
    const std::optional<QString> voice = choose(eligibility.voiceModelIDs, voices);
    const std::optional<QString> languageModel = choose(eligibility.languageModelIDs, languageModels);
    const std::optional<QString> chosenLanguage = choose(eligibility.languages, languages);
    if (!voice || !languageModel || !chosenLanguage)
        return std::nullopt;
    Mode mode = base;
    // The random part gives each preview its own key, so repeated previews of one suggestion do
    // not collide.
    mode.key = QStringLiteral("debug-suggested-mode-") + id + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    mode.name = localizedCardTitle() + QStringLiteral(" Preview");
    mode.type = modeType;
    mode.voiceModelID = *voice;
    mode.languageModelID = *languageModel;
    mode.language = *chosenLanguage;
    // The key and translateToEnglish were not picked from the eligibility, so the finished mode is
    // tested as a whole and dropped if it fails.
    if (!eligibility.matches(mode))
        return std::nullopt;
    return mode;
}

} // namespace velm
