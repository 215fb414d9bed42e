/*
 * Keeps JSON files of the application folder in step with a server, in both directions. Local
 * changes enter persistent queues by path, and a timer runs cycles that first fetch and apply
 * remote changes, then send the queued uploads, then the queued deletions. A counter stored in the
 * defaults marks how far the server's changes have been taken in; it is sent with checks and
 * uploads, and moves on with their answers. Switching on clears the queues, requires an account
 * key, registers the user and does an initial sync before the timer starts, while a relaunch
 * resumes the stored queues. Coroutines suspend at each server call, so the switch, queues and
 * counter can change between steps.
 */
#include "cloud/FilesyncManager.h"

#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace velm {

namespace {

// Prefers the localized text of the program's own errors; other exceptions give their what() text,
// read as UTF-8.
QString describe(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->localizedDescription();
    return QString::fromUtf8(error.what());
}

/// Full date, "T", time with whole seconds and a zone; anything else is no date.
std::optional<QDateTime> parseServerDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    // The form is checked before Qt parses, because Qt::ISODate also takes a date alone and reads
    // a time without a zone as local time. Seconds written as 30.5 are refused here too.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // The pattern counts digits but not their range: month 13 matches it and is turned away here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A QSet has no dependable order; sorting makes the stored lists and the order of uploads and
// deletions repeatable.
QStringList sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// Read by the initial crawl alone, in this order. Files changed later come in through queueUpload,
// where syncPath decides what belongs to the sync.
const QList<ApplicationFolderType> kSyncFoldersRegistry = {ApplicationFolderType::settings,
                                                           ApplicationFolderType::modes, ApplicationFolderType::models};

} // namespace

// Restores the queues and the failed changes of the last run, but contacts no server: syncing
// begins with startIfEnabled or with the switch.
FilesyncManager::FilesyncManager(FilesyncService& service, AccountManager& account, Vault& vault,
                                 UserDefaults& defaults, NotificationCenter& notifications,
                                 FilesyncConflictPrompt& prompt, std::function<QString()> appFolder, QObject* parent)
    : QObject(parent), m_service(service), m_account(account), m_vault(vault), m_defaults(defaults),
      m_notifications(notifications), m_prompt(prompt), m_appFolder(std::move(appFolder))
{
    const QStringList uploads = m_defaults.stringListValue(QString::fromLatin1(kPendingUploadsKey));
    const QStringList deletes = m_defaults.stringListValue(QString::fromLatin1(kPendingDeletesKey));
    m_uploadQueue = QSet<QString>(uploads.begin(), uploads.end());
    m_deleteQueue = QSet<QString>(deletes.begin(), deletes.end());
    // Absent or unreadable JSON gives an empty array, so the manager then starts with no failed
    // changes.
    const QJsonArray failed =
        QJsonDocument::fromJson(m_defaults.dataValue(QString::fromLatin1(kFailedChangesKey))).array();
    for (const QJsonValue& entry : failed) {
        const QJsonObject object = entry.toObject();
        m_failedChanges.append({object.value(QLatin1String("filename")).toString(),
                                object.value(QLatin1String("last_modified")).toString(),
                                object.value(QLatin1String("deleted")).toBool()});
    }
}

// Asks the supplied function on each call and keeps no copy. Cleaning drops a trailing slash, so
// callers can append "/" and a relative path.
QString FilesyncManager::appFolder() const
{
    return QDir::cleanPath(m_appFolder());
}

FilesyncManager::~FilesyncManager() = default;

// Read from the defaults each time, never cached, so code that resumes after an await sees a
// switch that was changed meanwhile.
bool FilesyncManager::filesyncEnabled() const
{
    return m_defaults.boolValue(QString::fromLatin1(kEnabledKey));
}

// The server position up to which changes have been taken in. A value that is too old makes the
// server report changes again; one set too early would skip changes not yet applied.
qint64 FilesyncManager::lastCounter() const
{
    return m_defaults.intValue(QString::fromLatin1(kLastCounterKey));
}

