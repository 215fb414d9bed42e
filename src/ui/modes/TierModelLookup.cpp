/*
 * Answers questions about the model catalogue by asking the model manager on each call, with no
 * results kept here. The manager is held by reference and must outlive the lookup. The base class
 * has a plain language fallback, which the manager-backed class replaces with one that also takes
 * the system's preferred languages.
 */
#include "ui/modes/TierModelLookup.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "modes/ModeLanguages.h"

#include <algorithm>

namespace velm {

Mode TierModelLookup::withSupportedLanguage(const Mode& mode) const
{
    const QList<Language> offered = supportedLanguages(mode);
    const bool listed = std::any_of(offered.cbegin(), offered.cend(),
                                    [&](const Language& language) { return language.id == mode.language; });
    // The empty check also protects constFirst(), which needs a non-empty list. A mode in "fi"
    // with "en" and "de" offered becomes "en".
    if (offered.isEmpty() || listed)
        return mode;
    Mode adjusted = mode;
    adjusted.language = offered.constFirst().id;
    return adjusted;
}

std::optional<Model> ModelManagerTierLookup::voiceModel(const QString& id) const
{
    return m_manager.voiceModel(id);
}

std::optional<Model> ModelManagerTierLookup::languageModel(const QString& id) const
{
    return m_manager.languageModel(id);
}

std::optional<Model> ModelManagerTierLookup::builtInModel(const QString& id) const
{
    for (const Model& model : ModelManager::allBuiltInModels())
        if (model.id == id)
            return model;
    return std::nullopt;
}

bool ModelManagerTierLookup::knowsModel(const QString& id) const
{
    if (id.isEmpty())
        return false;
    if (builtInModel(id) || m_manager.model(id))
        return true;
    const QList<Model> remote = m_manager.remoteCloudLanguageModels();
    return std::any_of(remote.cbegin(), remote.cend(), [&](const Model& model) { return model.id == id; });
}

bool ModelManagerTierLookup::voiceModelSupportsRealtime(const QString& id) const
{
    return m_manager.voiceModelSupportsRealtime(id);
}

QHash<QString, double> ModelManagerTierLookup::downloadState() const
{
    return m_manager.downloadState();
}

bool ModelManagerTierLookup::isArchiveInstallComplete(const Model& model) const
{
    // A model without an archive path passes here whether it is downloaded or not;
    // modelsNeedingDownload() checks the download fraction separately.
    return !model.archiveModelPath || model.isInstallComplete(m_supportFolder);
}

bool ModelManagerTierLookup::engineRuns(const Model& model) const
{
    return !unavailableEngineError(model);
}

QList<Language> ModelManagerTierLookup::supportedLanguages(const Mode& mode) const
{
    return ModeLanguages::supportedLanguages(m_manager, mode);
}

Mode ModelManagerTierLookup::applyLanguage(const QString& code, const Mode& mode) const
{
    Mode adjusted = ModeLanguages::modeAdjustedForLanguage(m_manager, mode, code);
    // Set after the adjustment, so the requested code stands whatever language the adjusted mode
    // came back with.
    adjusted.language = code;
    return adjusted;
}

Mode ModelManagerTierLookup::withSupportedLanguage(const Mode& mode) const
{
    return ModeLanguages::modeWithSupportedLanguage(m_manager, mode, ModeLanguages::systemPreferredLanguages());
}

} // namespace velm
