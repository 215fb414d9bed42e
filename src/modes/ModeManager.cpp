/*
 * Keeps the dictation modes and the system meeting mode in memory in step with the JSON files in
 * the modes folder. Reading fills both the published lists and a map from each key to the file
 * that declares it; saving and deleting go through that map, then update shortcuts, file sync and
 * observers. Which mode is active is kept apart, as a key in the user defaults, so changes to the
 * list must also repair that key and the cached active mode. New modes get a reserved key and
 * models that can run here before they are saved.
 */
#include "modes/ModeManager.h"

#include "modes/ProductAccountModels.h"

#include "modes/ModeOrder.h"

#include "catalog/EngineSupport.h"
#include "catalog/FileSyncQueue.h"
#include "catalog/ModelManager.h"
#include "catalog/OrganizationPolicySource.h"
#include "modes/DataFileSystem.h"
#include "modes/JsonFields.h"
#include "modes/ModeLanguages.h"
#include "modes/ProductAccountModels.h"
#include "modes/ModeShortcutRegistry.h"
#include "modes/SettingsManager.h"
#include "util/AppFolders.h"
#include "util/DataFolderAccess.h"
#include "util/FileUtilities.h"
#include "util/Identifiers.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>

#include <algorithm>

namespace velm {

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Saving a realtime mode with one of these voice models asks for the local speech runner.
const QSet<QString>& parakeetModelIDs()
{
    static const QSet<QString> kIDs{QStringLiteral("nvidia_parakeet-v2_476MB"),
                                    QStringLiteral("nvidia_parakeet-v3_494MB"),
                                    QStringLiteral("nvidia_parakeet-ja_483MB")};
    return kIDs;
}

// Characters some file systems or the sync peers cannot hold in a name.
bool isUnsafeFileNameCharacter(QChar c)
{
    static const QString kReserved = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7F || kReserved.contains(c);
}

// Counted in UTF-8 bytes including ".json", not in characters: a key of 200 two-byte letters is
// already too long.
constexpr int kMaxFileNameBytes = 255;
constexpr int kCleanedKeyLength = 80;

} // namespace

// The order counts: the defaults are registered before the first reload reads the active key, and
// the observers are added after it. An empty last selected key is filled at the end, so it takes
// over an active key that the reload has changed.
ModeManager::ModeManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_notifications(dependencies.notifications),
      m_folders(dependencies.folders), m_models(dependencies.models), m_settings(dependencies.settings),
      m_organizationPolicy(dependencies.organizationPolicy), m_fileSync(dependencies.fileSync),
      m_shortcuts(dependencies.shortcuts), m_files(dependencies.files ? *dependencies.files : DataFileSystem::local()),
      m_meetingRecordingCount(std::move(dependencies.meetingRecordingCount)),
      m_preferredLanguages(std::move(dependencies.preferredLanguages)),
      m_ensureLocalSpeechRunner(std::move(dependencies.ensureLocalSpeechRunner)),
      m_productAccountStored(std::move(dependencies.productAccountStored))
{
    qRegisterMetaType<Mode>();
    m_defaults.registerDefaults({
        {key(kActiveModeKey), QStringLiteral("default")},
        {key(kLastSelectedModeKey), QString()},
        {key(kLegacyMeetingModesMigratedKey), false},
        {key(kAdoptedSystemMeetingModeKey), QString()},
        {key(kRecordingViewEnabledKey), true},
        {key(kAutoPasteEnabledKey), true},
        {key(kDefaultPlaybackBehaviorKey), QStringLiteral("pause")},
    });

    reloadModes();

    // The notification carries a path as its object. "modes/email.json" triggers a reload; an
    // object that is not a string, or a path outside "modes", is ignored.
    m_notifications.addObserver(notifications::filesyncFileUpdated, this, [this](const Notification& notification) {
        if (notification.object.typeId() != QMetaType::QString ||
            !notification.object.toString().startsWith(QLatin1String("modes")))
            return;
        logMessage("Mode file updated via filesync, reloading...");
        reloadModes();
        postModesUpdated();
    });
    m_notifications.addObserver(notifications::settingsUpdated, this, [this](const Notification&) {
        logMessage("Settings updated, refreshing mode order...");
        refreshModeOrder();
    });

    if (lastSelectedModeKey().isEmpty())
        setLastSelectedModeKey(activeModeKey());
}