// Tells whether the timer is on, not whether a cycle is at work: a cycle can outlive its timer.
bool FilesyncManager::isPeriodicSyncRunning() const
{
    return m_timer && m_timer->isActive();
}

// Takes effect at the next startPeriodicSync; a timer already running keeps its old interval.
void FilesyncManager::setSyncInterval(std::chrono::milliseconds interval)
{
    m_interval = interval;
}

void FilesyncManager::setLastCounter(qint64 counter)
{
    m_defaults.setValue(QString::fromLatin1(kLastCounterKey), counter);
}

void FilesyncManager::setIsEnabling(bool enabling)
{
    if (m_isEnabling == enabling)
        return;
    m_isEnabling = enabling;
    emit isEnablingChanged(enabling);
}

void FilesyncManager::setDisabledReason(const QString& reason)
{
    if (m_disabledReason == reason)
        return;
    m_disabledReason = reason;
    emit disabledReasonChanged(reason);
}

// The switch as the user moves it. The value is stored and announced here first, so enableFilesync
// and disableFilesync find it already set and do not announce it twice.
void FilesyncManager::setFilesyncEnabled(bool enabled)
{
    if (enabled == filesyncEnabled())
        return;
    m_defaults.setValue(QString::fromLatin1(kEnabledKey), enabled);
    emit filesyncEnabledChanged(enabled);
    if (enabled) {
        // The manager is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension. The caller does not wait for the result.
        [](FilesyncManager* self) -> QCoro::Task<void> {
            try {
                co_await self->enableFilesync();
            } catch (const std::exception&) {
                // Logged and the switch turned off by enableFilesync.
            }
        }(this);
    } else {
        disableFilesync();
    }
}

// A key made of white space alone counts as none.
QCoro::Task<bool> FilesyncManager::hasAccountKey()
{
    const auto key = co_await m_vault.string(VaultItemKind::accountKey);
    co_return key && !key->trimmed().isEmpty();
}

// Turns the switch off and stops the timer. The reason is set before the change is announced, so a
// listener to filesyncEnabledChanged can already read it.
void FilesyncManager::refuseWithoutAccountKey()
{
    logErrorMessage(QStringLiteral("File sync stays off: no account key is stored"));
    setDisabledReason(QStringLiteral("File sync needs an account key; none is stored."));
    stopPeriodicSync();
    if (filesyncEnabled()) {
        m_defaults.setValue(QString::fromLatin1(kEnabledKey), false);
        emit filesyncEnabledChanged(false);
    }
}

void FilesyncManager::startIfEnabled()
{
    if (!filesyncEnabled())
        return;
    // Unlike a fresh switch-on, the queues are kept: they hold local changes
    // that a quit interrupted.
    logMessage(
        QStringLiteral("FilesyncManager: Sync is enabled. Resuming queued changes and performing initial setup."));
    // Returns to the caller while the key may still be loading. A missing key turns the switch off
    // through refuseWithoutAccountKey, with no exception.
    [](FilesyncManager* self) -> QCoro::Task<void> {
        if (!co_await self->hasAccountKey()) {
            self->refuseWithoutAccountKey();
            co_return;
        }
        self->startPeriodicSync();
    }(this);
}

