#include "modes/SettingsManager.h"

#include "catalog/FileSyncQueue.h"
#include "modes/DataFileSystem.h"
#include "modes/JsonFields.h"
#include "util/AppFolders.h"
#include "util/DataFolderAccess.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velm {

namespace {
bool isMissingFileError(const std::exception& error)
{
    const auto* domainError = dynamic_cast<const Error*>(&error);
    return domainError && domainError->domain() == kCocoaErrorDomain &&
           domainError->code() == FileErrorCode::readNoSuchFile;
}
} // namespace

SettingsManager::SettingsManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_notifications(dependencies.notifications), m_folders(dependencies.folders),
      m_fileSync(dependencies.fileSync), m_files(dependencies.files ? *dependencies.files : DataFileSystem::local())
{
    qRegisterMetaType<Settings>();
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

SettingsManager::~SettingsManager() = default;

void SettingsManager::setActiveSettings(Settings settings)
{
    if (settings == m_activeSettings)
        return;
    m_activeSettings = std::move(settings);
    emit activeSettingsChanged();
}

QString SettingsManager::settingsFilePath() const
{
    return QDir(m_folders.appSubfolder(QStringLiteral("settings"))).filePath(QStringLiteral("settings.json"));
}

void SettingsManager::loadSettings()
{
    const QString path = settingsFilePath();
    QByteArray data;
    try {
        data = m_files.read(path);
    } catch (const std::exception& error) {
        if (isPermissionDeniedError(error)) {
            dataFolderAccessDenied().set(true);
            logError("Permission denied reading settings file, keeping in-memory defaults", error);
            return;
        }
        if (isMissingFileError(error)) {
            writeDefaultSettings();
            return;
        }
        logErrorMessage("Error parsing settings metadata: " + localizedDescriptionOf(error));
        keepUnreadableSettings(path);
        return;
    }
    try {
        setActiveSettings(Settings::fromJson(jsonfields::parseStoredJSON(data)));
    } catch (const std::exception& error) {
        logErrorMessage("Error parsing settings metadata: " + localizedDescriptionOf(error));
        keepUnreadableSettings(path);
    }
}

void SettingsManager::keepUnreadableSettings(const QString& path)
{
    // Keep the user's file: the defaults must never be saved over it.
    if (const auto kept = keepUnreadableFile(m_files, path))
        logErrorMessage("Unreadable settings file kept as " + *kept);
    setActiveSettings(Settings::defaults());
    m_notifications.postOnMain(notifications::settingsUpdated);
}

bool SettingsManager::saveSettings(const Settings& settings)
{
    const QString path = settingsFilePath();
    try {
        m_files.writeJSON(settings.toJson(), path);
    } catch (const std::exception& error) {
        logError("Could not save settings to file", error);
        return false;
    }
    setActiveSettings(settings);
    if (m_fileSync)
        m_fileSync->queueUpload(path);
    m_notifications.postOnMain(notifications::settingsUpdated);
    return true;
}

bool SettingsManager::saveSettings(const QStringList& vocabulary, const QList<Replacement>& replacements,
                                   const QStringList& modeKeys, const QStringList& favoriteModelIDs)
{
    return saveSettings(Settings{vocabulary, replacements, modeKeys, favoriteModelIDs});
}

bool SettingsManager::writeDefaultSettings()
{
    return saveSettings(Settings::defaults());
}

void SettingsManager::removeVocabularyTerm(const QString& word)
{
    Settings settings = m_activeSettings;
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
        if (replacement.original.trimmed().isEmpty() || replacement.with.trimmed().isEmpty())
            return;
        rule = replacement;
        saveSettings(settings);
        return;
    }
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
    return {result.added, result.skipped};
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
