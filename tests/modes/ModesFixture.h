/*
 * Provides test doubles for the file system and the shortcut registry, and a fixture that wires
 * them into real managers. The managers are built on the first call of settings() or modes(), so a
 * test can write mode files and switch on failures beforehand. The doubles are handed over by
 * pointer and stay open to the test, which can change or inspect them while the managers run.
 */
#pragma once

#include "catalog/CatalogFixture.h"
#include "modes/DataFileSystem.h"
#include "modes/ModeManager.h"
#include "modes/ModeShortcutRegistry.h"
#include "modes/SettingsManager.h"
#include "support/EventLoop.h"
#include "util/DataFolderAccess.h"
#include "util/FileUtilities.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QJsonDocument>
#include <QSemaphore>

#include <atomic>
#include <cerrno>

namespace velm::test {

/// The local file system with failures switched on by tests.
class FaultyFileSystem final : public DataFileSystem {
public:
    QStringList listFiles(const QString& folder) override
    {
        if (denyListing)
            throw fileReadError(folder, EACCES);
        return local().listFiles(folder);
    }
    QByteArray read(const QString& path) override
    {
        // Matches the bare file name, so an entry blocks files of that name in every folder.
        if (denyReadsOf.contains(QFileInfo(path).fileName()))
            throw fileReadError(path, EACCES);
        return local().read(path);
    }
    void writeJSON(const QJsonValue& value, const QString& path) override
    {
        // Waits before counting, so a held write is not yet in writes or writtenPaths. The test
        // must release one permit per write, or the writing thread stays blocked.
        if (holdWrites)
            holdWrites->acquire();
        // Counts attempts, including those that fail below.
        ++writes;
        writtenPaths.append(path);
        int failing = failNextWrites.load();
        // Claims one failure without going below zero; a lost exchange reloads failing and tries
        // again. Afterwards failing holds the count before the decrement. Starting from 2, two
        // writes see 2 and 1 and throw, and the third sees 0 and goes through.
        while (failing > 0 && !failNextWrites.compare_exchange_weak(failing, failing - 1)) {
        }
        if (failWrites || failing > 0)
            throw fileWriteError(path, ENOSPC);
        local().writeJSON(value, path);
    }
    bool exists(const QString& path) override { return local().exists(path); }
    void remove(const QString& path) override { local().remove(path); }
    // A forced failure returns false without touching the disk, unlike reads and writes, which
    // throw.
    bool rename(const QString& from, const QString& to) override { return !failRenames && local().rename(from, to); }

    bool denyListing = false;
    bool failWrites = false;
    bool failRenames = false;
    /// This many of the next writes fail (writes may run on another thread).
    std::atomic<int> failNextWrites{0};
    /// Set: each write waits for a release of its own first (a slow disk).
    QSemaphore* holdWrites = nullptr;
    QStringList denyReadsOf; ///< file names
    int writes = 0;
    QStringList writtenPaths;
};

class FakeShortcuts final : public ModeShortcutRegistry {
public:
    void applyShortcut(const ModeShortcutRegistration& shortcut) override { applied.append(shortcut); }
    void removeModeShortcut(const QString& modeKey) override { removed.append(modeKey); }
    void removeAllModeShortcuts() override { ++removeAllCount; }
    QList<ModeShortcutRegistration> applied;
    QStringList removed;
    int removeAllCount = 0;
};

/// Counts the notifications of one name.
class NotificationCounter {
public:
    // The callback captures this, so the counter must stay where it was built. Notifications
    // posted before construction are not counted.
    NotificationCounter(NotificationCenter& center, const QString& name)
    {
        center.addObserver(name, &m_context, [this](const Notification& notification) {
            ++count;
            objects.append(notification.object);
        });
    }
    int count = 0;
    QVariantList objects;

private:
    QObject m_context;
};

/// A model manager, a settings manager and a mode manager on a temporary
/// user data folder.
class ModesFixture : public CatalogFixture {
protected:
    ModesFixture()
    {
        // The flag outlives a single fixture, so it is cleared here and again in the destructor to
        // keep one test's denial out of the next.
        dataFolderAccessDenied().set(false);
        models = makeManager();
    }
    ~ModesFixture() override { dataFolderAccessDenied().set(false); }

    SettingsManager& settings()
    {
        if (!m_settings)
            m_settings = std::make_unique<SettingsManager>(
                SettingsManager::Dependencies{notifications, folders, &fileSync, &files});
        return *m_settings;
    }

    ModeManager& modes()
    {
        if (!m_modes) {
            // The callbacks capture the fixture, so later changes to meetingCount or accountStored
            // are seen by a manager that already exists. The fixed preferred language keeps
            // results independent of the host's locale.
            ModeManager::Dependencies dependencies{
                .defaults = defaults,
                .notifications = notifications,
                .folders = folders,
                .models = *models,
                .settings = settings(),
                .organizationPolicy = &policy,
                .fileSync = &fileSync,
                .shortcuts = &shortcuts,
                .files = &files,
                .meetingRecordingCount = [this] { return meetingCount; },
                .preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; },
                .ensureLocalSpeechRunner = [this] { ++runnerEnsured; },
                .productAccountStored = [this] { return accountStored; },
            };
            m_modes = std::make_unique<ModeManager>(std::move(dependencies));
        }
        return *m_modes;
    }

    /// Whether the product's account key counts as stored.
    bool accountStored = true;

    // Only drops the manager. The next modes() call builds a new one on the same folder and
    // settings manager, like a restart, so references from earlier calls must not be used.
    void recreateModes() { m_modes.reset(); }
    /// As at quit: the settings manager goes (the mode manager first).
    void destroySettings()
    {
        m_modes.reset();
        m_settings.reset();
    }

    QString modesDir() const { return folders.appSubfolder(QStringLiteral("modes")); }
    QString settingsDir() const { return folders.appSubfolder(QStringLiteral("settings")); }

    // Writes straight to disk, past FaultyFileSystem, so no failure switch applies and no write is
    // counted. The object need not be a valid mode.
    QString writeModeJSON(const QString& fileName, const QJsonObject& object) const
    {
        const QString path = QDir(modesDir()).filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
        return path;
    }
    QString writeMode(const Mode& mode) const
    {
        return writeModeJSON(mode.key + QStringLiteral(".json"), mode.toJson());
    }

    static Mode modeNamed(const QString& key, ModeType type = ModeType::voice)
    {
        Mode mode = Mode::builtInDefault();
        mode.key = key;
        mode.name = key;
        mode.type = type;
        // Without this the mode would keep the default's language model id.
        if (type == ModeType::voice)
            mode.languageModelID.clear();
        return mode;
    }

    // Hidden files are listed too, so stray ones show up, and sorting by name lets tests compare
    // exact lists.
    QStringList modeFileNames() const { return QDir(modesDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    static QStringList keysOf(const QList<Mode>& list)
    {
        QStringList keys;
        for (const Mode& mode : list)
            keys.append(mode.key);
        return keys;
    }

    std::unique_ptr<ModelManager> models;
    FaultyFileSystem files;
    FakeShortcuts shortcuts;
    std::optional<qint64> meetingCount;
    int runnerEnsured = 0;

private:
    // Members are destroyed in reverse order, so these must stay last: the mode manager goes
    // first, then the settings manager, and only then the doubles and models they were given.
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<ModeManager> m_modes;
};

} // namespace velm::test