ModeManager::~ModeManager() = default;

// ---- Stored switches ----

QString ModeManager::activeModeKey() const
{
    return m_defaults.stringValue(key(kActiveModeKey));
}
void ModeManager::setActiveModeKey(const QString& value)
{
    m_defaults.setValue(key(kActiveModeKey), value);
}
QString ModeManager::lastSelectedModeKey() const
{
    return m_defaults.stringValue(key(kLastSelectedModeKey));
}
void ModeManager::setLastSelectedModeKey(const QString& value)
{
    m_defaults.setValue(key(kLastSelectedModeKey), value);
}
bool ModeManager::legacyMeetingModesMigrated() const
{
    return m_defaults.boolValue(key(kLegacyMeetingModesMigratedKey));
}
QString ModeManager::adoptedSystemMeetingModeKey() const
{
    return m_defaults.stringValue(key(kAdoptedSystemMeetingModeKey));
}
void ModeManager::setAdoptedSystemMeetingModeKey(const QString& value)
{
    m_defaults.setValue(key(kAdoptedSystemMeetingModeKey), value);
}
bool ModeManager::recordingViewEnabled() const
{
    return m_defaults.boolValue(key(kRecordingViewEnabledKey));
}
void ModeManager::setRecordingViewEnabled(bool enabled)
{
    m_defaults.setValue(key(kRecordingViewEnabledKey), enabled);
}
bool ModeManager::autoPasteEnabled() const
{
    return m_defaults.boolValue(key(kAutoPasteEnabledKey));
}
void ModeManager::setAutoPasteEnabled(bool enabled)
{
    m_defaults.setValue(key(kAutoPasteEnabledKey), enabled);
}
QString ModeManager::defaultPlaybackBehaviorRaw() const
{
    return m_defaults.stringValue(key(kDefaultPlaybackBehaviorKey));
}
void ModeManager::setDefaultPlaybackBehaviorRaw(const QString& raw)
{
    m_defaults.setValue(key(kDefaultPlaybackBehaviorKey), raw);
}

// The qualified name reaches the free function; without it the method would find itself.
bool ModeManager::cloudModelsAllowed() const
{
    return velm::cloudModelsAllowed(m_organizationPolicy);
}

// Needs all three: a policy that allows cloud models, a callback, and a stored account reported by
// it. An empty callback counts as no account.
bool ModeManager::productServiceAvailable() const
{
    return cloudModelsAllowed() && m_productAccountStored && m_productAccountStored();
}

// ---- Mode files ----

QString ModeManager::modesFolder() const
{
    return m_folders.appSubfolder(QStringLiteral("modes"));
}

