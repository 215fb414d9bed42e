/*
 * Holds the current settings in memory, loads them from settings.json and writes edits back. An
 * edit changes a copy and passes it to saveSettings, which makes it current only once the file is
 * written. A background import works the other way round: its result is current at once, and a
 * failed write goes back to m_savedSettings unless something changed meanwhile, which
 * m_changeCount tells. Loading and direct saving first finish the background writes, which are
 * settled in the order they were asked for.
 */
#include "modes/SettingsManager.h"

#include "catalog/FileSyncQueue.h"
#include "modes/DataFileSystem.h"
#include "modes/JsonFields.h"
#include "modes/SettingsFileWriter.h"
#include "util/AppFolders.h"
#include "util/DataFolderAccess.h"
#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPromise>

namespace velm {

/// One write of settings.json on the writer thread, and what to do once it ends.
struct SettingsManager::BackgroundWrite {
    Settings settings;
    quint64 changeCount = 0;
    QFuture<QString> written;
    /// A child of the manager; it may be the sender of the settling call, so
    /// it goes later.
    QFutureWatcher<QString>* watcher = nullptr;
    /// What the caller waits on: finished only once the write is settled.
    QPromise<QString> settled;
};

SettingsManager::SettingsManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_notifications(dependencies.notifications), m_folders(dependencies.folders),
      m_fileSync(dependencies.fileSync), m_files(dependencies.files ? *dependencies.files : DataFileSystem::local())
{
    qRegisterMetaType<Settings>();
    // Nobody can be connected to the manager yet, so signals sent during this first load reach no
    // one; m_unreadableFiles still records a file kept here.
    loadSettings();
    m_notifications.addObserver(notifications::filesyncFileUpdated, this, [this](const Notification& notification) {
        if (notification.object.typeId() != QMetaType::QString ||
            !notification.object.toString().contains(QLatin1String("settings.json")))
            return;
        logMessage("Settings file updated via filesync, reloading...");
        loadSettings();
        m_notifications.postOnMain(notifications::settingsUpdated);
    });
}

SettingsManager::~SettingsManager()
{
    // A write asked for is never cut off by the quit.
    finishBackgroundWrites();
}

void SettingsManager::setActiveSettings(Settings settings)
{
    // Equal settings leave the count alone, so a call that changes nothing does not make a pending
    // import look overtaken.
    if (settings == m_activeSettings)
        return;
    m_activeSettings = std::move(settings);
    ++m_changeCount;
    emit activeSettingsChanged();
}

QString SettingsManager::settingsFilePath() const
{
    return QDir(m_folders.appSubfolder(QStringLiteral("settings"))).filePath(QStringLiteral("settings.json"));
}

void SettingsManager::loadSettings()
{
    // Without this wait the read could find the file from before an import and replace the
    // imported words with the old list.
    finishBackgroundWrites();
    const QString path = settingsFilePath();
    std::optional<QByteArray> data;
    try {
        data = m_files.readIfPresent(path);
    } catch (const std::exception& error) {
        if (isPermissionDeniedError(error)) {
            // Denied access says nothing about the content, so the file is neither set aside nor
            // replaced by defaults, and the settings in memory stay as they are.
            dataFolderAccessDenied().set(true);
            logError("Permission denied reading settings file, keeping in-memory defaults", error);
            return;
        }
        logErrorMessage("Error parsing settings metadata: " + localizedDescriptionOf(error));
        keepUnreadableSettings(path);
        return;
    }
    // No file yet: the defaults are written out, which also makes them the active settings if the
    // write succeeds.
    if (!data) {
        writeDefaultSettings();
        return;
    }
    try {
        // fromJson throws before anything is assigned, so a bad file never leaves half-read
        // settings active.
        setActiveSettings(Settings::fromJson(jsonfields::parseStoredJSON(*data)));
        m_savedSettings = m_activeSettings;
    } catch (const std::exception& error) {
        logErrorMessage("Error parsing settings metadata: " + localizedDescriptionOf(error));
        keepUnreadableSettings(path);
    }
}

void SettingsManager::keepUnreadableSettings(const QString& path)
{
    // Keep the user's file: the defaults must never be saved over it.
    const auto kept = keepUnreadableFile(m_files, path);
    if (kept)
        logErrorMessage("Unreadable settings file kept as " + *kept);
    // An empty second field means that no copy could be kept.
    const UnreadableSettingsFile file{path, kept.value_or(QString())};
    // Told once per file, however often it is read again.
    if (!m_unreadableFiles.contains(file)) {
        m_unreadableFiles.append(file);
        emit unreadableFileKept(file);
    }
    setActiveSettings(Settings::defaults());
    // The defaults are not written here; they only become the state a failed background write goes
    // back to.
    m_savedSettings = m_activeSettings;
    m_notifications.postOnMain(notifications::settingsUpdated);
}

bool SettingsManager::saveSettings(const Settings& settings)
{
    // Written after any write still under way, never before it.
    finishBackgroundWrites();
    const QString path = settingsFilePath();
    try {
        // The write comes before any change in memory: when it fails, no upload is queued, no
        // update is posted, and the caller's settings do not become active.
        m_files.writeJSON(settings.toJson(), path);
    } catch (const std::exception& error) {
        logError("Could not save settings to file", error);
        emit saveFailed(userFacingMessage(error));
        return false;
    }
    m_savedSettings = settings;
    setActiveSettings(settings);
    if (m_fileSync)
        m_fileSync->queueUpload(path);
    m_notifications.postOnMain(notifications::settingsUpdated);
    return true;
}

bool SettingsManager::saveSettings(const QStringList& vocabulary, const QList<Replacement>& replacements,
                                   const QStringList& modeKeys, const QStringList& favoriteModelIDs)
{
    // The values follow the member order of Settings. Three of the four are string lists, so a
    // swap would compile and store them under the wrong keys.
    return saveSettings(Settings{vocabulary, replacements, modeKeys, favoriteModelIDs});
}

bool SettingsManager::writeDefaultSettings()
{
    return saveSettings(Settings::defaults());
}

void SettingsManager::removeVocabularyTerm(const QString& word)
{
    Settings settings = m_activeSettings;
    // The word is matched exactly, case included.
    settings.vocabulary.removeAll(word);
    saveSettings(settings);
}

void SettingsManager::upsertReplacement(const Replacement& replacement)
{
    Settings settings = m_activeSettings;
    for (Replacement& rule : settings.replacements) {
        if (rule.id != replacement.id)
            continue;
        // A side of only blanks would store a rule that matches every
        // transcript; refuse it as a new rule is refused. Spaces around
        // real text are kept as typed.
        const QString original = SettingsEdits::cleanedEntry(replacement.original, SettingsEdits::LineBreaks::flatten);
        const QString with = SettingsEdits::cleanedEntry(replacement.with, SettingsEdits::LineBreaks::keep);
        // The length counts the blanks that are kept: 198 letters with three spaces around them
        // make 201 units and are refused, though addReplacement would trim and accept them.
        if (original.trimmed().isEmpty() || with.trimmed().isEmpty() || original.size() > Settings::kMaxWordLength ||
            with.size() > Settings::kMaxReplacementLength)
            return;
        rule = Replacement{replacement.id, original, with};
        saveSettings(settings);
        return;
    }
    // No rule has this id, so it is a new one; addReplacement trims it and refuses a repeated
    // pair.
    if (settings.addReplacement(replacement))
        saveSettings(settings);
}

void SettingsManager::removeReplacement(const QString& id)
{
    Settings settings = m_activeSettings;
    settings.replacements.removeIf([&](const Replacement& rule) { return rule.id == id; });
    saveSettings(settings);
}

std::pair<int, int> SettingsManager::importVocabulary(const QStringList& words, const QList<Replacement>& replacements)
{
    SettingsEdits::ImportResult result = SettingsEdits::mergeVocabularyImport(words, replacements, m_activeSettings);
    if (result.added > 0)
        saveSettings(result.settings);
    else
        setActiveSettings(result.settings);
    // The counts tell what the merge did, not whether the file was written; a failed write is
    // reported through saveFailed.
    return {result.added, result.skipped};
}

VocabularyImportSave SettingsManager::importVocabularyInBackground(const QStringList& words,
                                                                   const QList<Replacement>& replacements)
{
    return saveImportInBackground(SettingsEdits::mergeVocabularyImport(words, replacements, m_activeSettings), words,
                                  replacements, m_changeCount);
}

VocabularyImportSave SettingsManager::saveImportInBackground(SettingsEdits::ImportResult result,
                                                             const QStringList& words,
                                                             const QList<Replacement>& replacements,
                                                             quint64 baseChangeCount)
{
    // The merge may rest on older settings, and storing it would undo later edits. If it was made
    // at count 4 and a new favourite raised the count to 5, the words are merged again into the
    // current settings and the favourite stays.
    if (baseChangeCount != m_changeCount)
        result = SettingsEdits::mergeVocabularyImport(words, replacements, m_activeSettings);
    VocabularyImportSave save{result.added, result.skipped, {}};
    // Nothing to write: the future is already finished, and its empty text means no failure.
    if (result.added == 0) {
        setActiveSettings(result.settings);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        save.saved = QtFuture::makeReadyValueFuture(QString());
#else
        save.saved = QtFuture::makeReadyFuture(QString());
#endif
        return save;
    }
    if (!m_writer)
        m_writer = std::make_unique<SettingsFileWriter>(m_files);
    // Current at once, so that the page shows the words and the next edit
    // builds on them while the file is being written.
    setActiveSettings(result.settings);
    auto write = std::make_unique<BackgroundWrite>();
    write->settings = std::move(result.settings);
    // Taken after setActiveSettings, so it names the state that holds this import. If the count
    // went from 7 to 8, only a count still at 8 lets a failure undo it.
    write->changeCount = m_changeCount;
    write->written = m_writer->write(write->settings, settingsFilePath());
    write->settled.start();
    save.saved = write->settled.future();
    write->watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture, so that a write ending at once is not missed.
    connect(write->watcher, &QFutureWatcherBase::finished, this, &SettingsManager::settleBackgroundWrites);
    write->watcher->setFuture(write->written);
    m_backgroundWrites.push_back(std::move(write));
    return save;
}

void SettingsManager::finishBackgroundWrites()
{
    if (m_writer)
        m_writer->waitForWrites();
    // Settled here directly instead of waiting for the watchers, whose signals need the event
    // loop; callers rely on m_savedSettings being up to date on return.
    settleBackgroundWrites();
}

void SettingsManager::settleBackgroundWrites()
{
    // Stops at the first write still running, which keeps the order; one call may settle several.
    while (!m_backgroundWrites.empty() && m_backgroundWrites.front()->written.isFinished()) {
        // Taken off the queue before any signal goes out: a receiver that saves settings comes
        // back into this function and must not find the same write again.
        const std::unique_ptr<BackgroundWrite> write = std::move(m_backgroundWrites.front());
        m_backgroundWrites.pop_front();
        write->watcher->deleteLater();
        const QString failure = write->written.result();
        if (failure.isEmpty()) {
            m_savedSettings = write->settings;
            // Uploaded only now, when the file is known to hold the new content.
            if (m_fileSync)
                m_fileSync->queueUpload(settingsFilePath());
            // When two imports overlap and the first fails, the count has moved on and the lists
            // stay, since the second write holds both. If that fails too, m_savedSettings still is
            // the state before the first, and the lists return to it.
            m_notifications.postOnMain(notifications::settingsUpdated);
        } else if (write->changeCount == m_changeCount) {
            // Nothing changed since: the lists go back to what the file holds.
            setActiveSettings(m_savedSettings);
        }
        // Finished last, so whoever waits on the future finds the lists, the saved state and the
        // upload already dealt with.
        write->settled.addResult(failure);
        write->settled.finish();
    }
}

void SettingsManager::toggleFavoriteModel(const QString& id)
{
    Settings settings = m_activeSettings;
    if (settings.favoriteModelIDs.contains(id))
        settings.favoriteModelIDs.removeAll(id);
    else
        settings.favoriteModelIDs.append(id);
    saveSettings(settings);
}

void SettingsManager::addFavoriteModel(const QString& id)
{
    // An id already listed causes no file write, upload or notification.
    if (m_activeSettings.favoriteModelIDs.contains(id))
        return;
    Settings settings = m_activeSettings;
    settings.favoriteModelIDs.append(id);
    saveSettings(settings);
}

void SettingsManager::removeFavoriteModel(const QString& id)
{
    Settings settings = m_activeSettings;
    settings.favoriteModelIDs.removeAll(id);
    saveSettings(settings);
}

} // namespace velm