// Switches sync on from a fresh state. On a missing key or a failed registration it turns the
// switch off again, records a reason and throws; a failed first check is just logged, and the
// timer still starts.
QCoro::Task<void> FilesyncManager::enableFilesync()
{
    logMessage(QStringLiteral("Enabling filesync"));
    if (!filesyncEnabled()) {
        m_defaults.setValue(QString::fromLatin1(kEnabledKey), true);
        emit filesyncEnabledChanged(true);
    }
    setIsEnabling(true);
    setDisabledReason({});
    logMessage(QStringLiteral("Clearing queues before enabling filesync operations."));
    // Changes queued before the switch-on are forgotten, in memory and in the defaults; the
    // initial sync decides anew what to transfer.
    m_uploadQueue.clear();
    m_deleteQueue.clear();
    saveQueues();

    if (!co_await hasAccountKey()) {
        setIsEnabling(false);
        refuseWithoutAccountKey();
        throw FilesyncError(FilesyncError::Case::noAccountKey);
    }
    bool created = true;
    try {
        co_await m_account.createUser(m_account.userEmail());
    } catch (const std::exception&) {
        created = false;
    }
    if (!created) {
        setIsEnabling(false);
        logErrorMessage(QStringLiteral("Failed to enable filesync, could not create user"));
        setDisabledReason(QStringLiteral("File sync could not register this account with the server."));
        m_defaults.setValue(QString::fromLatin1(kEnabledKey), false);
        emit filesyncEnabledChanged(false);
        throw FilesyncError(FilesyncError::Case::badServerResponse);
    }
    // The timer starts after this has finished, so the first cycle of this switch-on does not run
    // beside the initial crawl.
    co_await performInitialSync();
    setIsEnabling(false);
    startPeriodicSync();
}

// Stops further ticks but does not cancel a cycle under way. That cycle reads the switch after its
// remote check and then skips the queues if it is off.
void FilesyncManager::disableFilesync()
{
    logMessage(QStringLiteral("Disabling filesync"));
    if (filesyncEnabled()) {
        m_defaults.setValue(QString::fromLatin1(kEnabledKey), false);
        emit filesyncEnabledChanged(false);
    }
    stopPeriodicSync();
}

// Picks the direction of the first transfer: an empty answer from the server means the local files
// are uploaded, otherwise the server's changes are applied here.
QCoro::Task<void> FilesyncManager::performInitialSync()
{
    CheckUpdatesResult result;
    try {
        result = co_await m_service.checkUpdates(lastCounter());
    } catch (const std::exception& error) {
        // The counter stays as it was, so the first periodic cycle asks again from the same point.
        logErrorMessage(QStringLiteral("Initial remote check failed: ") + describe(error));
        co_return;
    }
    if (result.files.isEmpty()) {
        logMessage(QStringLiteral("Remote empty; uploading initial local registry"));
        // Must come before the crawl, since each upload sends the stored counter and replaces it
        // with the server's answer. With a next counter of 5 and uploads answering 6 and 7,
        // storing it afterwards would put 5 back over 7.
        setLastCounter(result.nextCounter);
        logMessage(QStringLiteral("Set lastCounter = %1 before initial upload").arg(result.nextCounter));
        co_await crawlRegistryFolders();
        co_return;
    }
    co_await applyRemoteUpdates(result.files);
    setLastCounter(result.nextCounter);
    logMessage(QStringLiteral("Set lastCounter = %1 after initial check").arg(result.nextCounter));
}

// Uploads the JSON files in the registry folders and their subfolders, one at a time. A file that
// fails is queued, and the crawl goes on with the next.
QCoro::Task<void> FilesyncManager::crawlRegistryFolders()
{
    QStringList names;
    for (ApplicationFolderType type : kSyncFoldersRegistry)
        names.append(rawValue(type));
    logMessage(QStringLiteral("Beginning initial crawl of registry folders (") + names.join(QStringLiteral(", ")) +
               QStringLiteral(")"));
    for (const QString& name : names) {
        const QString folder = appFolder() + QLatin1Char('/') + name;
        // A folder that was never created is no error; there is nothing in it to upload.
        if (!QFileInfo(folder).isDir())
            continue;
        // The names are gathered before the first upload, so the directory is not being walked
        // while the coroutine is suspended and files may come and go.
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (QFileInfo(file).suffix().toLower() == QLatin1String("json"))
                files.append(file);
        }
        files.sort();
        for (const QString& file : files) {
            const QString fileName = QFileInfo(file).fileName();
            logMessage(QStringLiteral("Uploading registry file: ") + fileName);
            const std::optional<QString> path = FilesyncService::syncPath(appFolder(), file);
            if (!path)
                continue;
            try {
                co_await uploadFile(*path, 1);
            } catch (const std::exception& error) {
                logErrorMessage(QStringLiteral("Error uploading initial file ") + fileName + QStringLiteral(": ") +
                                describe(error));
                // Kept for the next cycle rather than left off the server.
                m_uploadQueue.insert(*path);
                saveQueues();
            }
        }
    }
    logMessage(QStringLiteral("Initial crawl finished"));
}

