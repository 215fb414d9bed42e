/*
 * Joins the real shortcut manager, recordings database and retention to scripted inputs, in-memory
 * defaults and a temporary folder, so that tests can drive settings pages without a desktop
 * session. The shortcut rig borrows its defaults, usually those of the recording store, so the
 * store has to be created before the rig and outlive it. A recording that is added lands both on
 * disk and in the database, and the retention then works over the two. The globe-key double
 * answers from plain fields that a test sets and reads.
 */
#pragma once

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "database/RecordingRetention.h"
#include "history/MetaJsonFolderReader.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataParts.h"
#include "history/RecordingMetadataWriter.h"
#include "input/GlobeKeyActions.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace velm::test {

/// The real shortcut manager on scripted desktop parts: keys go in through
/// the raw key monitor, grabs are recorded by the hot-key fake.
struct ShortcutRig {
    // The manager is built in the body, once the key texts and the stored flag are in place. It is
    // also the last member declared, so it is destroyed before the parts it was given.
    explicit ShortcutRig(UserDefaults& defaults) : defaults(defaults)
    {
        layout.keyTexts = {{40, QStringLiteral("k")}, {49, QStringLiteral(" ")}, {2, QStringLiteral("d")}};
        defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
        ShortcutManager::Environment environment{defaults,
                                                 keyboard,
                                                 hotKeys,
                                                 monitor,
                                                 [] { return std::make_unique<UnavailableFnComboTap>(); },
                                                 [] { return 100.0; },
                                                 true};
        manager = std::make_unique<ShortcutManager>(environment);
    }
    // A press stays down until the caller sends the same code with false.
    void key(int code, bool down) { monitor.key(quint16(code), down); }

    UserDefaults& defaults;
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    std::unique_ptr<ShortcutManager> manager;
};

/// A desktop whose Fn key runs an action, as scripted by the test.
struct ScriptedGlobeKeyActions final : GlobeKeyActions {
    bool keyRunsAnAction() const override { return runsAction; }
    bool setKeyToDoNothing() override
    {
        // A refused update is counted as well, but leaves the action in place, so a test can tell
        // "asked and failed" from "not asked".
        ++updates;
        if (updateSucceeds)
            runsAction = false;
        return updateSucceeds;
    }
    void openKeyboardSettings() override { ++settingsOpened; }

    bool runsAction = true;
    bool updateSucceeds = true;
    int updates = 0;
    int settingsOpened = 0;
};

/// A recordings folder with its database, and the retention over them.
struct RecordingStore {
    // Each part is built on the one before it: database, repository, retention. Members are
    // destroyed in reverse order of declaration, so the retention goes first and the temporary
    // folder last.
    RecordingStore()
    {
        QDir(folder.path()).mkpath(QStringLiteral("recordings"));
        database = std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
        repository = std::make_unique<RecordingRepository>(*database, &bus);
        retention = std::make_unique<RecordingRetention>(
            *repository, reader, [this] { return recordings; }, &defaults, nullptr);
    }
    /// A recording that began `ageDays` ago, with its meta.json and row.
    QString add(double ageDays, const QString& kind = RecordingKindText::dictation)
    {
        // The serial takes one more second off for each recording added before, because the folder
        // is named by the second. Two recordings of 8 days, added first and second, lie 691200 and
        // 691201 seconds back and get separate folders.
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(qint64(-ageDays * 86400) - serial);
        const QString name = QString::number(when.toSecsSinceEpoch());
        const QString path = QDir(recordings).filePath(name);
        QDir().mkpath(path);
        ++serial;
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.rawResult = QStringLiteral("hello");
        metadata.kind = recordingKindFromText(kind);
        writer.write(path, metadata);
        // The row is made from the same metadata that was written to the folder, so the file and
        // the database agree on the recording.
        const auto row = metadata.makeTableRow(std::nullopt, name, false);
        repository->saveRecording(row, {row.id, path});
        return name;
    }
    // Counts only the directories directly in the recordings folder, straight from disk, so it
    // tells what was deleted there whatever the database says.
    int foldersLeft() const { return int(QDir(recordings).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

    QTemporaryDir folder;
    // This initializer reads the folder above it, so the two must keep their order.
    QString recordings = folder.filePath(QStringLiteral("recordings"));
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    RecordingMetadataWriter writer;
    MetaJsonFolderReader reader;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<RecordingRepository> repository;
    std::unique_ptr<RecordingRetention> retention;
    int serial = 0;
};

} // namespace velm::test
