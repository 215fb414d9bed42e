/*
 * Applies the rules of the mode list: card order, offers of suggested modes, and model updates. An
 * accepted offer goes through installSuggestion, download and a short pause to createMode, which
 * pins the new mode first; settlePinnedSuggestedMode must run later to move it last and store the
 * order. Downloads and updates each race a timeout: both carry the attempt number they began with,
 * and whoever settles first raises the counter so the other finds a stale number. Deferred
 * callbacks also hold a weak pointer to m_alive, which cannot be locked once this object is
 * destroyed.
 */
#include "ui/modes/ModesListViewModel.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/ModeOrder.h"
#include "modes/SettingsManager.h"
#include "ui/dialogs/ModelUpdateConfirmation.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "ui/kit/DelayScheduler.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <algorithm>

namespace velm {

namespace {

// A mode that still uses this voice model is offered the migration built in availableModeUpdates.
constexpr auto kRetiredCloudVoiceModelID = "vl-torvane-cloud-v1-east";

std::optional<Model> catalogueModel(const SuggestedModeCatalog& catalog, const QString& id)
{
    for (const Model& model : catalog.allModels)
        if (model.id == id)
            return model;
    return std::nullopt;
}

} // namespace

ModelManagerSuggestedModeModels::ModelManagerSuggestedModeModels(ModelManager& models, QString supportFolder)
    : m_models(models), m_supportFolder(std::move(supportFolder))
{
}

SuggestedModeCatalog ModelManagerSuggestedModeModels::catalog() const
{
    return SuggestedModeCatalog::from(m_models, m_supportFolder);
}

bool ModelManagerSuggestedModeModels::runsHere(const Model& model) const
{
    return !unavailableEngineError(model).has_value();
}

QCoro::Task<> ModelManagerSuggestedModeModels::ensureDownloaded(QList<Model> models)
{
    // The wait inside the manager gets the same 300 seconds as the timer in installSuggestion.
    auto waiting = m_models.ensureDownloaded(std::move(models), ModesListViewModel::kOperationLimitSeconds);
    co_await waiting;
}

ModesListViewModel::ModesListViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (m_deps.suggestions.isEmpty())
        m_deps.suggestions = SuggestedMode::all();
    // Starting from the current order means the first modesChanged with unchanged keys stores
    // nothing.
    m_publishedKeys = modeKeysOf(m_deps.modes.modes());
    connect(&m_deps.modes, &ModeManager::modesChanged, this, &ModesListViewModel::publishedOrderChanged);
    connect(&m_deps.history, &SuggestedModeHistory::dismissedIDsChanged, this, &ModesListViewModel::changed);
}

ModesListViewModel::~ModesListViewModel()
{
    *m_alive = false;
}

// ---- Order ----

bool ModesListViewModel::moveMode(const QString& draggedKey, const QString& targetKey)
{
    // Hovering over its own card is no move, and neither is a key that is no longer in the list,
    // for which indexOf gives -1 below.
    if (draggedKey.isEmpty() || draggedKey == targetKey)
        return false;
    const QList<Mode>& published = m_deps.modes.modes();
    const QStringList keys = modeKeysOf(published);
    const qsizetype from = keys.indexOf(draggedKey);
    const qsizetype to = keys.indexOf(targetKey);
    if (from < 0 || to < 0)
        return false;
    const QStringList order = modeKeysOf(movedMode(published, from, to));
    // saveSettings takes four values together, so the other three are read back and passed through
    // unchanged; only the order differs.
    Settings stored = m_deps.settings.activeSettings();
    stored.modeKeys = order;
    // Every single move is stored, so an interrupted drag keeps its order.
    if (!m_deps.settings.saveSettings(stored.vocabulary, stored.replacements, stored.modeKeys, stored.favoriteModelIDs))
        logErrorMessage(QStringLiteral("Could not store the order of the modes"));
    // Recorded before the manager is told: if it announces the new order at once,
    // publishedOrderChanged finds the same keys and does not store them a second time.
    m_publishedKeys = order;
    m_deps.modes.showModesInOrder(order);
    emit changed();
    return true;
}

// Compares key lists to tell a new order, or an added or removed mode, from an edit inside a mode;
// only the former is stored. While a mode is pinned the new keys are remembered but not stored,
// which settlePinnedSuggestedMode makes up for. `changed` goes out in either case, because an edit
// can alter the cards too.
void ModesListViewModel::publishedOrderChanged()
{
    const QStringList keys = modeKeysOf(m_deps.modes.modes());
    if (keys != m_publishedKeys) {
        m_publishedKeys = keys;
        if (!m_pinnedKey)
            m_deps.modes.setModeOrder(keys);
    }
    emit changed();
}