// Replaces a running timer, so calling it again restarts the interval instead of adding a second
// timer.
void FilesyncManager::startPeriodicSync()
{
    stopPeriodicSync();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_interval);
    // A tick that falls into a running cycle is dropped, not queued; the next tick tries again.
    connect(m_timer.get(), &QTimer::timeout, this, [this] {
        if (filesyncEnabled() && !m_cycleRunning)
            runCycle();
    });
    m_timer->start();
    if (!m_cycleRunning)
        runCycle(); // the first cycle runs at once
}

void FilesyncManager::stopPeriodicSync()
{
    m_timer.reset();
}

// One full cycle: fetch, upload, delete. Fetching first brings the counter up to date before
// uploads send it and lets the user settle conflicts beforehand. The three steps handle their
// standard exceptions themselves, so the flag is cleared and cycleFinished is emitted even when
// transfers fail.
QCoro::Task<void> FilesyncManager::runCycle()
{
    if (m_cycleRunning)
        co_return;
    m_cycleRunning = true;
    co_await syncRemoteChanges();
    // Asked again because the switch may have been turned off while the remote check was waiting.
    if (filesyncEnabled()) {
        co_await processUploadQueue();
        co_await processDeleteQueue();
    }
    m_cycleRunning = false;
    emit cycleFinished();
}

QCoro::Task<void> FilesyncManager::syncRemoteChanges()
{
    try {
        co_await checkForRemoteUpdates();
    } catch (const FilesyncError& error) {
        // Without valid credentials each tick would fail the same way, so the timer is stopped.
        // The stored switch stays on, which lets startIfEnabled try again at the next launch.
        // Other errors leave the timer running.
        if (error.errorCase() == FilesyncError::Case::unauthorized && m_timer) {
            logMessage(
                QStringLiteral("Filesync unauthorized (401); stopping periodic sync until re-enabled or relaunch"));
            stopPeriodicSync();
        }
    } catch (const std::exception&) {
        // The request has logged its own failure.
    }
}

QCoro::Task<void> FilesyncManager::checkForRemoteUpdates()
{
    const CheckUpdatesResult result = co_await m_service.checkUpdates(lastCounter());
    // Changes that failed to apply before are fetched again, unless the
    // server has reported the same file anew.
    QList<FileUpdateStatus> changes;
    // With failures A and B on record and a new report of B, the list becomes the old A and the
    // new B; the outdated B is not fetched beside its successor.
    for (const FileUpdateStatus& failed : m_failedChanges) {
        const bool superseded =
            std::any_of(result.files.begin(), result.files.end(),
                        [&](const FileUpdateStatus& file) { return file.filename == failed.filename; });
        if (!superseded)
            changes.append(failed);
    }
    changes.append(result.files);
    if (changes.isEmpty()) {
        setLastCounter(result.nextCounter);
        logMessage(QStringLiteral("No changes detected, lastCounter still at %1").arg(result.nextCounter));
        co_return;
    }
    // The counter is stored after the changes are applied. A quit in between leaves the old
    // counter, so the server reports them again; changes that failed are on record by then, so the
    // counter may pass them.
    co_await applyRemoteUpdates(changes);
    setLastCounter(result.nextCounter);
    logMessage(QStringLiteral("Updated lastCounter to %1").arg(result.nextCounter));
}