// Gives a plain key its own name and any other key a cleaned name with a hash. "email" becomes
// "email.json", while "a/b" becomes "a_b-" plus 12 hex digits and ".json". The hash is taken from
// the untouched key, so "a/b" and "a:b", which both clean to "a_b", still get different names. The
// result depends on the key alone, so the same key leads to the same file each time.
QString ModeManager::modeFileName(const QString& modeKey)
{
    const QString plain = modeKey + QStringLiteral(".json");
    const bool safe = !modeKey.isEmpty() && !modeKey.startsWith(QLatin1Char('.')) &&
                      !modeKey.endsWith(QLatin1Char(' ')) &&
                      std::none_of(modeKey.cbegin(), modeKey.cend(), isUnsafeFileNameCharacter) &&
                      plain.toUtf8().size() <= kMaxFileNameBytes;
    if (safe)
        return plain;
    // The key stays as it is inside the file; only the name is made safe.
    QString cleaned;
    for (QChar c : modeKey)
        cleaned.append(isUnsafeFileNameCharacter(c) ? QLatin1Char('_') : c);
    // Reading the folder skips names that start with a dot, so a mode stored under one would not
    // be loaded again.
    while (cleaned.startsWith(QLatin1Char('.')))
        cleaned.remove(0, 1);
    cleaned = cleaned.left(kCleanedKeyLength).trimmed();
    const QByteArray digest = QCryptographicHash::hash(modeKey.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return cleaned + QLatin1Char('-') + QString::fromLatin1(digest) + QStringLiteral(".json");
}

QString ModeManager::modeFilePath(const QString& modeKey) const
{
    return QDir(modesFolder()).filePath(modeFileName(modeKey));
}

// Reads the mode files one by one, so a broken file costs one mode and not the whole list. It also
// rebuilds the map of declaring files, which makes it more than a plain read. Two files with the
// same key both end up in the returned list, but the map names one of them.
QList<Mode> ModeManager::readModesFromDisk()
{
    const QString folder = modesFolder();
    QStringList names;
    try {
        // If the listing fails, the result is empty and the map of declaring files keeps its
        // earlier content. Denied access is also flagged, so it can be told apart from an empty
        // folder.
        names = m_files.listFiles(folder);
    } catch (const std::exception& error) {
        if (isPermissionDeniedError(error))
            dataFolderAccessDenied().set(true);
        logError("Error fetching modes: " + localizedDescriptionOf(error), error);
        return {};
    }
    QList<Mode> modes;
    // Maps a key to the path of its file. If "old.json" and "email.json" both declare "email",
    // "email.json" is recorded whichever is listed first.
    QHash<QString, QString> declaringFiles;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')) || QFileInfo(name).suffix() != QLatin1String("json"))
            continue;
        const QString path = QDir(folder).filePath(name);
        QByteArray data;
        try {
            data = m_files.read(path);
        } catch (const std::exception& error) {
            logErrorMessage("Error reading mode file " + path + ": " + localizedDescriptionOf(error));
            // A file that cannot be read now may be whole again later: out
            // of the way, so that no default is ever written over it.
            keepUnreadableModeFile(path);
            continue;
        }
        try {
            // A parse error and a value that Mode rejects both throw here and end in the same
            // handler.
            modes.append(Mode::fromJson(jsonfields::parseStoredJSON(data)));
            const QString& key = modes.constLast().key;
            // The file named after the key wins; otherwise the first that declared it.
            if (!declaringFiles.contains(key) || name == modeFileName(key))
                declaringFiles.insert(key, path);
        } catch (const std::exception& error) {
            logErrorMessage("Error parsing mode metadata for mode " + path + ": " + localizedDescriptionOf(error));
            // Out of the way, so that no new mode is ever written over it.
            keepUnreadableModeFile(path);
        }
    }
    // Replaced in one go after the loop, so keys whose files are gone drop out.
    m_declaringFiles = std::move(declaringFiles);
    return sortedModes(std::move(modes), m_settings.activeSettings().modeKeys);
}

// Writes the mode exactly as given and reports success. Unlike saveMode it does not adjust the
// mode, queue an upload, publish it or record the error text.
bool ModeManager::writeModeFile(const Mode& mode)
{
    try {
        // Into the file that holds the key: another file may carry the key's name.
        m_files.writeJSON(mode.toJson(), m_declaringFiles.value(mode.key, modeFilePath(mode.key)));
        return true;
    } catch (const std::exception& error) {
        logErrorMessage("Could not persist mode " + mode.key + ": " + localizedDescriptionOf(error));
        return false;
    }
}