// Ends the pinning. With the order N, A, B and N pinned, A, B, N is stored and shown. If N was
// deleted meanwhile there is nothing to move.
void ModesListViewModel::settlePinnedSuggestedMode()
{
    if (!m_pinnedKey)
        return;
    const QString pinned = *m_pinnedKey;
    // Cleared before the order is touched, so that publishedOrderChanged stores again from here
    // on.
    m_pinnedKey.reset();
    m_createdFrom.remove(pinned);
    QStringList keys = modeKeysOf(m_deps.modes.modes());
    if (!keys.contains(pinned))
        return;
    // The list cannot be empty here, since it contains the pinned key. Even when nothing moves the
    // order must be stored, because storing was held back while the pin lasted.
    if (keys.last() == pinned) {
        m_deps.modes.setModeOrder(keys);
        return;
    }
    keys.removeAll(pinned);
    keys.append(pinned);
    Settings stored = m_deps.settings.activeSettings();
    stored.modeKeys = keys;
    m_deps.settings.saveSettings(stored.vocabulary, stored.replacements, stored.modeKeys, stored.favoriteModelIDs);
    m_publishedKeys = keys;
    m_deps.modes.showModesInOrder(keys);
    emit changed();
}

// ---- Suggestions ----

void ModesListViewModel::refreshKeyboardLanguages()
{
    // visibleSuggestions reads this cached set, so a change of layouts counts only after this has
    // run.
    m_keyboardLanguages = m_deps.keyboardLanguages ? m_deps.keyboardLanguages() : QSet<QString>{};
    emit changed();
}

QList<Model> ModesListViewModel::modelsOf(const SuggestedMode& suggestion) const
{
    return suggestion.models(m_deps.models.catalog());
}

QList<SuggestedMode> ModesListViewModel::visibleSuggestions() const
{
    // One catalogue serves the whole loop, so all offers are judged against the same state.
    const SuggestedModeCatalog catalog = m_deps.models.catalog();
    const QList<Mode>& modes = m_deps.modes.modes();
    QList<SuggestedMode> shown;
    for (const SuggestedMode& suggestion : m_deps.suggestions) {
        if (!suggestion.isEligible(modes, catalog, m_deps.history.isDismissed(suggestion), m_keyboardLanguages))
            continue;
        // An offer this build could not run would fail after its download.
        const QList<Model> models = suggestion.models(catalog);
        // The size check is needed beside all_of, which is true for an empty list: a suggestion
        // with a model missing from the catalogue would otherwise pass.
        if (models.size() < 2 || !std::all_of(models.cbegin(), models.cend(),
                                              [&](const Model& model) { return m_deps.models.runsHere(model); }))
            continue;
        shown.append(suggestion);
    }
    return shown;
}

void ModesListViewModel::resolvePendingSuggestion(const std::optional<QString>& id)
{
    if (!id)
        return;
    const auto found = std::find_if(m_deps.suggestions.cbegin(), m_deps.suggestions.cend(),
                                    [&](const SuggestedMode& suggestion) { return suggestion.id == *id; });
    // An unknown id is ignored, and so is a suggestion whose models an existing mode already uses.
    if (found == m_deps.suggestions.cend() || found->hasModeWithSameModels(m_deps.modes.modes()))
        return;
    // Copied because the scheduled callback outlives this call, and with it the iterator into the
    // list.
    const SuggestedMode suggestion = *found;
    std::weak_ptr<bool> alive = m_alive;
    m_deps.scheduler.schedule(0, [this, alive, suggestion] {
        if (alive.lock())
            presentSuggestionOffer(suggestion);
    });
}

void ModesListViewModel::presentSuggestionOffer(const SuggestedMode& suggestion)
{
    // One installation runs at a time. installSuggestion checks this again, since another may have
    // begun while the confirmation was open.
    if (m_installingID || !m_deps.presentWarning)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_deps.presentWarning(suggestion.offerWarning(), [this, alive, suggestion] {
        if (alive.lock())
            installSuggestion(suggestion);
    });
}