// Applies changes side by side and catches errors for each, so one bad file does not hold up the
// others. The list of failures is replaced, not extended: a caller that wants earlier failures
// retried must pass them in, as checkForRemoteUpdates does.
QCoro::Task<void> FilesyncManager::applyRemoteUpdates(QList<FileUpdateStatus> changes)
{
    struct Outcome {
        FileUpdateStatus change;
        bool failed = false;
    };
    auto applyOne = [](FilesyncManager* self, FileUpdateStatus change) -> QCoro::Task<Outcome> {
        try {
            co_await self->applyRemoteUpdate(change);
            co_return Outcome{change, false};
        } catch (const FilesyncError& error) {
            logErrorMessage(QStringLiteral("Download failed for ") + change.filename + QStringLiteral(": ") +
                            describe(error));
            // A path that leaves the folder never applies: not worth fetching again.
            co_return Outcome{change, error.errorCase() != FilesyncError::Case::pathOutsideAppFolder};
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("Download failed for ") + change.filename + QStringLiteral(": ") +
                            describe(error));
        }
        co_return Outcome{change, true};
    };
    // All changes are started at once (tasks run eagerly) and then awaited.
    std::vector<QCoro::Task<Outcome>> running;
    running.reserve(changes.size());
    for (const FileUpdateStatus& change : changes)
        running.push_back(applyOne(this, change));
    QList<FileUpdateStatus> failed;
    for (auto& task : running) {
        const Outcome outcome = co_await std::move(task);
        if (outcome.failed)
            failed.append(outcome.change);
    }
    m_failedChanges = failed;
    saveFailedChanges();
}

// Brings one file to the server's state. Returning normally counts as done; an exception puts the
// change on the failed list, except for a path outside the application folder.
QCoro::Task<void> FilesyncManager::applyRemoteUpdate(FileUpdateStatus change)
{
    logMessage(QStringLiteral("Processing update for %1, deleted: %2")
                   .arg(change.filename, change.deleted ? QStringLiteral("true") : QStringLiteral("false")));
    const std::optional<QString> local = FilesyncService::localPath(appFolder(), change.filename);
    if (!local)
        throw FilesyncError(FilesyncError::Case::pathOutsideAppFolder);

    if (change.deleted) {
        if (QFileInfo::exists(*local)) {
            QFile file(*local);
            if (file.remove()) {
                logMessage(
                    QStringLiteral("Successfully deleted local file: %1 as per server instruction.").arg(*local));
                m_notifications.post(QString(notifications::filesyncFileUpdated), change.filename);
            } else {
                logErrorMessage(QStringLiteral("Failed to delete local file %1: %2").arg(*local, file.errorString()));
            }
        } else {
            // A missing file already matches what the server asked for, so the change counts as
            // applied and no notification is posted.
            logMessage(QStringLiteral("Local file %1 already deleted or never existed.").arg(*local));
        }
        co_return;
    }

    logMessage(QStringLiteral("Downloading ") + change.filename);
    // The envelope is fetched before the user is asked, but decrypted afterwards, so keeping the
    // local version costs no decryption.
    const QByteArray envelope = co_await m_service.download(change.filename);
    if (!QDir().mkpath(QFileInfo(*local).absolutePath()))
        throw DomainError(QStringLiteral("FilesyncManager"), 1, QStringLiteral("could not create the folder"));

    const QFileInfo localInfo(*local);
    // Where no local file exists there is nothing to lose, and the server's copy is written
    // without a question.
    if (localInfo.exists()) {
        // A local edit not yet uploaded is never replaced silently, whatever
        // the other machine's clock says.
        const bool unsynced = m_uploadQueue.contains(change.filename) || m_uploadsInFlight.contains(change.filename);
        bool localIsNewer = false;
        // The server's times have whole seconds: a file written in the same
        // second as the server copy is not newer than it.
        QDateTime localDate = localInfo.lastModified().toUTC();
        // Cuts the milliseconds: a file written at 10:00:05.700 becomes 10:00:05 and is not newer
        // than a server time of 10:00:05, while one written at 10:00:06.100 is, and leads to the
        // question.
        localDate.setTime(QTime(localDate.time().hour(), localDate.time().minute(), localDate.time().second()));
        const std::optional<QDateTime> serverDate = parseServerDate(change.lastModified);
        // When the server's date cannot be read, the times are not compared and only a pending
        // upload leads to the question.
        if (localDate.isValid() && serverDate)
            localIsNewer = localDate > *serverDate;
        if (unsynced || localIsNewer) {
            const bool keep = co_await m_prompt.askKeepLocalVersion(change.filename);
            if (keep) {
                logMessage(QStringLiteral("User chose to keep local file for ") + change.filename);
                // The kept version goes back to the server so both sides agree.
                m_uploadQueue.insert(change.filename);
                saveQueues();
                // A normal return, so the change is not recorded as failed and will not be fetched
                // again from that list.
                co_return;
            }
            // The user took the server's copy, so the waiting upload of the local version is
            // dropped from the queue.
            m_uploadQueue.remove(change.filename);
            saveQueues();
        }
    }

    const QByteArray data = co_await m_service.decryptFileData(envelope);
    logMessage(QStringLiteral("Writing decrypted %1 bytes to %2").arg(data.size()).arg(*local));
    // QSaveFile writes to a temporary file and puts it in place at commit, so a write that fails
    // halfway leaves the previous file whole.
    QSaveFile file(*local);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw DomainError(QStringLiteral("FilesyncManager"), 2, file.errorString());
    logMessage(QStringLiteral("Download + write complete for ") + change.filename);
    m_notifications.post(QString(notifications::filesyncFileUpdated), change.filename);
}

