/*
 * Checks how modes are kept as files: first launch, loading, saving, deleting, repair and
 * migration. Most tests write files into the modes folder, let the manager load or change them,
 * and compare the folder, the published list and the stored keys. The fixture's switches make
 * listing, reading, writing or renaming fail, and its recorders show uploads, deletions and
 * shortcuts. Where a count of writes, uploads or notifications matters, it is taken after the
 * manager has been created and has settled, because creating it can cause some of its own.
 */
#include "ModesFixture.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelConfiguration.h"
#include "modes/ModeTypes.h"
#include "modes/ProductAccountModels.h"
#include "util/UserDefaults.h"

#include <QCoroTask>

#include <sys/stat.h>

namespace velm::test {
namespace {

using ModeManagerFiles = ModesFixture;

TEST_F(ModeManagerFiles, FirstLaunchCreatesDefaultThenProWithCloudModels)
{
    // Counts from before the load, since the load itself activates modes.
    NotificationCounter active(notifications, QString(notifications::modeActiveUpdate));
    modes().loadModes();
    const QStringList files = modeFileNames();
    EXPECT_TRUE(files.contains("default.json")) << files.join(",").toStdString();
    EXPECT_TRUE(files.contains("pro.json"));
    const auto defaultMode = modes().readModeFile(QStringLiteral("default"));
    ASSERT_TRUE(defaultMode);
    EXPECT_EQ(defaultMode->name, "Default");
    EXPECT_EQ(defaultMode->type, ModeType::voice);
    EXPECT_TRUE(defaultMode->languageModelID.isEmpty());
    // The mode made last ends up active and first in the list, although "default" was created
    // before it.
    EXPECT_EQ(modes().activeModeKey(), "pro");
    EXPECT_EQ(modes().lastSelectedModeKey(), "pro");
    EXPECT_TRUE(waitUntil([&] { return active.count >= 2; }));
    EXPECT_EQ(active.objects.first(), QVariant(true));
    EXPECT_EQ(keysOf(modes().modes()), (QStringList{"pro", "default"}));
    EXPECT_TRUE(fileSync.uploads.contains(QDir(modesDir()).filePath("default.json")));
}

TEST_F(ModeManagerFiles, FirstLaunchWithoutCloudModelsMakesNoProMode)
{
    policy.cloudModelsEnabled = false;
    modes().loadModes();
    EXPECT_EQ(modeFileNames(), QStringList{"default.json"});
}

/// A new user without the product's account: nothing defaults to its service.
class ModeManagerFirstRun : public ModesFixture {
protected:
    ModeManagerFirstRun() { accountStored = false; }
    // The engine switch lives outside the fixture and outlasts it, so it is put back for the tests
    // that follow.
    ~ModeManagerFirstRun() override { setWhisperEngineAvailable(m_whisperBuilt); }
    // Initialised while the fixture is constructed, before a test body can change the switch.
    bool m_whisperBuilt = whisperEngineAvailable();

