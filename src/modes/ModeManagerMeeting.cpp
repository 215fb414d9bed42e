// The system meeting mode and the rules that keep modes on models the
// organisation allows.
#include "modes/ModeManager.h"

#include "catalog/ModelManager.h"
#include "catalog/OrganizationPolicySource.h"
#include "modes/DataFileSystem.h"
#include "modes/ProductAccountModels.h"
#include "util/Logger.h"

namespace velm {

// An adopted key, when set, stands in for the built-in one. The answer can therefore change while
// the program runs: ensureSystemMode clears the adopted key when it builds a fresh mode.
QString ModeManager::systemMeetingKey() const
{
    const QString adopted = adoptedSystemMeetingModeKey();
    return adopted.isEmpty() ? QString::fromLatin1(kSystemMeetingKey) : adopted;
}

// Key and type must both match, so a mode that holds the key under another type does not count as
// the meeting mode.
bool ModeManager::isSystemMeetingMode(const Mode& mode) const
{
    return mode.key == systemMeetingKey() && mode.type == ModeType::meeting;
}

// A model flagged as cloud still passes when it belongs to the organisation or runs on a local
// server. offlineVoiceChoice is stricter and takes only models without the cloud flag.
bool ModeManager::usableWithoutCloud(const Model& model) const
{
    return !model.isCloud() || model.isOrgModel || model.isLocalServer();
}

QString ModeManager::offlineVoiceChoice() const
{
    QList<Model> ready;
    for (const Model& model : m_models.visibleVoiceModels()) {
        if (!model.isCloud() && m_models.isModelReady(model))
            ready.append(model);
    }
    // Filtering comes before ordering, so the first entry is the leading model that is ready now.
    // With none ready the result is an empty ID, which callers store as the mode's voice model.
    const QList<Model> ordered = ModelManager::featuredVoiceModels(ready);
    return ordered.isEmpty() ? QString() : ordered.first().id;
}

Mode ModeManager::ensureSystemMode(ModeType type)
{
    // The mode is looked for in memory, then on disk, and only then built. The key test matters
    // because a held mode may no longer match once the adopted key has changed.
    if (m_meetingMode && isSystemMeetingMode(*m_meetingMode))
        return *m_meetingMode;
    const QString meetingKey = systemMeetingKey();
    for (const Mode& mode : readModesFromDisk()) {
        if (mode.key == meetingKey && mode.type == ModeType::meeting) {
            setMeetingMode(mode);
            return mode;
        }
    }
    Mode mode = makeSystemMode(type);
    if (mode.type == ModeType::meeting && mode.languageModelID == QLatin1String("k4-mini"))
        mode.languageModelID.clear();
    // With the adopted key cleared, systemMeetingKey falls back to the built-in key given to the
    // mode below; otherwise isSystemMeetingMode would not recognise the new mode.
    setAdoptedSystemMeetingModeKey(QString());
    // This needs the key the mode was made with, so it must run before the next line overwrites
    // it.
    m_keysHandedOut.remove(mode.key);
    mode.key = QString::fromLatin1(kSystemMeetingKey);
    // A meeting mode file that could not be read (nor moved aside) stays as
    // it is: the default serves this use only, until the file reads again.
    if (m_files.exists(m_declaringFiles.value(mode.key, modeFilePath(mode.key)))) {
        logErrorMessage("The meeting mode file cannot be read; a default meeting mode is used without saving it");
        return mode;
    }
    // A saved meeting mode is published by saveMode; an unsaved one is
    // returned for this use only.
    saveMode(mode);
    // The held copy is preferred because it is what the rest of the manager sees. If the save did
    // not publish the mode, the caller still gets the local one.
    return m_meetingMode && m_meetingMode->key == mode.key ? *m_meetingMode : mode;
}

Mode ModeManager::makeSystemMode(ModeType type)
{
    Mode mode = makeNewMode(type);
    const bool cloudAllowed = cloudModelsAllowed();
    const auto activeVoice = m_models.voiceModel(activeMode().voiceModelID);
    // An active voice model that cannot be found counts like a cloud one here; only a known
    // non-cloud model steers the new mode to an offline voice.
    if (cloudAllowed && productServiceAvailable() && (!activeVoice || activeVoice->isCloud()))
        mode.voiceModelID = QStringLiteral("kv-4");
    else
        mode.voiceModelID = offlineVoiceChoice();
    mode.languageModelID = preferredOfflineLanguageModelID();
    return withSupportedLanguage(mode);
}

// Without the product service, the choice comes from the candidates in four passes; the fixed list
// at the end serves when there are none, or when the service is available.
QString ModeManager::preferredOfflineLanguageModelID() const
{
    const bool cloudAllowed = cloudModelsAllowed();
    // The product's cloud models are a default only with an account key.
    const bool productCloud = productServiceAvailable();
    if (!productCloud) {
        QList<Model> candidates;
        for (const Model& model : m_models.languageModelsFeaturedFirst()) {
            const bool ownCloud = cloudAllowed && model.isCloud() && !ProductAccountModels::needsAccount(model);
            if (model.isOrgModel || model.isLocalServer() || ownCloud ||
                (!model.isCloud() && m_models.isModelReady(model)))
                candidates.append(model);
        }
        if (!candidates.isEmpty()) {
            QSet<QString> used;
            for (const Mode& mode : m_modes)
                used.insert(mode.languageModelID);
            // Use by an existing mode outranks belonging to the organisation, except that a model
            // with both wins first. Given candidates A (used, not the organisation's) and B (the
            // organisation's, unused), the second pass returns A.
            for (const Model& model : candidates) {
                if (model.isOrgModel && used.contains(model.id))
                    return model.id;
            }
            for (const Model& model : candidates) {
                if (used.contains(model.id))
                    return model.id;
            }
            for (const Model& model : candidates) {
                if (model.isOrgModel)
                    return model.id;
            }
            return candidates.first().id;
        }
    }
    static const QStringList kFeatured{QStringLiteral("kl-4"), QStringLiteral("tiny-aya-global-q4_k_m"),
                                       QStringLiteral("qwen3.5-2b-q4_k_m")};
    for (const QString& id : kFeatured) {
        const auto model = m_models.languageModel(id);
        if (!model)
            continue;
        if (productCloud ? model->isCloud() : (!model->isCloud() && m_models.isModelReady(*model)))
            return id;
    }
    return {};
}

void ModeManager::moveMeetingModeOffCloudModels()
{
    // An absent policy source or an unset value counts as cloud allowed, so only a stored false
    // goes further.
    if (!m_organizationPolicy || m_organizationPolicy->storedCloudModelsEnabled().value_or(true))
        return;
    Mode mode = ensureSystemMode(ModeType::meeting);
    const auto voiceModel = m_models.voiceModel(mode.voiceModelID);
    const auto languageModel = m_models.languageModel(mode.languageModelID);
    const bool voiceFine = voiceModel && usableWithoutCloud(*voiceModel);
    const bool languageFine = languageModel && usableWithoutCloud(*languageModel);
    // Returning here avoids a needless save. Below, only the model that failed is replaced and the
    // other choice is kept.
    if (voiceFine && languageFine)
        return;
    logMessage("Cloud models are off, moving the meeting mode off cloud models");
    if (!voiceFine)
        mode.voiceModelID = offlineVoiceChoice();
    if (!languageFine)
        mode.languageModelID = preferredOfflineLanguageModelID();
    saveMode(withSupportedLanguage(mode));
}

// IDs that name no model are passed over, so an empty list does not prove that both models exist;
// meetingModelsNeedSetup checks that first.
QList<Model> ModeManager::modelsNeedingSetup(const Mode& mode) const
{
    QList<Model> needed;
    for (const auto& model : {m_models.voiceModel(mode.voiceModelID), m_models.languageModel(mode.languageModelID)}) {
        if (model && !model->isCloud() && !model->isOrgModel && !model->isLocalServer() &&
            !m_models.isModelReady(*model))
            needed.append(*model);
    }
    return needed;
}

bool ModeManager::meetingModelsNeedSetup(const Mode& mode) const
{
    if (!m_models.voiceModel(mode.voiceModelID) || !m_models.languageModel(mode.languageModelID))
        return true;
    return !modelsNeedingSetup(mode).isEmpty();
}

Mode ModeManager::repairMeetingModeModels()
{
    Mode mode = ensureSystemMode(ModeType::meeting);
    const bool cloudAllowed = cloudModelsAllowed();
    // Unlike usableWithoutCloud, this also asks that a plain local model be ready, and it lets
    // cloud models stay while they are allowed.
    auto stays = [&](const std::optional<Model>& model) {
        if (!model)
            return false;
        if (!model->isCloud())
            return model->isOrgModel || model->isLocalServer() || m_models.isModelReady(*model);
        return cloudAllowed || model->isOrgModel || model->isLocalServer();
    };
    if (!stays(m_models.voiceModel(mode.voiceModelID)))
        mode.voiceModelID = offlineVoiceChoice();
    if (!stays(m_models.languageModel(mode.languageModelID)))
        mode.languageModelID = preferredOfflineLanguageModelID();
    mode = withSupportedLanguage(mode);
    // The save happens even when both models stayed, since the language may have been adjusted.
    saveMode(mode);
    return m_meetingMode && m_meetingMode->key == mode.key ? *m_meetingMode : mode;
}

} // namespace velm