// Brings a mode's type, models and language into a combination that can be stored. The checks
// build on each other, so their order matters.
Mode ModeManager::adjustedForSaving(Mode mode) const
{
    const QString smallLocalModel = QStringLiteral("k4-mini");
    // Comes first so that a meeting loses the small model and keeps its type; in the next check it
    // could be turned into a message mode.
    if (mode.type == ModeType::meeting && mode.languageModelID == smallLocalModel)
        mode.languageModelID.clear();
    if (mode.languageModelID == smallLocalModel) {
        if (!ModeTypes::localModelTypes().contains(mode.type))
            mode.type = ModeType::message;
        // The small model cleans up English. British English and automatic
        // detection are the languages the Offline tier pairs it with: they
        // stay, or choosing them on the Transcribe page would silently store
        // plain English.
        static const QStringList smallModelLanguages{QStringLiteral("en"), QStringLiteral("en-UK"),
                                                     QStringLiteral("auto")};
        // With the small model "fr" is stored as "en", while "en-UK" and "auto" stay.
        if (!smallModelLanguages.contains(mode.language))
            mode.language = QStringLiteral("en");
    } else if (mode.type == ModeType::voice) {
        mode.languageModelID.clear();
    }
    // Realtime output is dropped when the voice model cannot deliver it, for example after a
    // switch to another model.
    if (mode.realtimeOutput && !m_models.voiceModelSupportsRealtime(mode.voiceModelID))
        mode.realtimeOutput = false;
    return mode;
}

void ModeManager::keepUnreadableModeFile(const QString& path)
{
    // Without a result the file could not be set aside; the notice then carries an empty name for
    // the kept copy.
    const auto kept = keepUnreadableFile(m_files, path);
    if (kept)
        logErrorMessage("Unreadable mode file kept as " + *kept);
    // Both names together identify a notice, so a file that breaks again and is kept under a new
    // name is reported again.
    const UnreadableModeFile file{QFileInfo(path).fileName(), kept ? QFileInfo(*kept).fileName() : QString()};
    // Told once per file, however often the folder is read again.
    if (m_unreadableModeFiles.contains(file))
        return;
    m_unreadableModeFiles.append(file);
    emit unreadableModeFileKept(file);
}

// Writes the file first and touches the state in memory only once that has worked; on failure the
// lists, shortcuts and sync queue stay as they were, and the error text is kept. What is written
// and what is published is the same adjusted copy, which can differ from the argument.
bool ModeManager::saveMode(const Mode& original)
{
    const Mode mode = adjustedForSaving(original);
    // Into the file that holds the key: another file may carry the key's name.
    const QString path = m_declaringFiles.value(mode.key, modeFilePath(mode.key));
    try {
        m_files.writeJSON(mode.toJson(), path);
    } catch (const std::exception& error) {
        logError("Could not save Mode to file", error);
        m_lastSaveError = localizedDescriptionOf(error);
        return false;
    }
    m_lastSaveError.clear();
    // The key no longer needs its reservation: uniqueModeKey now finds it among the stored modes.
    m_keysHandedOut.remove(mode.key);
    // A later save or delete of this key must reach the same file, even before the folder is read
    // again.
    m_declaringFiles.insert(mode.key, path);
    queueUpload(path);
    registerShortcut(mode);
    publishSavedMode(mode);
    postModesUpdated();
    // The runner is needed only for realtime output with one of the listed local models, and only
    // if the catalogue knows that model.
    if (mode.realtimeOutput && parakeetModelIDs().contains(mode.voiceModelID) &&
        m_models.voiceModel(mode.voiceModelID) && m_ensureLocalSpeechRunner)
        m_ensureLocalSpeechRunner();
    return true;
}

// Puts a saved mode where readers look for it. The cached active mode is refreshed first, since it
// is a separate copy that would otherwise keep the old values. A meeting mode stays out of the
// dictation list, and is published only if it is the system one.
void ModeManager::publishSavedMode(const Mode& mode)
{
    if (mode.key == activeModeKey())
        m_cachedActiveMode = mode;
    if (mode.type == ModeType::meeting) {
        if (isSystemMeetingMode(mode))
            setMeetingMode(mode);
        return;
    }
    QList<Mode> modes = m_modes;
    const auto found =
        std::find_if(modes.begin(), modes.end(), [&](const Mode& existing) { return existing.key == mode.key; });
    // Replacing in place keeps the mode's position; a new key goes to the end.
    if (found != modes.end())
        *found = mode;
    else
        modes.append(mode);
    setModes(std::move(modes));
}