void ModesListViewModel::installSuggestion(const SuggestedMode& suggestion)
{
    if (m_installingID)
        return;
    // A new try clears the failure mark of the last one.
    m_failedIDs.remove(suggestion.id);
    const SuggestedModeCatalog catalog = m_deps.models.catalog();
    // A mode on models this catalogue lacks would never dictate.
    if (suggestion.models(catalog).size() < 2) {
        failInstall(suggestion, tr("Its models are not in the model library."));
        return;
    }
    const QList<Model> missing = suggestion.pendingModels(catalog);
    // With every model in place there is nothing to wait for, so the mode is made at once, without
    // the download states or the pause.
    if (missing.isEmpty()) {
        createMode(suggestion);
        return;
    }
    m_installingID = suggestion.id;
    m_downloadingIDs.clear();
    for (const Model& model : missing)
        m_downloadingIDs.insert(model.id);
    // For example, the first install is attempt 1. If it times out, clearInstall raises the
    // counter to 2, so a download that ends later still carries 1 and is ignored; the next install
    // is 3.
    const int attempt = ++m_installAttempt;
    std::weak_ptr<bool> alive = m_alive;
    // The timer is not cancelled, so it has to recognise that it is out of date. It also stands
    // back once m_completingID is set: a download that ends after 299.5 seconds creates its mode
    // at 300.35, and the limit at 300 must not fail it in between.
    m_deps.scheduler.schedule(kOperationLimitSeconds, [this, alive, attempt, suggestion] {
        if (alive.lock() && attempt == m_installAttempt && m_installingID == suggestion.id && !m_completingID)
            failInstall(suggestion,
                        tr("The download did not finish within %1 seconds.").arg(int(kOperationLimitSeconds)));
    });
    // Announced before the coroutine starts, because that runs straight away up to its first real
    // wait and could already move on to the next state.
    emit changed();
    QCoro::connect(download(suggestion, missing, attempt), this, [] {});
}

// The suggestion and the list are taken by value, since the coroutine frame outlives the
// references held by the caller.
QCoro::Task<> ModesListViewModel::download(SuggestedMode suggestion, QList<Model> missing, int attempt)
{
    // Taken before the wait. Afterwards `this` may be gone, so the lock is tested before any
    // member is read.
    std::weak_ptr<bool> alive = m_alive;
    QString failure;
    try {
        auto downloading = m_deps.models.ensureDownloaded(std::move(missing));
        co_await downloading;
    } catch (const std::exception& error) {
        // An empty `failure` means success below, so an error without a text needs a substitute.
        failure = localizedDescriptionOf(error);
        if (failure.isEmpty())
            failure = QStringLiteral("download failed");
    }
    // A download that outlived its limit, or the page, changes nothing.
    if (!alive.lock() || attempt != m_installAttempt || m_installingID != suggestion.id)
        co_return;
    if (!failure.isEmpty()) {
        failInstall(suggestion, failure);
        co_return;
    }
    m_downloadingIDs.clear();
    // m_installingID stays set during the pause, which keeps a second installation from starting
    // before the mode exists.
    m_completingID = suggestion.id;
    emit changed();
    m_deps.scheduler.schedule(kCompletionPauseSeconds, [this, alive, attempt, suggestion] {
        if (alive.lock() && attempt == m_installAttempt && m_completingID == suggestion.id)
            createMode(suggestion);
    });
}

void ModesListViewModel::failInstall(const SuggestedMode& suggestion, const QString& reason)
{
    // Marked before clearInstall, whose `changed` then announces the failure together with the end
    // of the installation.
    m_failedIDs.insert(suggestion.id);
    logErrorMessage(QStringLiteral("Could not create suggested mode ") + suggestion.id + QStringLiteral(": ") + reason);
    clearInstall();
}

// Success and failure both end here.
void ModesListViewModel::clearInstall()
{
    ++m_installAttempt; // a late download or pause of this attempt does nothing
    m_installingID.reset();
    m_completingID.reset();
    m_downloadingIDs.clear();
    emit changed();
}

// Writes the file first and stops there if that fails, so no mode without a file is selected,
// pinned or added. The suggestion is then marked failed and can be tried again.
void ModesListViewModel::createMode(const SuggestedMode& suggestion)
{
    Mode mode = m_deps.modes.makeMode(suggestion.modeName);
    mode.iconName = suggestion.iconName;
    mode.type = suggestion.modeType;
    mode.voiceModelID = suggestion.voiceModelID;
    mode.language = suggestion.language;
    mode.languageModelID = suggestion.languageModelID;
    if (!m_deps.modes.writeModeFile(mode)) {
        m_failedIDs.insert(suggestion.id);
        clearInstall();
        return;
    }
    m_deps.modes.selectMode(mode.key);
    m_createdFrom.insert(mode.key, suggestion.id);
    // Pinned first while the page stays open; settled when it is left.
    m_pinnedKey = mode.key;
    m_deps.modes.addMode(mode);
    // A suggestion that has become a mode is recorded as dismissed, which counts against it in
    // isEligible.
    m_deps.history.dismiss(suggestion);
    clearInstall();
}

void ModesListViewModel::dismissSuggestion(const SuggestedMode& suggestion)
{
    m_deps.history.dismiss(suggestion);
    emit changed();
}

// ---- Updates ----

bool ModesListViewModel::updateRunsHere(const ModeUpdate& update, const SuggestedModeCatalog& catalog) const
{
    // Only registry releases bring a model that has to be looked up; other kinds of update pass. A
    // release whose model is absent from the catalogue is refused.
    if (!std::holds_alternative<RegistryModelUpdate>(update.operation))
        return true;
    const auto model = catalogueModel(catalog, std::get<RegistryModelUpdate>(update.operation).modelID);
    return model && m_deps.models.runsHere(*model);
}

