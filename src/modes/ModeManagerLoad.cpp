// Launch-time loading of the modes and the migrations it runs.
#include "modes/ModeManager.h"

#include "catalog/ModelManager.h"
#include "modes/DataFileSystem.h"
#include "util/DataFolderAccess.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <algorithm>

namespace velm {

namespace {
bool isDictationMode(const Mode& mode)
{
    return mode.type != ModeType::meeting;
}
} // namespace

// The steps depend on their order. Legacy meeting modes go first, then a missing dictation mode is
// created, and the repair runs last so that it also covers modes the earlier steps made. Each step
// reads the folder again because the one before may have written to it.
void ModeManager::loadModes()
{
    removeLegacyMeetingModes();

    const QList<Mode> stored = readModesFromDisk();
    // A folder that may not be read looks just like an empty one, so without the access check a
    // first mode would be made although the user has modes.
    if (std::none_of(stored.cbegin(), stored.cend(), isDictationMode) && !dataFolderAccessDenied().get())
        makeFirstMode();

    migrateLegacyCustomModes();

    // Adds the pro mode beside the default one and selects it. On the next launch there are two
    // dictation modes, so the setup no longer counts as untouched.
    if (productServiceAvailable() && isUntouchedCloudDefaultSetup(readModesFromDisk()))
        ensureProMode(QStringLiteral("Pro"), QStringLiteral("pro"));

    repairLanguagesAndVoiceModels();
}

void ModeManager::migrateLegacyCustomModes()
{
    for (Mode mode : readModesFromDisk()) {
        // A custom mode without a prompt has no instruction to carry out, so it is turned into
        // plain voice. Converted files no longer meet this condition, which makes the step
        // harmless to repeat.
        if (mode.type != ModeType::custom || !mode.prompt.isEmpty())
            continue;
        logMessage("Migrating legacy default-as-custom mode '" + mode.key + "' (llmID: " + mode.languageModelID +
                   ") to voice type");
        mode.type = ModeType::voice;
        mode.languageModelID.clear();
        // Only the file is written here, so the published copy has to be replaced by hand below; a
        // mode that is not published yet needs no such update.
        writeModeFile(mode);
        QList<Mode> modes = m_modes;
        bool replaced = false;
        for (Mode& existing : modes) {
            if (existing.key == mode.key) {
                existing = mode;
                replaced = true;
            }
        }
        if (replaced)
            setModes(std::move(modes));
    }
}

// True for exactly one dictation mode with the key "default", type voice and a known cloud voice
// model. Meeting modes are not counted; a second dictation mode or a local voice model already
// means the user has made choices.
bool ModeManager::isUntouchedCloudDefaultSetup(const QList<Mode>& modes) const
{
    if (!cloudModelsAllowed())
        return false;
    QList<Mode> dictation = modes;
    dictation.removeIf([](const Mode& mode) { return !isDictationMode(mode); });
    if (dictation.size() != 1)
        return false;
    const Mode& only = dictation.first();
    if (only.key != QLatin1String("default") || only.type != ModeType::voice)
        return false;
    const auto voiceModel = m_models.voiceModel(only.voiceModelID);
    return voiceModel && voiceModel->isCloud();
}

void ModeManager::repairLanguagesAndVoiceModels()
{
    for (const Mode& mode : readModesFromDisk()) {
        const auto voiceModel = m_models.voiceModel(mode.voiceModelID);
        if (!voiceModel)
            continue;
        Mode repaired = mode;
        // A model that detects the language itself forces the mode to "auto". Otherwise an "en"
        // mode on a model for other languages moves to the English variant if that is ready, or
        // else to the same id with "-distil" added. If neither is ready the mode keeps its model,
        // so the repair never selects one that cannot run yet.
        if (voiceModel->language == QLatin1String("auto")) {
            if (mode.language != QLatin1String("auto"))
                repaired.language = QStringLiteral("auto");
        } else if (mode.language == QLatin1String("en") && voiceModel->language != QLatin1String("en") &&
                   voiceModel->id != QLatin1String("large")) {
            const Model english = m_models.englishOnlyVariant(*voiceModel);
            if (m_models.isModelReady(english)) {
                repaired.voiceModelID = english.id;
            } else if (const auto distilled = m_models.voiceModel(voiceModel->id + QStringLiteral("-distil"));
                       distilled && m_models.isModelReady(*distilled)) {
                repaired.voiceModelID = distilled->id;
            }
        }
        // Unchanged files stay as they are: launching must not rewrite them.
        if (repaired != mode)
            saveMode(repaired);
    }
}

// Runs to the end once. When access is denied it returns without setting the flag, so a later
// launch tries again.
void ModeManager::removeLegacyMeetingModes()
{
    if (legacyMeetingModesMigrated() || dataFolderAccessDenied().get())
        return;
    const QList<Mode> stored = readModesFromDisk();
    // Adoption has to come before systemMeetingKey() is read, since the loop below deletes every
    // stored meeting mode except the one with that key. A published meeting mode is preferred to
    // one found only on disk.
    if (hasUsedMeetingFeatures()) {
        auto isMeeting = [](const Mode& mode) { return mode.type == ModeType::meeting; };
        if (auto found = std::find_if(m_modes.cbegin(), m_modes.cend(), isMeeting); found != m_modes.cend())
            setAdoptedSystemMeetingModeKey(found->key);
        else if (auto onDisk = std::find_if(stored.cbegin(), stored.cend(), isMeeting); onDisk != stored.cend())
            setAdoptedSystemMeetingModeKey(onDisk->key);
    }
    const QString meetingKey = systemMeetingKey();
    for (const Mode& mode : stored) {
        if (mode.type != ModeType::meeting || mode.key == meetingKey)
            continue;
        logMessage("Removing legacy meeting mode '" + mode.key + "'");
        removeShortcut(mode.key);
        const QString path = modeFilePath(mode.key);
        m_files.remove(path);
        queueDelete(path);
        QList<Mode> modes = m_modes;
        modes.removeIf([&](const Mode& existing) { return existing.key == mode.key; });
        setModes(std::move(modes));
    }
    // Set after the loop, so a run that is interrupted halfway starts over at the next launch.
    m_defaults.setValue(QString::fromLatin1(kLegacyMeetingModesMigratedKey), true);
    m_notifications.postOnMain(notifications::modeStateUpdated);
}

bool ModeManager::hasUsedMeetingFeatures() const
{
    static const char* const kMeetingKeys[] = {"meetingTemplateStartersSeeded", "meetingTemplateSeededStarterKeys",
                                               "meetingDetectionMode", "meetingPreferredAgent",
                                               "meetingsOnboardingShown"};
    for (const char* name : kMeetingKeys) {
        const QString defaultsKey = QString::fromLatin1(name);
        // A value that differs from the registered default (or has none to
        // differ from) means the user has touched meeting features.
        const QVariant value = m_defaults.value(defaultsKey);
        const QVariant registered = m_defaults.registeredValue(defaultsKey);
        // A registered default of true with a stored true does not count as use; a stored false
        // does. A key without a registered default counts as soon as it has a value.
        if (value.isValid() && (!registered.isValid() || value != registered))
            return true;
    }
    if (!m_meetingRecordingCount)
        return false;
    const std::optional<qint64> count = m_meetingRecordingCount();
    // An unavailable count is treated as zero, so a closed database is not taken as a sign of use.
    return count.value_or(0) > 0;
}

} // namespace velm