// Saves a mode and moves it to the front, because saveMode on its own puts a new mode last.
// Meeting modes are not in this list and are just saved.
bool ModeManager::addMode(const Mode& mode)
{
    if (!saveMode(mode))
        return false;
    if (mode.type != ModeType::meeting) {
        QList<Mode> modes = m_modes;
        const auto saved = std::find_if(modes.cbegin(), modes.cend(), [&](const Mode& m) { return m.key == mode.key; });
        // The published copy is preferred to the argument, since saving may have adjusted it.
        Mode first = saved != modes.cend() ? *saved : mode;
        modes.removeIf([&](const Mode& existing) { return existing.key == mode.key; });
        modes.prepend(first);
        setModes(std::move(modes));
    }
    // saveMode has already posted this once, but before the move to the front.
    postModesUpdated();
    return true;
}

// Removes a mode and moves the stored keys that point at it to a fallback. If "a" is deleted while
// it is active and "b" was last selected, the active key changes and the last selected one stays
// "b".
void ModeManager::deleteMode(const QString& modeKey)
{
    removeShortcut(modeKey);
    // Looked up before the entry is dropped: the declaring file may have another name than the key
    // suggests, and the sync queue needs the path later.
    const QString path = m_declaringFiles.value(modeKey, modeFilePath(modeKey));
    m_files.remove(path);
    m_declaringFiles.remove(modeKey);

    const bool othersRemain =
        std::any_of(m_modes.cbegin(), m_modes.cend(), [&](const Mode& mode) { return mode.key != modeKey; });
    QList<Mode> remaining = m_modes;
    remaining.removeIf([&](const Mode& mode) { return mode.key == modeKey; });
    // With no mode left there is no fallback to choose, so the empty list is published and
    // loadModes takes over once the file is gone.
    if (!othersRemain) {
        setModes(remaining);
        queueDelete(path);
        loadModes();
        return;
    }
    // Chosen before the last selected key is changed, because that key is part of the choice.
    const Mode fallback = dictationFallback(remaining, lastSelectedModeKey());
    if (lastSelectedModeKey() == modeKey)
        setLastSelectedModeKey(fallback.key);
    if (activeModeKey() == modeKey)
        setActiveModeKey(fallback.key);
    // The cache would otherwise go on returning the deleted mode.
    if (m_cachedActiveMode && m_cachedActiveMode->key == modeKey)
        m_cachedActiveMode.reset();
    setModes(remaining);
    queueDelete(path);
    m_notifications.postOnMain(notifications::modeStateUpdated);
}

// The "pro" mode as it looks without any edit. reloadModes compares whole modes with it, so a
// single changed field, such as the name, is enough to keep a user's version in the list.
Mode ModeManager::untouchedProMode()
{
    Mode pro = Mode::builtInDefault();
    pro.key = QStringLiteral("pro");
    pro.name = QStringLiteral("Pro");
    pro.type = ModeType::message;
    pro.voiceModelID = QStringLiteral("kv-4");
    pro.languageModelID = QStringLiteral("kl-4");
    return pro;
}