// Accepts a local path and stores it relative to the application folder; a path that syncPath
// turns down is ignored. Nothing is sent here: the path waits for the next cycle, and a repeat of
// a queued path changes nothing.
void FilesyncManager::queueUpload(const QString& path)
{
    const std::optional<QString> relative = FilesyncService::syncPath(appFolder(), path);
    if (!relative)
        return;
    m_uploadQueue.insert(*relative);
    saveQueues();
    logMessage(QStringLiteral("Queued file for upload: ") + *relative);
}

// The counterpart for deletions, with the same rules: stored at once, sent by the next cycle.
void FilesyncManager::queueDelete(const QString& path)
{
    const std::optional<QString> relative = FilesyncService::syncPath(appFolder(), path);
    if (!relative)
        return;
    m_deleteQueue.insert(*relative);
    saveQueues();
    logMessage(QStringLiteral("Queued file for delete: ") + *relative);
}

QCoro::Task<void> FilesyncManager::processUploadQueue()
{
    if (m_uploadQueue.isEmpty())
        co_return;
    const QStringList paths = sorted(m_uploadQueue);
    // Emptied before the first await, so a file edited during its own upload is queued afresh and
    // goes out again in the next cycle.
    m_uploadQueue.clear();
    // The stored queue keeps every path until it is on the server, so a quit
    // in the middle loses none.
    m_uploadsInFlight = QSet<QString>(paths.begin(), paths.end());
    for (const QString& path : paths) {
        const QString local = appFolder() + QLatin1Char('/') + path;
        if (!QFileInfo::exists(local)) {
            // Deleted meanwhile: the store queues its deletion.
            logMessage(QStringLiteral("Dropping upload of %1: the file no longer exists").arg(path));
        } else {
            try {
                co_await uploadFile(path, 1);
                logMessage(QStringLiteral("Successfully uploaded: ") + path);
            } catch (const std::exception& error) {
                logErrorMessage(QStringLiteral("Failed to upload ") + path + QStringLiteral(": ") + describe(error));
                m_uploadQueue.insert(path);
            }
        }
        m_uploadsInFlight.remove(path);
        // Saved after each file. With a and b in flight, a success for a leaves b stored; if b
        // then fails, it is back in the queue and stays stored.
        saveQueues();
    }
}

// Works like the upload queue: paths move to the in-flight set, failures are queued again, and the
// stored list shrinks as deletions succeed.
QCoro::Task<void> FilesyncManager::processDeleteQueue()
{
    if (m_deleteQueue.isEmpty())
        co_return;
    const QStringList paths = sorted(m_deleteQueue);
    m_deleteQueue.clear();
    m_deletesInFlight = QSet<QString>(paths.begin(), paths.end());
    for (const QString& path : paths) {
        try {
            co_await deleteRemoteFile(path);
            logMessage(QStringLiteral("Successfully deleted: ") + path);
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("Failed to delete ") + path + QStringLiteral(": ") + describe(error) +
                            QStringLiteral(". Re-queuing."));
            m_deleteQueue.insert(path);
        }
        m_deletesInFlight.remove(path);
        saveQueues();
    }
}

