#pragma once

#include "catalog/Model.h"
#include "modes/Mode.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace velm {

class AppFolders;
class DataFileSystem;
class FileSyncQueue;
class ModeShortcutRegistry;
class ModelManager;
class NotificationCenter;
class OrganizationPolicySource;
class SettingsManager;
class UserDefaults;

/// The single owner of the user's modes: one JSON file per mode under
/// modes/ of the user data folder, the published dictation modes and the
/// system meeting mode, the active mode and its fallback, and the modes'
/// global shortcuts. Lives on the main thread; every method is main thread
/// only.
class ModeManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velm::Mode> modes READ modes NOTIFY modesChanged)

public:
    // User-defaults keys.
    static constexpr auto kActiveModeKey = "activeModeKey";
    static constexpr auto kLastSelectedModeKey = "lastSelectedModeKey";
    static constexpr auto kLegacyMeetingModesMigratedKey = "legacyMeetingModesMigrated";
    static constexpr auto kAdoptedSystemMeetingModeKey = "adoptedSystemMeetingModeKey";
    static constexpr auto kRecordingViewEnabledKey = "recordingViewEnabled";
    static constexpr auto kAutoPasteEnabledKey = "autoPasteEnabled";
    static constexpr auto kDefaultPlaybackBehaviorKey = "defaultPlaybackBehavior";

    static constexpr auto kSystemMeetingKey = "system-meeting";
    static constexpr auto kShortcutNamePrefix = "modeShortcut_";

    struct Dependencies {
        UserDefaults& defaults;
        NotificationCenter& notifications;
        const AppFolders& folders;
        ModelManager& models;
        SettingsManager& settings;
        /// Null: no organisation policy is ever stored.
        const OrganizationPolicySource* organizationPolicy = nullptr;
        /// Null: nothing is queued for file sync.
        FileSyncQueue* fileSync = nullptr;
        /// Null: mode shortcuts are not registered.
        ModeShortcutRegistry* shortcuts = nullptr;
        /// Null: the local file system.
        DataFileSystem* files = nullptr;
        /// The number of meeting recordings; none when the database is not
        /// open or the query fails.
        std::function<std::optional<qint64>()> meetingRecordingCount;
        /// The user's preferred system languages; null: the system's.
        std::function<QStringList()> preferredLanguages;
        /// Makes sure the local streaming speech runner exists.
        std::function<void()> ensureLocalSpeechRunner;
        /// Whether an account key of the product's service is stored; null:
        /// never. Without one nothing defaults to that service's models.
        std::function<bool()> productAccountStored;
    };

    /// Reads the mode files once (publishing nothing new on disk) and starts
    /// observing file sync and settings changes.
    explicit ModeManager(Dependencies dependencies, QObject* parent = nullptr);
    /// The shortcut manager, when it is built after the mode store; it gets
    /// every mode's shortcut at once. Null: none.
    void setShortcutRegistry(ModeShortcutRegistry* registry);
    ~ModeManager() override;

    // ---- Stored switches ----
    QString activeModeKey() const;
    void setActiveModeKey(const QString& key);
    QString lastSelectedModeKey() const;
    void setLastSelectedModeKey(const QString& key);
    bool legacyMeetingModesMigrated() const;
    QString adoptedSystemMeetingModeKey() const;
    void setAdoptedSystemMeetingModeKey(const QString& key);
    bool recordingViewEnabled() const;
    void setRecordingViewEnabled(bool enabled);
    bool autoPasteEnabled() const;
    void setAutoPasteEnabled(bool enabled);
    QString defaultPlaybackBehaviorRaw() const;
    void setDefaultPlaybackBehaviorRaw(const QString& raw);

    // ---- Published state ----
    /// The dictation modes in the user's order (never meeting modes).
    const QList<Mode>& modes() const { return m_modes; }
    const std::optional<Mode>& meetingMode() const { return m_meetingMode; }
    const std::optional<Mode>& cachedActiveMode() const { return m_cachedActiveMode; }
    /// Read afresh from the organisation policy at every call.
    bool cloudModelsAllowed() const;
    /// The product's own service may be the default: an account key is
    /// stored and the organisation allows cloud models.
    bool productServiceAvailable() const;
    /// Whether modes may separate speakers. Not yet: the diarization engine
    /// is still to come, so the option is not offered and the active mode
    /// never has it on.
    static constexpr bool speakerSeparationOffered() { return false; }

    // ---- Mode files ----
    QString modesFolder() const;
    /// A key's file name: the key + ".json" when the key is a safe file
    /// name, otherwise a cleaned form with a digest of the key, so no key
    /// ever names a file outside modes/. Any thread.
    static QString modeFileName(const QString& key);
    QString modeFilePath(const QString& key) const;
    /// Every readable mode file in the user's order; publishes nothing.
    /// Undecodable files are kept aside under another name.
    QList<Mode> readModesFromDisk();
    /// Writes modes/<key>.json only; false (logged) on failure.
    bool writeModeFile(const Mode& mode);
    /// Adjusts, writes, uploads and publishes the mode, then posts
    /// "modesUpdated". False (logged) when the file could not be written:
    /// the lists and the cache keep their previous state then.
    bool saveMode(const Mode& mode);
    /// Why the last saveMode() failed; empty after a save that succeeded.
    QString lastSaveError() const { return m_lastSaveError; }
    /// Saves the mode and puts it first in the list.
    bool addMode(const Mode& mode);
    void deleteMode(const QString& key);
    /// Launch-time load with the migrations.
    void loadModes();
    void reloadModes();
    void refreshModeOrder();
    void setModeOrder(const QStringList& keys);
    /// Re-sorts the published list by `keys` (sortModes); stores nothing.
    void showModesInOrder(const QStringList& keys);
    static bool modeKeyPrecedes(const QString& first, const QString& second, const QStringList& keys);
    static QList<Mode> sortedModes(QList<Mode> modes, const QStringList& modeKeys);
    /// A fresh dictation mode on the default record; not saved.
    Mode makeMode(const QString& name);
    /// A new, unsaved mode of a type with a language model chosen for it.
    Mode makeNewMode(ModeType type);
    /// A key no stored, published or recently made mode has.
    QString uniqueModeKey(const QString& name);
    void duplicateMode(const Mode& mode);
    void repointModes(const QSet<QString>& removedModelIDs);
    void removeLegacyMeetingModes();
    bool hasUsedMeetingFeatures() const;
    void syncModeShortcuts();

    // ---- The active mode ----
    std::optional<Mode> readModeFile(const QString& key);
    static Mode dictationFallback(const QList<Mode>& modes, const QString& preferring);
    Mode activeMode();
    Model activeVoiceModel();
    std::optional<Model> activeLanguageModel();
    bool activeModeAutocapitalizes();
    bool activeModeUsesDeepgramStreaming();
    bool activeModeUsesParakeet();
    bool activeModeUsesScribeStreaming();
    bool activeModeUsesBundledLanguageModel();
    QString systemInstructionForActiveMode();
    void activateMode(const QString& key, bool notify);
    void selectMode(const QString& key);
    /// The first mode whose activation applications name the application
    /// (its desktop-file id on Linux).
    std::optional<Mode> modeForApplication(const QString& application) const;
    /// The first mode with an activation site contained in the URL text.
    std::optional<Mode> modeForURL(const QString& url) const;
    std::optional<std::pair<Mode, bool>> ensureProMode(const QString& name, const std::optional<QString>& key);
    std::optional<std::pair<Mode, bool>> ensureK4MessageMode(const QString& name, const std::optional<QString>& key);

    // ---- The meeting mode and model policy ----
    QString systemMeetingKey() const;
    bool isSystemMeetingMode(const Mode& mode) const;
    Mode ensureSystemMode(ModeType type);
    Mode makeSystemMode(ModeType type);
    void moveMeetingModeOffCloudModels();
    QList<Model> modelsNeedingSetup(const Mode& mode) const;
    bool meetingModelsNeedSetup(const Mode& mode) const;
    Mode repairMeetingModeModels();
    QString preferredOfflineLanguageModelID() const;
    /// The first ready local voice model, featured first; empty when none.
    QString offlineVoiceChoice() const;

    /// A mode file that could not be read, moved aside next to itself
    /// (`keptAs` empty when even that failed, and the file stays).
    struct UnreadableModeFile {
        QString fileName;
        QString keptAs;
        bool operator==(const UnreadableModeFile&) const = default;
    };
    /// Every such file since launch, in the order found.
    const QList<UnreadableModeFile>& unreadableModeFiles() const { return m_unreadableModeFiles; }