// Migrations come before registry releases, and updateFor takes the first match, so a mode that
// fits both is offered the migration. Modes that translate to English get no migration.
QList<ModeUpdate> ModesListViewModel::availableModeUpdates() const
{
    QList<ModeUpdate> updates;
    for (const Mode& mode : m_deps.modes.modes())
        if (mode.voiceModelID == QLatin1String(kRetiredCloudVoiceModelID) && !mode.translateToEnglish)
            updates.append(ModeUpdate::legacyVoiceModelMigration(mode.key));
    if (!m_deps.registryUpdates)
        return updates;
    const SuggestedModeCatalog catalog = m_deps.models.catalog();
    for (const RegistryModelUpdate& release : m_deps.registryUpdates()) {
        const ModeUpdate update = ModeUpdate::fromRegistryUpdate(release);
        // A release this build cannot run is never offered.
        if (updateRunsHere(update, catalog))
            updates.append(update);
    }
    return updates;
}

QList<ModeUpdate> ModesListViewModel::applicableModeUpdates() const
{
    // An update appears once here however many modes it matches.
    QList<ModeUpdate> applicable;
    const QList<Mode>& modes = m_deps.modes.modes();
    for (const ModeUpdate& update : availableModeUpdates())
        if (std::any_of(modes.cbegin(), modes.cend(), [&](const Mode& mode) { return update.criteria.matches(mode); }))
            applicable.append(update);
    return applicable;
}

std::optional<ModeUpdate> ModesListViewModel::updateFor(const Mode& mode) const
{
    for (const ModeUpdate& update : availableModeUpdates())
        if (update.criteria.matches(mode))
            return update;
    return std::nullopt;
}

void ModesListViewModel::requestModeUpdate(const ModeUpdate& update)
{
    // Checked against a fresh list, because the card that asked may show an update that no longer
    // applies.
    const QList<ModeUpdate> applicable = applicableModeUpdates();
    const bool known = std::any_of(applicable.cbegin(), applicable.cend(),
                                   [&](const ModeUpdate& candidate) { return candidate.id == update.id; });
    if (!known || m_applyingUpdateID || m_editorShown || !m_deps.presentWarning)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // Only the id is kept while the user decides; applyModeUpdate looks the update up again and
    // does nothing if it has ceased to apply.
    const QString id = update.id;
    m_deps.presentWarning(modelUpdateConfirmation({update}), [this, alive, id] {
        if (alive.lock())
            applyModeUpdate(id);
    });
}

void ModesListViewModel::applyModeUpdate(const QString& id)
{
    if (m_applyingUpdateID)
        return;
    const QList<ModeUpdate> applicable = applicableModeUpdates();
    const auto found =
        std::find_if(applicable.cbegin(), applicable.cend(), [&](const ModeUpdate& update) { return update.id == id; });
    if (found == applicable.cend())
        return;
    m_applyingUpdateID = id;
    const int attempt = ++m_updateAttempt;
    std::weak_ptr<bool> alive = m_alive;
    // An installation that never ends would leave the card applying for good.
    m_deps.scheduler.schedule(kOperationLimitSeconds, [this, alive, attempt] {
        if (alive.lock())
            finishUpdate(attempt, tr("The update did not finish within %1 seconds.").arg(int(kOperationLimitSeconds)));
    });
    emit changed();
    // The coroutine gets its own copy of the update, as `applicable` ends with this call.
    QCoro::connect(runUpdate(*found, attempt), this, [] {});
}

// A timeout does not stop this work; it only makes finishUpdate ignore the result when it comes.
QCoro::Task<> ModesListViewModel::runUpdate(ModeUpdate update, int attempt)
{
    std::weak_ptr<bool> alive = m_alive;
    QString failure;
    try {
        auto applying = update.apply(m_deps.registry, m_deps.modes);
        co_await applying;
    } catch (const std::exception& error) {
        failure = localizedDescriptionOf(error);
        if (failure.isEmpty())
            failure = QStringLiteral("update failed");
    }
    if (alive.lock())
        finishUpdate(attempt, failure);
}

// Called by both the coroutine and the timer; the first with the current attempt wins. An empty
// `failure` means success, and a failed update is logged without leaving a mark on the model.
void ModesListViewModel::finishUpdate(int attempt, const QString& failure)
{
    if (attempt != m_updateAttempt || !m_applyingUpdateID)
        return;
    if (!failure.isEmpty())
        logErrorMessage(QStringLiteral("Could not apply mode updates: ") + failure);
    ++m_updateAttempt;
    m_applyingUpdateID.reset();
    emit changed();
}

} // namespace velm