// Reads the folder again and publishes the result: dictation modes in one list, the system meeting
// mode on its own. It then repairs the active key and rebuilds the shortcuts.
void ModeManager::reloadModes()
{
    // Read before anything else, because makeFirstMode below can change the active key.
    const QString previousKey = activeModeKey();
    const QList<Mode> all = readModesFromDisk();
    QList<Mode> result = all;
    if (!cloudModelsAllowed()) {
        const Mode pro = untouchedProMode();
        result.removeIf([&](const Mode& mode) { return mode == pro; });
    }
    // Happens when the untouched "pro" mode was all there was and the policy hides it. A folder
    // that yields no modes at all does not create one here.
    if (result.isEmpty() && !all.isEmpty()) {
        const Mode first = makeFirstMode();
        result = {first};
    }
    QList<Mode> dictation = result;
    dictation.removeIf([](const Mode& mode) { return mode.type == ModeType::meeting; });
    setModes(dictation);

    std::optional<Mode> meeting;
    const QString meetingKey = systemMeetingKey();
    // Searches everything that was read, since the dictation list no longer holds meeting modes.
    // Key and type must both match.
    for (const Mode& mode : all) {
        if (mode.key == meetingKey && mode.type == ModeType::meeting) {
            meeting = mode;
            break;
        }
    }
    setMeetingMode(meeting);

    const bool previousWasRead =
        std::any_of(all.cbegin(), all.cend(), [&](const Mode& mode) { return mode.key == previousKey; });
    const bool previousIsPublished =
        std::any_of(m_modes.cbegin(), m_modes.cend(), [&](const Mode& mode) { return mode.key == previousKey; });
    // Covers an active mode that exists on disk but is not offered, such as a hidden "pro": the
    // first published mode takes its place. If its file was not read at all, the key stays, so one
    // failed read does not lose the user's choice.
    if (previousWasRead && !previousIsPublished && !m_modes.isEmpty()) {
        setActiveModeKey(m_modes.first().key);
        if (lastSelectedModeKey() == previousKey)
            setLastSelectedModeKey(m_modes.first().key);
        m_cachedActiveMode.reset();
    }
    postTo(this, [this] { syncModeShortcuts(); });
}

// Creates, stores and activates a "Default" mode without a language model. The key is "default"
// unless that is taken.
Mode ModeManager::makeFirstMode()
{
    Mode first = makeMode(QStringLiteral("Default"));
    first.languageModelID.clear();
    saveMode(first);
    activateMode(first.key, true);
    return first;
}

// Reads the files again as well as sorting them, since the order is applied while reading. The
// active mode is then activated again, or the first one if the active key is not in the list.
void ModeManager::refreshModeOrder()
{
    reloadModes();
    const QString current = activeModeKey();
    if (std::any_of(m_modes.cbegin(), m_modes.cend(), [&](const Mode& mode) { return mode.key == current; }))
        activateMode(current, false);
    else if (!m_modes.isEmpty())
        activateMode(m_modes.first().key, false);
}

// Stores the order in the settings and leaves the published list alone; showModesInOrder does the
// opposite. An empty or unchanged order writes nothing.
void ModeManager::setModeOrder(const QStringList& keys)
{
    const Settings& current = m_settings.activeSettings();
    if (keys.isEmpty() || keys == current.modeKeys)
        return;
    Settings changed = current;
    changed.modeKeys = keys;
    m_settings.saveSettings(changed);
}

void ModeManager::showModesInOrder(const QStringList& keys)
{
    setModes(sortModes(m_modes, keys));
}

// An unlisted key neither precedes nor follows: with the order "b", "a" only b before a is true,
// and a pair with "c" is false both ways.
bool ModeManager::modeKeyPrecedes(const QString& first, const QString& second, const QStringList& keys)
{
    const qsizetype a = keys.indexOf(first);
    const qsizetype b = keys.indexOf(second);
    return a >= 0 && b >= 0 && a < b;
}

// Listed keys come first in their listed order, the rest follow by key. With the order "c", "a"
// the modes a, b, c, d become c, a, b, d. The stable sort keeps modes with equal keys in reading
// order.
QList<Mode> ModeManager::sortedModes(QList<Mode> modes, const QStringList& modeKeys)
{
    std::stable_sort(modes.begin(), modes.end(), [&](const Mode& a, const Mode& b) {
        const qsizetype ia = modeKeys.indexOf(a.key);
        const qsizetype ib = modeKeys.indexOf(b.key);
        if (ia >= 0 && ib >= 0)
            return ia < ib;
        if (ia >= 0 || ib >= 0)
            return ia >= 0;
        return a.key < b.key;
    });
    return modes;
}