// Encrypts and uploads one file; callers start with attempt 1. On a conflict it syncs and calls
// itself with the next number, so attempts 1 and 2 reach the server and the call with 3 throws.
// Each attempt reads the file anew and so sends what the sync has left on disk.
QCoro::Task<void> FilesyncManager::uploadFile(QString relativePath, int attempt)
{
    logMessage(QStringLiteral("Attempting upload (%1) for %2").arg(attempt).arg(relativePath));
    if (attempt >= 3) {
        // Giving up is a failure: the caller keeps the path for the next cycle.
        logErrorMessage(QStringLiteral("Aborting upload after two conflict retries for ") + relativePath);
        throw FilesyncError(FilesyncError::Case::conflict);
    }
    // Only a regular file of the size a synced store has: a planted FIFO
    // or device must not block or flood the upload.
    QByteArray contents;
    try {
        contents = readFileContents(appFolder() + QLatin1Char('/') + relativePath, FileSizeLimit::jsonStore);
    } catch (const std::exception& error) {
        throw DomainError(QStringLiteral("FilesyncManager"), 3, localizedDescriptionOf(error));
    }
    const QByteArray envelope = co_await m_service.encryptFileData(contents);
    bool conflict = false;
    try {
        const qint64 counter = co_await m_service.upload(relativePath, envelope, lastCounter());
        setLastCounter(counter);
        logMessage(QStringLiteral("Updated lastCounter to %1 after upload").arg(counter));
        co_return;
    } catch (const FilesyncError& error) {
        if (error.errorCase() != FilesyncError::Case::conflict)
            throw;
        // The conflict is carried out of the handler in a flag because C++ does not allow co_await
        // inside a catch block.
        conflict = true;
    }
    if (conflict) {
        logMessage(QStringLiteral("409 Conflict for %1. Running sync then retrying (attempt %2)")
                       .arg(relativePath)
                       .arg(attempt));
        try {
            // A failed sync is ignored here: the retry still goes ahead, and the attempt limit
            // ends the recursion.
            co_await checkForRemoteUpdates();
        } catch (const std::exception&) {
        }
        co_await uploadFile(relativePath, attempt + 1);
    }
}

QCoro::Task<void> FilesyncManager::deleteRemoteFile(QString relativePath)
{
    logMessage(QStringLiteral("Attempting remote delete (1) for ") + relativePath);
    const qint64 counter = co_await m_service.deleteFile(relativePath);
    // An answer of zero or below leaves the stored counter alone, so it cannot send the next check
    // back to the beginning.
    if (counter > 0) {
        setLastCounter(counter);
        logMessage(
            QStringLiteral("Updated lastCounter to %1 after remote delete of %2").arg(counter).arg(relativePath));
    }
}

// Stores waiting and in-flight paths together, since the constructor knows only these two lists.
// Call it after every change to the four sets; a path missing here is lost when the application
// quits.
void FilesyncManager::saveQueues()
{
    m_defaults.setValue(QString::fromLatin1(kPendingUploadsKey), sorted(m_uploadQueue + m_uploadsInFlight));
    m_defaults.setValue(QString::fromLatin1(kPendingDeletesKey), sorted(m_deleteQueue + m_deletesInFlight));
}

// Writes the same three keys the constructor reads back; a key renamed on one side would come back
// as an empty name or date, or as not deleted.
void FilesyncManager::saveFailedChanges()
{
    QJsonArray array;
    for (const FileUpdateStatus& change : m_failedChanges)
        array.append(QJsonObject{{QStringLiteral("filename"), change.filename},
                                 {QStringLiteral("last_modified"), change.lastModified},
                                 {QStringLiteral("deleted"), change.deleted}});
    m_defaults.setValue(QString::fromLatin1(kFailedChangesKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace velm
