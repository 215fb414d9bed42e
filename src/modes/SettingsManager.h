#pragma once

#include "modes/Settings.h"
#include "util/UnreadableSettingsFile.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <deque>
#include <memory>

namespace velm {

class AppFolders;
class DataFileSystem;
class FileSyncQueue;
class NotificationCenter;
class SettingsFileWriter;

/// A vocabulary import whose file is written in the background.
struct VocabularyImportSave {
    int added = 0;
    int skipped = 0;
    /// Finishes on the main thread once settings.json holds the import, with
    /// the reason as the user reads it when it could not be written (empty
    /// when it was). Finished at once when nothing was added.
    QFuture<QString> saved;
};

/// The single owner of the user's text settings: vocabulary, replacement
/// rules, the order of the modes and the favourite models, kept in
/// settings/settings.json of the user data folder. Lives on the main thread;
/// every method is main thread only.
class SettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(velm::Settings activeSettings READ activeSettings NOTIFY activeSettingsChanged)

public:
    struct Dependencies {
        NotificationCenter& notifications;
        const AppFolders& folders;
        /// Null: nothing is queued for file sync.
        FileSyncQueue* fileSync = nullptr;
        /// Null: the local file system.
        DataFileSystem* files = nullptr;
    };

    /// Loads the settings file at once (a missing file gets the defaults).
    explicit SettingsManager(Dependencies dependencies, QObject* parent = nullptr);
    ~SettingsManager() override;

    const Settings& activeSettings() const { return m_activeSettings; }
    /// Replaces the value in memory only; follow with saveSettings.
    void setActiveSettings(Settings settings);

    /// settings/settings.json; the folder is created when missing.
    QString settingsFilePath() const;

    /// Reads the file into the active settings. A missing file gets the
    /// defaults written; an undecodable one is kept aside and the defaults
    /// become current without being written over it; a permission failure
    /// sets the data-folder flag and changes nothing.
    void loadSettings();

    /// Writes the whole file, then makes the value current, queues the file
    /// for sync and posts "settingsUpdated". Returns false when the file
    /// could not be written (also when it would be larger than the store
    /// reads back): nothing changes then, the previous file stays and
    /// `saveFailed` tells why.
    bool saveSettings(const QStringList& vocabulary, const QList<Replacement>& replacements,
                      const QStringList& modeKeys, const QStringList& favoriteModelIDs);
    bool saveSettings(const Settings& settings);
    bool writeDefaultSettings();

    void removeVocabularyTerm(const QString& word);
    void upsertReplacement(const Replacement& replacement);
    void removeReplacement(const QString& id);
    /// Returns the counts of added and skipped entries.
    std::pair<int, int> importVocabulary(const QStringList& words, const QList<Replacement>& replacements);
    /// The same merge for large imports: the merged lists are current at
    /// once and the file is written on a worker thread. Once written, the
    /// file is queued for sync and "settingsUpdated" posted; a failed write
    /// puts back the lists last written (unless a later save followed).
    /// Saves and reloads made meanwhile wait for the write, so the file never
    /// goes back in time; destroying the manager waits for it too.
    VocabularyImportSave importVocabularyInBackground(const QStringList& words, const QList<Replacement>& replacements);
    /// The same with the merge already made (on a worker) from the active
    /// settings of `changeCount()` equal to `baseChangeCount`; when they have
    /// changed since, the merge is made again here from the current ones.
    VocabularyImportSave saveImportInBackground(SettingsEdits::ImportResult merged, const QStringList& words,
                                                const QList<Replacement>& replacements, quint64 baseChangeCount);
    /// Counts every change of the active settings.
    quint64 changeCount() const { return m_changeCount; }
    void toggleFavoriteModel(const QString& id);
    void addFavoriteModel(const QString& id);
    void removeFavoriteModel(const QString& id);

    /// Every settings file that could not be read since launch, in the order found.
    const QList<UnreadableSettingsFile>& unreadableFiles() const { return m_unreadableFiles; }

signals:
    void activeSettingsChanged();
    /// settings.json could not be read; the user should know where it went.
    void unreadableFileKept(const velm::UnreadableSettingsFile& file);
    /// A save could not be written; `reason` as the user reads it.
    void saveFailed(const QString& reason);

private:
    struct BackgroundWrite;

    void keepUnreadableSettings(const QString& path);
    /// Waits for the background writes, then settles them.
    void finishBackgroundWrites();
    /// Settles the background writes that have ended, oldest first.
    void settleBackgroundWrites();

    NotificationCenter& m_notifications;
    const AppFolders& m_folders;
    FileSyncQueue* m_fileSync;
    DataFileSystem& m_files;
    Settings m_activeSettings;
    /// The settings as last written to (or read from) the file.
    Settings m_savedSettings;
    /// Counts every change of the active settings, so that a failed
    /// background write knows whether a later save has followed it.
    quint64 m_changeCount = 0;
    std::deque<std::unique_ptr<BackgroundWrite>> m_backgroundWrites;
    std::unique_ptr<SettingsFileWriter> m_writer;
    QList<UnreadableSettingsFile> m_unreadableFiles;
};

} // namespace velm