// Lowercases the name and adds a random suffix until the key is free. The returned key is
// reserved, so two modes made before either is saved cannot share one.
QString ModeManager::uniqueModeKey(const QString& name)
{
    // The disk is read again because m_modes leaves out hidden and meeting modes, whose keys are
    // taken too.
    const QList<Mode> stored = readModesFromDisk();
    auto taken = [&](const QString& candidate) {
        auto hasKey = [&](const Mode& mode) { return mode.key == candidate; };
        // The file check also catches a file that bears the key's name but declares another key.
        return std::any_of(stored.cbegin(), stored.cend(), hasKey) ||
               std::any_of(m_modes.cbegin(), m_modes.cend(), hasKey) || (m_meetingMode && hasKey(*m_meetingMode)) ||
               m_keysHandedOut.contains(candidate) || m_files.exists(modeFilePath(candidate));
    };
    const QString base = name.toLower();
    QString candidate = base;
    while (taken(candidate))
        candidate = base + QLatin1Char('-') + randomUppercaseIdentifier(4);
    m_keysHandedOut.insert(candidate);
    return candidate;
}

// Builds a mode from the defaults but does not save it. The models are settled before the
// language, because they decide which languages are on offer.
Mode ModeManager::makeMode(const QString& name)
{
    Mode mode = Mode::builtInDefault();
    mode.key = uniqueModeKey(name);
    mode.name = name;
    if (!productServiceAvailable()) {
        // Without the product's service: the engine the active mode uses
        // (the one the user has working), else a model on this machine, else
        // the local default when this build runs it, else none (the editor
        // and the first dictation then say that no speech engine is chosen).
        const Mode active = m_modes.isEmpty() ? Mode{} : activeMode();
        // An empty Mode stands in when there is no mode to be active; its blank model ids then
        // lead to the choices further down.
        const auto usable = [](const std::optional<Model>& model) {
            return model && !ProductAccountModels::needsAccount(*model) && isModelEngineAvailable(*model);
        };
        const QList<Model> installed = m_models.installedLocalVoiceModels();
        const std::optional<Model> local =
            m_models.voiceModel(QString::fromLatin1(ModelManager::kLocalDefaultVoiceModelID));
        if (usable(m_models.voiceModel(active.voiceModelID)))
            mode.voiceModelID = active.voiceModelID;
        else if (!installed.isEmpty())
            mode.voiceModelID = installed.first().id;
        else if (local && isModelEngineAvailable(*local))
            mode.voiceModelID = local->id;
        else
            mode.voiceModelID.clear();
        // Judged apart from the voice model: the active mode's language model is taken over if it
        // needs no account, otherwise the new mode has none.
        const std::optional<Model> activeLanguage = m_models.languageModel(active.languageModelID);
        mode.languageModelID = activeLanguage && !ProductAccountModels::needsAccount(*activeLanguage)
                                   ? activeLanguage->id
                                   : QString();
    }
    mode.language = Language::bestMatch(preferredLanguages(), ModeLanguages::supportedLanguages(m_models, mode)).id;
    return withSupportedLanguage(mode);
}

// Starts from makeMode and fits the language model and prompt to the type. The language is checked
// once more at the end because the language model may have changed since makeMode chose it.
Mode ModeManager::makeNewMode(ModeType type)
{
    Mode mode = makeMode(ModeTypes::displayName(type));
    mode.type = type;
    if (type == ModeType::voice) {
        mode.languageModelID.clear();
    } else {
        // A preferred offline model replaces the one from makeMode; an empty id leaves that one in
        // place.
        const QString preferred = preferredOfflineLanguageModelID();
        if (!preferred.isEmpty())
            mode.languageModelID = preferred;
        if (type == ModeType::custom)
            mode.prompt = Mode::customInstructionsStarter();
    }
    return withSupportedLanguage(mode);
}

void ModeManager::duplicateMode(const Mode& mode)
{
    Mode copy = mode;
    // The new key comes from the original name, which is in use as a rule, so "Email" typically
    // gives "email-" and a random suffix.
    copy.key = uniqueModeKey(mode.name);
    copy.name = tr("%1 (copy)").arg(Mode::displayName(mode.name, mode.type));
    addMode(copy);
}