    // Shared expectations for a first launch without an account. An empty ID means the first mode
    // has no voice model.
    void expectFirstRun(const QString& voiceModelID)
    {
        modes().loadModes();
        // Looked at before ensureSystemMode() below, which can add a file for the meeting mode.
        EXPECT_EQ(modeFileNames(), QStringList{"default.json"}) << "no mode of the product's service";
        EXPECT_EQ(modes().activeModeKey(), "default");
        EXPECT_EQ(modes().activeMode().voiceModelID, voiceModelID);
        EXPECT_TRUE(modes().activeMode().languageModelID.isEmpty());
        EXPECT_FALSE(modes().productServiceAvailable());
        const Mode meeting = modes().ensureSystemMode(ModeType::meeting);
        EXPECT_NE(meeting.voiceModelID, QStringLiteral("kv-4"));
        EXPECT_NE(modes().makeNewMode(ModeType::voice).voiceModelID, QStringLiteral("kv-4"));
    }
};

TEST_F(ModeManagerFirstRun, WithWhisperTheFirstModeUsesTheLocalWhisperModel)
{
    setWhisperEngineAvailable(true);
    expectFirstRun(QStringLiteral("base"));
    const auto base = models->voiceModel(QStringLiteral("base"));
    ASSERT_TRUE(base && base->hostURL);
    EXPECT_EQ(*base->hostURL,
              QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin"));
}

TEST_F(ModeManagerFirstRun, WithoutWhisperTheFirstModeHasNoVoiceModel)
{
    setWhisperEngineAvailable(false);
    // With no local engine the voice model stays empty; it does not fall back to one that needs
    // the account.
    expectFirstRun(QString());
}

TEST_F(ModeManagerFirstRun, NewModesTakeTheActiveEngineAndNeverOneThatNeedsTheAccount)
{
    setWhisperEngineAvailable(false);
    ModelConfiguration own;
    own.id = QStringLiteral("MY-SPEECH");
    own.name = QStringLiteral("My speech server");
    own.providerID = QStringLiteral("custom");
    own.modelID = QStringLiteral("whisper-1");
    own.type = ModelType::voice;
    own.hostScheme = QStringLiteral("http");
    own.hostURL = QStringLiteral("127.0.0.1");
    own.hostPort = 8000;
    // Saved before the table runs, because its rows refer to this model by ID.
    ASSERT_TRUE(QCoro::waitFor(models->saveModelConfiguration(own)));
    ASSERT_TRUE(models->voiceModel(QStringLiteral("MY-SPEECH")));

    struct Case {
        const char* name;
        bool account;
        const char* activeVoice;
        const char* activeLanguage;
        const char* newVoice;
    };
    // Without the account, a new mode takes over the active voice model only if that model can run
    // without it: "MY-SPEECH" is kept and "kv-4" becomes empty. With the account, "kv-4" is used
    // even though the user's own server is active.
    const Case cases[] = {
        {"the user's own server", false, "MY-SPEECH", "", "MY-SPEECH"},
        {"the product's model, no account", false, "kv-4", "kl-4", ""},
        {"no engine at all", false, "", "", ""},
        {"with an account", true, "MY-SPEECH", "", "kv-4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        accountStored = c.account;
        Mode active = modeNamed(QStringLiteral("default"), ModeType::message);
        active.voiceModelID = QString::fromLatin1(c.activeVoice);
        active.languageModelID = QString::fromLatin1(c.activeLanguage);
        writeMode(active);
        // A new manager per row, so that nothing remembered from the previous row's account or
        // active mode affects this one.
        recreateModes();
        modes().loadModes();
        modes().setActiveModeKey(QStringLiteral("default"));
        for (ModeType type : {ModeType::voice, ModeType::message, ModeType::custom}) {
            const Mode made = modes().makeNewMode(type);
            EXPECT_EQ(made.voiceModelID, QString::fromLatin1(c.newVoice)) << ModeTypes::rawValue(type).toStdString();
            if (!c.account) {
                for (const QString& id : {made.voiceModelID, made.languageModelID}) {
                    const std::optional<Model> model = models->model(id);
                    // An ID the catalogue does not know, such as one left unset, gives no model
                    // and passes.
                    EXPECT_FALSE(model && ProductAccountModels::needsAccount(*model)) << id.toStdString();
                }
            }
        }
    }
}

TEST(ProductAccountModelsTest, OnlyTheServicesOwnCloudModelsNeedTheAccount)
{
    Model product;
    product.engine = EngineType::cloud;
    product.provider = IntelligenceProvider::velmorandine();
    // Each copy changes one property of the product's model. Another provider on the cloud engine
    // still needs the account; a custom provider, an organisation's model or a local engine lifts
    // the need.
    Model scribe = product;
    scribe.provider = IntelligenceProvider::elevenlabs();
    Model custom = product;
    custom.provider = IntelligenceProvider::custom();
    Model organisation = product;
    organisation.isOrgModel = true;
    Model local = product;
    local.engine = EngineType::ggml;
    EXPECT_TRUE(ProductAccountModels::needsAccount(product));
    EXPECT_TRUE(ProductAccountModels::needsAccount(scribe));
    for (const Model& model : {custom, organisation, local})
        EXPECT_FALSE(ProductAccountModels::needsAccount(model));
    // Without the account the product's model is dropped and two remain; with it all three are
    // offered.
    EXPECT_EQ(ProductAccountModels::offered({product, custom, local}, false).size(), 2);
    EXPECT_EQ(ProductAccountModels::offered({product, custom, local}, true).size(), 3);
}

TEST_F(ModeManagerFiles, OnlyMeetingModesGetAFirstModeFromLoadNotReload)
{
    writeMode(modeNamed("system-meeting", ModeType::meeting));
    modes().reloadModes();
    // The meeting mode does not count as a usable mode, so the list is empty. Reloading leaves it
    // so, while loadModes() adds a default.
    EXPECT_TRUE(modes().modes().isEmpty());
    ASSERT_TRUE(modes().meetingMode());
    modes().loadModes();
    EXPECT_TRUE(modeFileNames().contains("default.json"));
}

TEST_F(ModeManagerFiles, OrderFollowsModeKeysThenKeys)
{
    settings();
    for (const char* key : {"a", "b", "c", "0"})
        writeMode(modeNamed(QString::fromLatin1(key)));
    Settings ordered = settings().activeSettings();
    ordered.modeKeys = {"b", "a"};
    ASSERT_TRUE(settings().saveSettings(ordered));
    // Listed keys come first in their listed order. The rest follow sorted by key, so "0" stands
    // before "c".
    EXPECT_EQ(keysOf(modes().readModesFromDisk()), (QStringList{"b", "a", "0", "c"}));
    EXPECT_TRUE(ModeManager::modeKeyPrecedes("b", "a", {"b", "a"}));
    EXPECT_FALSE(ModeManager::modeKeyPrecedes("b", "x", {"b", "a"}));
}

TEST_F(ModeManagerFiles, OtherFilesAreIgnoredAndCorruptFilesAreKeptAside)
{
    LogCapture log;
    writeMode(modeNamed("good"));
    QFile notes(QDir(modesDir()).filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // The content is a valid mode, so only the capitals in the extension can be the reason it is
    // ignored.
    writeModeJSON("x.JSON", modeNamed("upper").toJson());
    QFile broken(QDir(modesDir()).filePath("default.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();

    EXPECT_EQ(keysOf(modes().readModesFromDisk()), QStringList{"good"});
    EXPECT_TRUE(log->contains("Error parsing mode metadata for mode", LogLevel::error));
    // The damaged file is renamed in place with a suffix that varies, hence the pattern. It loses
    // the name "default.json", which frees that name for a new mode.
    const QStringList kept = QDir(modesDir()).entryList({"default.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(QDir(modesDir()).filePath(kept.first()));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), "{ not json");

    // A new "Default" never lands on the unreadable file's content.
    const Mode made = modes().makeMode(QStringLiteral("Default"));
    ASSERT_TRUE(modes().saveMode(made));
    EXPECT_TRUE(QFile::exists(QDir(modesDir()).filePath(kept.first())));
}

TEST_F(ModeManagerFiles, AMeetingModeFileThatCannotBeReadIsNeverReplacedByADefault)
{
    struct Case {
        const char* name;
        bool renameFails;
    };
    for (const Case& c : {Case{"moved aside", false}, Case{"cannot even be moved", true}}) {
        SCOPED_TRACE(c.name);
        recreateModes();
        // The second round must not see files that the first one set aside.
        QDir(modesDir()).removeRecursively();
        QDir().mkpath(modesDir());
        Mode meeting = modes().makeNewMode(ModeType::meeting);
        meeting.key = QStringLiteral("system-meeting");
        meeting.name = QStringLiteral("My meetings");
        meeting.language = QStringLiteral("de");
        writeMode(meeting);
        const QString path = QDir(modesDir()).filePath(QStringLiteral("system-meeting.json"));
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray content = original.readAll();
        original.close();

        // The disk answers with an error for a while (injected: root reads everything).
        files.denyReadsOf = {QStringLiteral("system-meeting.json")};
        files.failRenames = c.renameFails;
        // A new manager is needed here, since the old one may have read the file while it was
        // still readable.
        recreateModes();
        QList<ModeManager::UnreadableModeFile> told;
        // Declared after the list the lambda writes to, so it is destroyed first and ends the
        // connection before the list is gone.
        QObject context;
        QObject::connect(&modes(), &ModeManager::unreadableModeFileKept, &context,
                         [&](const ModeManager::UnreadableModeFile& file) { told.append(file); });
        // Creating the manager can already read the folder, before the signal is connected. Taking
        // the collected list picks up such a report, and the signal adds later ones.
        told = modes().unreadableModeFiles();
        const Mode used = modes().ensureSystemMode(ModeType::meeting);
        // A repeated call meets the same trouble again and must not lead to a second report.
        modes().ensureSystemMode(ModeType::meeting);
        // Reading and renaming work again from here, so the test can open the file and compare its
        // content.
        files.denyReadsOf.clear();
        files.failRenames = false;

        EXPECT_NE(used.language, QStringLiteral("de")) << "a default stands in for this use";
        ASSERT_EQ(told.size(), 1) << "told once, however often the folder is read";
        EXPECT_EQ(told.first().fileName, QStringLiteral("system-meeting.json"));
        // When the rename fails, keptAs is empty and the content must still be at its first path;
        // otherwise it is found under the reported name.
        const QString keptPath = c.renameFails ? path : QDir(modesDir()).filePath(told.first().keptAs);
        EXPECT_EQ(told.first().keptAs.isEmpty(), c.renameFails);
        QFile kept(keptPath);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << keptPath.toStdString();
        EXPECT_EQ(kept.readAll(), content) << "the user's meeting mode is kept as it was";
    }
}

TEST_F(ModeManagerFiles, LegacyCustomModeBecomesVoiceWithoutNotification)
{
    Mode legacy = modeNamed("old", ModeType::custom);
    legacy.languageModelID = QStringLiteral("kl-4");
    writeMode(legacy);
    writeMode(modeNamed("other"));
    modes();
    // Lets notifications caused by creating the manager pass before the counter starts.
    spinFor(20);
    NotificationCounter updated(notifications, QString(notifications::modesUpdated));
    const int uploadsBefore = int(fileSync.uploads.size());
    modes().loadModes();
    const auto migrated = modes().readModeFile(QStringLiteral("old"));
    ASSERT_TRUE(migrated);
    EXPECT_EQ(migrated->type, ModeType::voice);
    EXPECT_TRUE(migrated->languageModelID.isEmpty());
    spinFor(20);
    // The conversion is kept quiet: loading neither announces a change nor uploads the file again.
    EXPECT_EQ(updated.count, 0);
    EXPECT_EQ(fileSync.uploads.size(), uploadsBefore);
}

TEST_F(ModeManagerFiles, LoadingDoesNotRewriteUnchangedFiles)
{
    writeMode(modeNamed("a"));
    writeMode(modeNamed("b"));
    modes().loadModes();
    // The first load may write, for example to repair a mode, so the baseline is taken after it.
    // The second load finds everything in order and must not write.
    const int writesAfterFirst = files.writes;
    recreateModes();
    modes().loadModes();
    EXPECT_EQ(files.writes, writesAfterFirst);
}

TEST_F(ModeManagerFiles, LanguageRepairFollowsTheVoiceModel)
{
    Mode mode = modeNamed("whisper");
    mode.voiceModelID = QStringLiteral("large");
    writeMode(mode);
    Mode autoModel = modeNamed("auto");
    autoModel.voiceModelID = QStringLiteral("kv-4");
    autoModel.language = QStringLiteral("de");
    writeMode(autoModel);
    modes().loadModes();
    EXPECT_EQ(modes().readModeFile("whisper")->voiceModelID, "large");
    const auto kv4 = models->voiceModel(QStringLiteral("kv-4"));
    ASSERT_TRUE(kv4);
    // The expected value depends on the catalogue: if this voice model is listed with "auto", the
    // chosen "de" is replaced by it, and otherwise "de" stays.
    EXPECT_EQ(modes().readModeFile("auto")->language, kv4->language == "auto" ? "auto" : "de");
}

TEST_F(ModeManagerFiles, SaveAdjustsSmallModelAndVoiceModes)
{
    Mode voice = modeNamed("v");
    voice.languageModelID = QStringLiteral("kl-4");
    ASSERT_TRUE(modes().saveMode(voice));
    // A voice mode has no use for a language model, so saving clears the ID.
    EXPECT_TRUE(modes().readModeFile("v")->languageModelID.isEmpty());

    // The small model keeps the English languages the Offline tier pairs it
    // with; any other language becomes English.
    const QList<std::pair<QString, QString>> languages{
        {"de", "en"}, {"en", "en"}, {"en-UK", "en-UK"}, {"auto", "auto"}, {"en-GB", "en"}};
    for (const auto& [chosen, stored] : languages) {
        Mode note = modeNamed("n", ModeType::note);
        note.languageModelID = QStringLiteral("k4-mini");
        note.language = chosen;
        ASSERT_TRUE(modes().saveMode(note));
        const auto saved = modes().readModeFile("n");
        // A note mode is stored as a message mode.
        EXPECT_EQ(saved->type, ModeType::message);
        EXPECT_EQ(saved->language, stored) << chosen.toStdString();
    }
}

TEST_F(ModeManagerFiles, SavedModeIsPublishedAndAnnounced)
{
    NotificationCounter updated(notifications, QString(notifications::modesUpdated));
    Mode mode = modeNamed("fresh");
    mode.shortcut = ModeShortcutConfig{5, 7};
    ASSERT_TRUE(modes().saveMode(mode));
    EXPECT_EQ(keysOf(modes().modes()), QStringList{"fresh"});
    ASSERT_FALSE(shortcuts.applied.isEmpty());
    EXPECT_EQ(shortcuts.applied.last().name, "modeShortcut_fresh");
    // The first number of the shortcut is the key code.
    EXPECT_EQ(shortcuts.applied.last().carbonKeyCode, 5);
    EXPECT_TRUE(waitUntil([&] { return updated.count == 1; }));

    // A meeting mode that is not the system one is saved but not published.
    ASSERT_TRUE(modes().saveMode(modeNamed("old-meeting", ModeType::meeting)));
    EXPECT_EQ(keysOf(modes().modes()), QStringList{"fresh"});
    EXPECT_FALSE(modes().meetingMode());
    // The save is announced even though the published list did not change.
    EXPECT_TRUE(waitUntil([&] { return updated.count == 2; }));
}

TEST_F(ModeManagerFiles, FailedSaveIsReportedAndChangesNothing)
{
    ASSERT_TRUE(modes().saveMode(modeNamed("kept")));
    modes().activateMode("kept", false);
    (void)modes().activeMode();
    // The save and activation above post notifications of their own, which must not be counted
    // below.
    spinFor(20);
    NotificationCounter updated(notifications, QString(notifications::modesUpdated));
    const auto uploads = fileSync.uploads;

    files.failWrites = true;
    Mode changed = modeNamed("kept");
    changed.name = QStringLiteral("Renamed");
    EXPECT_FALSE(modes().saveMode(changed));
    EXPECT_FALSE(modes().saveMode(modeNamed("new")));
    // The old name survives in the list and in the active mode, so memory is changed only after
    // the file has been written.
    EXPECT_EQ(modes().modes().first().name, "kept");
    EXPECT_EQ(modes().activeMode().name, "kept");
    EXPECT_EQ(keysOf(modes().modes()), QStringList{"kept"});
    EXPECT_EQ(fileSync.uploads, uploads);
    spinFor(20);
    EXPECT_EQ(updated.count, 0);
    EXPECT_FALSE(modes().writeModeFile(changed));
}

TEST_F(ModeManagerFiles, QuicklyMadeModesGetDistinctKeys)
{
    const Mode first = modes().makeMode(QStringLiteral("Work"));
    // The first mode has not been saved yet, so a look at the files would call "work" free. The
    // key must be taken as soon as a mode is made.
    const Mode second = modes().makeMode(QStringLiteral("Work"));
    EXPECT_EQ(first.key, "work");
    EXPECT_NE(first.key, second.key);
    EXPECT_TRUE(QRegularExpression("^work-[A-Z]{4}$").match(second.key).hasMatch()) << second.key.toStdString();
    ASSERT_TRUE(modes().saveMode(first));
    ASSERT_TRUE(modes().saveMode(second));
    EXPECT_EQ(modes().readModesFromDisk().size(), 2);

    ASSERT_TRUE(modes().saveMode(modeNamed("default")));
    // Here the key is taken by a saved mode, and the new one gets the same kind of suffix of four
    // capital letters.
    EXPECT_TRUE(QRegularExpression("^default-[A-Z]{4}$").match(modes().uniqueModeKey("Default")).hasMatch());
}

TEST_F(ModeManagerFiles, UnsafeKeysNeverLeaveTheModesFolder)
{
    // Where "../evil" would end up if the key were simply joined to the modes folder.
    const QString outside = QDir(folders.userDataFolder()).filePath("evil.json");
    // Covers steps to parent folders, separators, special characters, a leading dot, a null
    // character and a key longer than file names may usually be.
    for (const QString& key : {QStringLiteral("../evil"), QStringLiteral("../../evil"), QStringLiteral(".."),
                               QStringLiteral("a/b"), QStringLiteral("a\\b:c*?"), QStringLiteral(".hidden"),
                               QString(QChar(0)) + QStringLiteral("x"), QString(300, QLatin1Char('k'))}) {
        const QString path = modes().modeFilePath(key);
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(modesDir()).absoluteFilePath()) << key.toStdString();
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith('.'));
        Mode mode = modeNamed(key);
        ASSERT_TRUE(modes().saveMode(mode)) << key.toStdString();
        // The file name is only a derived form of the key. The key itself is stored unchanged in
        // the file, so reading gives back the same text.
        const auto read = modes().readModeFile(key);
        ASSERT_TRUE(read) << key.toStdString();
        EXPECT_EQ(read->key, key);
    }
    EXPECT_FALSE(QFile::exists(outside));
    // Replacing both special characters with one substitute would give the two keys the same file,
    // and one mode would overwrite the other.
    EXPECT_NE(ModeManager::modeFileName("a/b"), ModeManager::modeFileName("a:b"));
    EXPECT_EQ(ModeManager::modeFileName("work"), "work.json");

    // A key from a link cannot reach a file outside modes/.
    QFile secret(QDir(folders.userDataFolder()).filePath("secret.json"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The content is a valid mode, so a refusal below can come only from how the key is turned
    // into a path.
    secret.write(modeNamed("secret").toJson().isEmpty() ? "" : QJsonDocument(modeNamed("secret").toJson()).toJson());
    secret.close();
    const QString before = modes().activeModeKey();
    modes().selectMode(QStringLiteral("../secret"));
    EXPECT_EQ(modes().activeModeKey(), before);
    EXPECT_FALSE(modes().readModeFile(QStringLiteral("../secret")));
}

TEST_F(ModeManagerFiles, DeletingTheActiveModeSelectsTheFallback)
{
    for (const char* key : {"a", "b", "c"})
        writeMode(modeNamed(QString::fromLatin1(key)));
    modes().selectMode("c");
    modes().selectMode("b");
    // Makes "c" active without recording it as selected, so "b" remains the last selected mode.
    // That is why "b" follows the deletion and not "a", the first in the list.
    modes().activateMode("c", false);
    NotificationCounter state(notifications, QString(notifications::modeStateUpdated));
    modes().deleteMode("c");
    EXPECT_EQ(modes().activeModeKey(), "b");
    EXPECT_EQ(keysOf(modes().modes()), (QStringList{"a", "b"}));
    EXPECT_FALSE(QFile::exists(QDir(modesDir()).filePath("c.json")));
    EXPECT_EQ(fileSync.deletes, QStringList{QDir(modesDir()).filePath("c.json")});
    EXPECT_TRUE(shortcuts.removed.contains("c"));
    EXPECT_TRUE(waitUntil([&] { return state.count == 1; }));
}

TEST_F(ModeManagerFiles, DeletingTheOnlyModeRecreatesDefault)
{
    // Keeps a "pro" mode from being created next to the default one.
    policy.cloudModelsEnabled = false;
    writeMode(modeNamed("only"));
    modes().deleteMode("only");
    EXPECT_EQ(keysOf(modes().modes()), QStringList{"default"});
    EXPECT_EQ(modes().activeModeKey(), "default");
}

TEST_F(ModeManagerFiles, FileSyncReloadsOnlyForModeFiles)
{
    // The manager has to exist before the posts below, or nobody would react to them.
    modes();
    spinFor(20);
    NotificationCounter updated(notifications, QString(notifications::modesUpdated));
    writeMode(modeNamed("synced"));
    notifications.post(QString(notifications::filesyncFileUpdated), QStringLiteral("settings/settings.json"));
    EXPECT_TRUE(modes().modes().isEmpty());
    // A post without a path does not cause a reload either.
    notifications.post(QString(notifications::filesyncFileUpdated));
    EXPECT_TRUE(modes().modes().isEmpty());
    notifications.post(QString(notifications::filesyncFileUpdated), QStringLiteral("modes/synced.json"));
    // The list is already current when post() returns, while the manager's own announcement comes
    // later through the event loop.
    EXPECT_EQ(keysOf(modes().modes()), QStringList{"synced"});
    EXPECT_TRUE(waitUntil([&] { return updated.count == 1; }));
}

TEST_F(ModeManagerFiles, ReloadMovesActiveKeyOffAModeThatBecameHidden)
{
    // With cloud models off, the "pro" mode is left out of the list although its file exists.
    policy.cloudModelsEnabled = false;
    Mode pro = Mode::builtInDefault();
    pro.key = "pro";
    pro.name = "Pro";
    pro.type = ModeType::message;
    writeMode(pro);
    writeMode(modeNamed("mine"));
    defaults.setValue("activeModeKey", "pro");
    defaults.setValue("lastSelectedModeKey", "pro");
    modes();
    EXPECT_EQ(keysOf(modes().modes()), QStringList{"mine"});
    // Both stored keys leave the hidden mode; if one stayed, a later fallback could lead back to
    // it.
    EXPECT_EQ(modes().activeModeKey(), "mine");
    EXPECT_EQ(modes().lastSelectedModeKey(), "mine");
}

TEST_F(ModeManagerFiles, DeniedFolderSetsTheFlagAndCreatesNothing)
{
    files.denyListing = true;
    modes().loadModes();
    EXPECT_TRUE(dataFolderAccessDenied().get());
    EXPECT_TRUE(modeFileNames().isEmpty());
    // The migration is not marked as done, because nothing could be looked at; it can still run
    // once the folder can be listed.
    EXPECT_FALSE(modes().legacyMeetingModesMigrated());
    const QString before = modes().activeModeKey();
    defaults.setValue("activeModeKey", "gone");
    EXPECT_EQ(modes().activeMode().key, "default");
    // A folder that cannot be listed says nothing about which modes exist. The default serves for
    // the moment, and the stored key is kept for when the files are readable again.
    EXPECT_EQ(modes().activeModeKey(), "gone");
    Q_UNUSED(before);
}

TEST_F(ModeManagerFiles, LegacyMeetingModesAreRemovedOnce)
{
    writeMode(modeNamed("a"));
    writeMode(modeNamed("old-meeting", ModeType::meeting));
    writeMode(modeNamed("system-meeting", ModeType::meeting));
    modes().loadModes();
    EXPECT_FALSE(QFile::exists(QDir(modesDir()).filePath("old-meeting.json")));
    EXPECT_TRUE(QFile::exists(QDir(modesDir()).filePath("system-meeting.json")));
    EXPECT_TRUE(modes().legacyMeetingModesMigrated());
    EXPECT_TRUE(modes().adoptedSystemMeetingModeKey().isEmpty());

    // Written after the migration was marked as done, so the same kind of file now survives a
    // load.
    writeMode(modeNamed("later-meeting", ModeType::meeting));
    modes().loadModes();
    EXPECT_TRUE(QFile::exists(QDir(modesDir()).filePath("later-meeting.json")));
}

TEST_F(ModeManagerFiles, UsedMeetingsAdoptTheOlderMeetingMode)
{
    // Meetings already exist, so the older mode counts as used: it is adopted in place of being
    // removed.
    meetingCount = 3;
    writeMode(modeNamed("a"));
    writeMode(modeNamed("old-meeting", ModeType::meeting));
    modes().loadModes();
    EXPECT_EQ(modes().adoptedSystemMeetingModeKey(), "old-meeting");
    EXPECT_TRUE(QFile::exists(QDir(modesDir()).filePath("old-meeting.json")));
    EXPECT_EQ(modes().ensureSystemMode(ModeType::meeting).key, "old-meeting");
}

TEST_F(ModeManagerFiles, RepointingMovesModesOffRemovedModels)
{
    Mode mode = modeNamed("org", ModeType::message);
    mode.voiceModelID = QStringLiteral("org-voice");
    mode.languageModelID = QStringLiteral("org-lm");
    writeMode(mode);
    writeMode(modeNamed("untouched"));
    modes();
    // Reset after the manager was created, so only the writes of repointModes() are counted.
    files.writes = 0;
    modes().repointModes({QStringLiteral("org-voice"), QStringLiteral("org-lm")});
    const auto saved = modes().readModeFile("org");
    // The voice model gets a replacement, while the language model is simply cleared.
    EXPECT_EQ(saved->voiceModelID, "kv-4");
    EXPECT_TRUE(saved->languageModelID.isEmpty());
    // One write for two modes: a mode that uses none of the removed models is not written again.
    EXPECT_EQ(files.writes, 1);
}

TEST_F(ModeManagerFiles, AModeIsReadFromTheFileThatDeclaredItsKey)
{
    // The file name need not match the key; another file may carry the key's name.
    Mode work = modeNamed("work");
    work.name = QStringLiteral("Work");
    // The key "work" lives in a file of another name, while "work.json" declares "decoy". Deriving
    // the file from the key alone would read or overwrite the wrong mode.
    writeModeJSON("a-work-mode.json", work.toJson());
    writeModeJSON("work.json", modeNamed("decoy").toJson());
    EXPECT_EQ(keysOf(modes().readModesFromDisk()), (QStringList{"decoy", "work"}));
    const auto read = modes().readModeFile("work");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->key, "work");
    EXPECT_EQ(read->name, "Work");

    // Saving and deleting go to the same file, never over the other mode's.
    Mode renamed = *read;
    renamed.name = QStringLiteral("Office");
    ASSERT_TRUE(modes().saveMode(renamed));
    EXPECT_EQ(modes().readModeFile("work")->name, "Office");
    EXPECT_EQ(modes().readModeFile("decoy")->key, "decoy");
    modes().deleteMode("work");
    // Deleting "work" removed "a-work-mode.json" and left the file that merely bears the key's
    // name.
    EXPECT_EQ(modeFileNames(), QStringList{"work.json"});
    EXPECT_EQ(modes().readModeFile("decoy")->key, "decoy");
}

TEST_F(ModeManagerFiles, ModeFilesThatAreNotRegularFilesAreNeitherReadNorWaitedFor)
{
    LogCapture log;
    writeMode(modeNamed("good"));
    const QString fifo = QDir(modesDir()).filePath("work.json");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, which nobody
    // does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link leads to a device whose data never ends, so reading it to the end would not finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QDir(modesDir()).filePath("zero.json")));

    EXPECT_EQ(keysOf(modes().readModesFromDisk()), QStringList{"good"});
    // Neither blocks in open() nor reads on without end.
    EXPECT_FALSE(modes().readModeFile("work"));
    EXPECT_FALSE(modes().readModeFile("zero"));
    EXPECT_TRUE(log->contains("not a regular file", LogLevel::error));
    // The irregular files next to it do not keep a regular mode from being read.
    EXPECT_TRUE(modes().readModeFile("good"));
    EXPECT_TRUE(QFileInfo(fifo).exists()); // the damaged record stays for the user to see
}

} // namespace
} // namespace velm::test