signals:
    void modesChanged();
    void meetingModeChanged();
    /// A mode file could not be read; the user should know where it went.
    void unreadableModeFileKept(const velm::ModeManager::UnreadableModeFile& file);

private:
    enum class EnsureKind { pro, k4Message };
    std::optional<std::pair<Mode, bool>> ensureCloudMode(EnsureKind kind, const QString& name,
                                                         const std::optional<QString>& key);
    Mode adjustedForSaving(Mode mode) const;
    void publishSavedMode(const Mode& mode);
    void setModes(QList<Mode> modes);
    void keepUnreadableModeFile(const QString& path);
    void setMeetingMode(std::optional<Mode> mode);
    void registerShortcut(const Mode& mode);
    void removeShortcut(const QString& key);
    void queueUpload(const QString& path);
    void queueDelete(const QString& path);
    void postModesUpdated();
    Mode withSupportedLanguage(const Mode& mode) const;
    QStringList preferredLanguages() const;
    std::optional<Model> activeVoiceModelIfAllowed();
    bool usableWithoutCloud(const Model& model) const;
    Mode makeFirstMode();
    void repairLanguagesAndVoiceModels();
    void migrateLegacyCustomModes();
    bool isUntouchedCloudDefaultSetup(const QList<Mode>& modes) const;
    static Mode untouchedProMode();

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    const AppFolders& m_folders;
    ModelManager& m_models;
    SettingsManager& m_settings;
    const OrganizationPolicySource* m_organizationPolicy;
    FileSyncQueue* m_fileSync;
    ModeShortcutRegistry* m_shortcuts;
    DataFileSystem& m_files;
    std::function<std::optional<qint64>()> m_meetingRecordingCount;
    std::function<QStringList()> m_preferredLanguages;
    std::function<void()> m_ensureLocalSpeechRunner;
    std::function<bool()> m_productAccountStored;

    QList<Mode> m_modes;
    std::optional<Mode> m_meetingMode;
    std::optional<Mode> m_cachedActiveMode;
    QSet<QString> m_keysHandedOut; ///< Keys of modes made in this session, not yet saved.
    /// The file that declared each key at the last read of the folder; a
    /// file's name need not match the key it holds.
    QHash<QString, QString> m_declaringFiles;
    QString m_lastSaveError;
    QList<UnreadableModeFile> m_unreadableModeFiles;
};

} // namespace velm