// Moves modes off removed models. A lost voice model is replaced by the first installed local one,
// or by the built-in default if none is installed; a lost language model is cleared. Only modes
// that changed are saved, so the others cause no write or upload.
void ModeManager::repointModes(const QSet<QString>& removedModelIDs)
{
    if (removedModelIDs.isEmpty())
        return;
    const QList<Model> installed = m_models.installedLocalVoiceModels();
    const QString replacement = installed.isEmpty() ? Mode::builtInDefault().voiceModelID : installed.first().id;
    // A copy, because saveMode changes m_modes while the loop runs.
    QList<Mode> candidates = m_modes;
    if (m_meetingMode)
        candidates.append(*m_meetingMode);
    for (const Mode& mode : candidates) {
        Mode changed = mode;
        if (removedModelIDs.contains(changed.voiceModelID))
            changed.voiceModelID = replacement;
        if (removedModelIDs.contains(changed.languageModelID))
            changed.languageModelID.clear();
        if (changed != mode) {
            logMessage("Repointing mode " + mode.key + " off removed model");
            saveMode(changed);
        }
    }
}

void ModeManager::setShortcutRegistry(ModeShortcutRegistry* registry)
{
    m_shortcuts = registry;
    // The modes may be loaded already: their shortcuts reach the new registry now.
    if (m_shortcuts)
        syncModeShortcuts();
}

// Clears all mode shortcuts before registering the current ones, so those of deleted or hidden
// modes do not linger.
void ModeManager::syncModeShortcuts()
{
    if (m_shortcuts)
        m_shortcuts->removeAllModeShortcuts();
    for (const Mode& mode : m_modes)
        registerShortcut(mode);
}

void ModeManager::registerShortcut(const Mode& mode)
{
    if (!m_shortcuts)
        return;
    // Saving a mode whose shortcut was cleared must also take back the earlier registration.
    if (!mode.shortcut) {
        m_shortcuts->removeModeShortcut(mode.key);
        return;
    }
    // The name is built from the mode key and stays the same, while the identifier is new at each
    // registration.
    m_shortcuts->applyShortcut(ModeShortcutRegistration{key(kShortcutNamePrefix) + mode.key,
                                                        QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                        mode.shortcut->carbonKeyCode, mode.shortcut->carbonModifiers});
}

void ModeManager::removeShortcut(const QString& modeKey)
{
    if (m_shortcuts)
        m_shortcuts->removeModeShortcut(modeKey);
}

// Emits only on a real change. Modes compare field by field and the order counts, so a reload that
// reads the same content does not disturb listeners, while a pure reordering does reach them.
void ModeManager::setModes(QList<Mode> modes)
{
    if (modes == m_modes)
        return;
    m_modes = std::move(modes);
    emit modesChanged();
}

// Follows the same rule as setModes; an empty value means there is no system meeting mode.
void ModeManager::setMeetingMode(std::optional<Mode> mode)
{
    if (mode == m_meetingMode)
        return;
    m_meetingMode = std::move(mode);
    emit meetingModeChanged();
}

// File sync is optional: without a queue, saving and deleting work on the local files alone.
void ModeManager::queueUpload(const QString& path)
{
    if (m_fileSync)
        m_fileSync->queueUpload(path);
}

void ModeManager::queueDelete(const QString& path)
{
    if (m_fileSync)
        m_fileSync->queueDelete(path);
}

void ModeManager::postModesUpdated()
{
    m_notifications.postOnMain(notifications::modesUpdated);
}

// An injected callback takes precedence over the system's own language list.
QStringList ModeManager::preferredLanguages() const
{
    return m_preferredLanguages ? m_preferredLanguages() : ModeLanguages::systemPreferredLanguages();
}

Mode ModeManager::withSupportedLanguage(const Mode& mode) const
{
    return ModeLanguages::modeWithSupportedLanguage(m_models, mode, preferredLanguages());
}

} // namespace velm
