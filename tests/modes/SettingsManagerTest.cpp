/*
 * Follows the settings between memory, settings.json, the sync uploads and the update
 * notification, through loading, saving, importing and reloading. The first settings() call
 * creates the manager and loads the file, so a test that needs certain contents writes them before
 * that call; after destroySettings() the next call loads again, like a relaunch. The fixture's
 * file layer can refuse reads, fail writes or hold them on a semaphore, which makes failures and
 * the order of background writes repeatable. Notifications arrive through the event loop, so tests
 * wait for them, or first let old ones drain with spinFor().
 */
#include "ModesFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>

#include <thread>

namespace velm::test {
namespace {

using SettingsStore = ModesFixture;

QString settingsPath(const QString& folder)
{
    return QDir(folder).filePath("settings.json");
}

/// settings.json as it stands on disk.
QJsonObject storedSettings(const QString& folder)
{
    // Reads with a plain QFile, so the failures and holds set on the fixture's file layer do not
    // touch the check itself.
    QFile file(settingsPath(folder));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. If
    // the file cannot be opened, the failure is recorded and an empty object comes back.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList storedVocabulary(const QString& folder)
{
    return storedSettings(folder).value("vocabulary").toVariant().toStringList();
}

/// Lets `count` held writes go on a little later, from another thread, while
/// the main thread is (or should be) waiting for them.
std::thread releaseLater(QSemaphore& hold, int count)
{
    // Holds the semaphore by reference, so the caller must join the thread before the semaphore
    // goes out of scope.
    return std::thread([&hold, count] {
        // Gives the main thread time to get into its wait, so that the wait is really exercised.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hold.release(count);
    });
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST_F(SettingsStore, MissingFileGetsDefaultsWrittenAndAnnounced)
{
    // Created before the first settings() call, since it is that call which loads, writes the
    // defaults and announces them.
    NotificationCounter updated(notifications, QString(notifications::settingsUpdated));
    const Settings& loaded = settings().activeSettings();
    EXPECT_EQ(loaded.vocabulary, QStringList{"Velmorandine"});
    ASSERT_EQ(loaded.replacements.size(), 1);
    EXPECT_EQ(loaded.replacements.first().original, "velmo randine");
    // 36 characters is the length of a UUID written without braces.
    EXPECT_EQ(loaded.replacements.first().id.size(), 36);
    EXPECT_TRUE(QFile::exists(settingsPath(settingsDir())));
    // The announcement comes later than the load, on the event loop.
    EXPECT_TRUE(waitUntil([&] { return updated.count == 1; }));
    EXPECT_EQ(fileSync.uploads, QStringList{settingsPath(settingsDir())});

    QFile file(settingsPath(settingsDir()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks at the raw text, because a QJsonObject sorts its keys itself and would hide the order
    // in the file.
    const QByteArray text = file.readAll();
    EXPECT_LT(text.indexOf("favoriteModelIDs"), text.indexOf("modeKeys"));
    EXPECT_LT(text.indexOf("replacements"), text.indexOf("vocabulary"));
}

TEST_F(SettingsStore, PartialFilesAndDuplicateWords)
{
    // Words are compared with their case: the second "A" is dropped as a duplicate, while "a"
    // stays.
    writeText(settingsPath(settingsDir()), R"({"vocabulary": ["A", "b", "A", "a"]})");
    EXPECT_EQ(settings().activeSettings().vocabulary, (QStringList{"A", "b", "a"}));
    // A key that the file leaves out reads as empty; the default replacement is for a file that
    // does not exist.
    EXPECT_TRUE(settings().activeSettings().replacements.isEmpty());
    // Loading does not write the shortened list back.
    EXPECT_EQ(files.writes, 0);
}

TEST_F(SettingsStore, UndecodableFileIsKeptAsideNeverOverwritten)
{
    LogCapture log;
    // This is well-formed JSON, but its replacement has no id. One such entry makes the whole file
    // undecodable, so "mine" is not taken over and the defaults come into use.
    const QByteArray original = R"({"vocabulary": ["mine"], "replacements": [{"original": "x", "with": "y"}]})";
    writeText(settingsPath(settingsDir()), original);
    NotificationCounter updated(notifications, QString(notifications::settingsUpdated));
    EXPECT_EQ(settings().activeSettings().vocabulary, QStringList{"Velmorandine"});
    EXPECT_TRUE(log->contains("Error parsing settings metadata: ", LogLevel::error));
    EXPECT_TRUE(log->contains("Unreadable settings file kept as", LogLevel::error));
    EXPECT_TRUE(waitUntil([&] { return updated.count == 1; }));
    const QStringList kept = QDir(settingsDir()).entryList({"settings.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(QDir(settingsDir()).filePath(kept.first()));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), original);
    // A save after the failed load writes settings.json again and has to leave the kept copy as it
    // was.
    settings().addFavoriteModel("kv-4");
    keptFile.seek(0);
    EXPECT_EQ(keptFile.readAll(), original);
    // Said where it went, as a damaged mode file is: found at start, and each one after.
    ASSERT_EQ(settings().unreadableFiles().size(), 1);
    EXPECT_EQ(settings().unreadableFiles()[0].path, settingsPath(settingsDir()));
    EXPECT_EQ(settings().unreadableFiles()[0].keptAs, keptFile.fileName());
    // Connected after the first load, so it hears of the second damaged file alone, while
    // unreadableFiles() lists both.
    QList<UnreadableSettingsFile> told;
    // Declared after the list it protects, so it is destroyed first and takes the connection with
    // it.
    QObject context;
    QObject::connect(&settings(), &SettingsManager::unreadableFileKept, &context,
                     [&](const UnreadableSettingsFile& file) { told.append(file); });
    // Cut off in the middle, so this time the text is not even valid JSON.
    writeText(settingsPath(settingsDir()), "{\"vocabulary\": [");
    settings().loadSettings();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(settings().unreadableFiles().size(), 2);
    EXPECT_TRUE(QFileInfo(told[0].keptAs).isFile());
}

TEST_F(SettingsStore, ASettingsFileThatIsNotARegularFileIsKeptAsideUnread)
{
    // A FIFO used to hang the launch in open(); a link to /dev/zero ate the memory.
    for (const bool fifo : {true, false}) {
        LogCapture log;
        const QString path = settingsPath(settingsDir());
        // Clears the path for the new entry, including any file that the round before left there.
        QFile::remove(path);
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        // A manager of its own for each round, so that each special file meets a first load.
        SettingsManager manager(SettingsManager::Dependencies{notifications, folders, &fileSync, &files});
        EXPECT_EQ(manager.activeSettings().vocabulary, QStringList{"Velmorandine"});
        EXPECT_TRUE(log->contains("Error parsing settings metadata: ", LogLevel::error));
        // QDir lists FIFOs and device files only when the System flag is given.
        EXPECT_EQ(QDir(settingsDir()).entryList({"settings.json.unreadable-*"}, QDir::AllEntries | QDir::System).size(),
                  fifo ? 1 : 2);
    }
}

TEST_F(SettingsStore, PermissionDeniedKeepsMemoryAndSetsTheFlag)
{
    writeText(settingsPath(settingsDir()), R"({"vocabulary": ["mine"]})");
    // The file exists but cannot be read, which must not be taken for a missing file: the defaults
    // would then be written over the user's words.
    files.denyReadsOf = {"settings.json"};
    // Memory stays empty and does not fall back to the default word.
    EXPECT_TRUE(settings().activeSettings().vocabulary.isEmpty());
    EXPECT_TRUE(dataFolderAccessDenied().get());
    EXPECT_EQ(files.writes, 0);
}

TEST_F(SettingsStore, FailedSaveChangesNothing)
{
    settings();
    // Lets the announcement of the first load arrive, so the counter below starts from silence.
    spinFor(20);
    NotificationCounter updated(notifications, QString(notifications::settingsUpdated));
    // A copy, because activeSettings() returns a reference that would show any later change on
    // both sides of the comparison.
    const Settings before = settings().activeSettings();
    const auto uploads = fileSync.uploads;
    files.failWrites = true;
    // Both ways of changing the settings are tried, a full save and a single toggle. A failed
    // write must leave memory, uploads and notifications as they were.
    EXPECT_FALSE(settings().saveSettings({"x"}, {}, {}, {}));
    settings().toggleFavoriteModel("kv-4");
    EXPECT_EQ(settings().activeSettings(), before);
    EXPECT_EQ(fileSync.uploads, uploads);
    // Gives a wrongly posted notification time to arrive before the count is checked.
    spinFor(20);
    EXPECT_EQ(updated.count, 0);
}

TEST_F(SettingsStore, FavouritesReplacementsAndImports)
{
    settings();
    spinFor(20);
    NotificationCounter updated(notifications, QString(notifications::settingsUpdated));
    settings().addFavoriteModel("a");
    const int writes = files.writes;
    // Adding a favourite that is already there does not write the file.
    settings().addFavoriteModel("a");
    EXPECT_EQ(files.writes, writes);
    settings().toggleFavoriteModel("a");
    EXPECT_TRUE(settings().activeSettings().favoriteModelIDs.isEmpty());
    settings().toggleFavoriteModel("a");
    EXPECT_EQ(settings().activeSettings().favoriteModelIDs, QStringList{"a"});

    const QString id = settings().activeSettings().replacements.first().id;
    const int beforeEmpty = files.writes;
    // An empty replacement text is refused without a write, and the stored rule stays.
    settings().upsertReplacement(Replacement{id, "velmo randine", ""});
    EXPECT_EQ(files.writes, beforeEmpty);
    // An edit to blanks would store a rule matching every transcript.
    settings().upsertReplacement(Replacement{id, "   ", "Velmorandine"});
    settings().upsertReplacement(Replacement{id, "velmo randine", " \t\n"});
    EXPECT_EQ(files.writes, beforeEmpty);
    EXPECT_EQ(settings().activeSettings().replacements.first().original, "velmo randine");
    // Editing by id keeps the spaces around the text as typed, unlike Replacement::make() below.
    settings().upsertReplacement(Replacement{id, " velmo ", " Velmo "});
    EXPECT_EQ(settings().activeSettings().replacements.first(), (Replacement{id, " velmo ", " Velmo "}));
    // make() trims the spaces but keeps a line break at the end of the replacement text: " the\n"
    // becomes "the\n".
    settings().upsertReplacement(Replacement::make("  teh ", " the\n"));
    EXPECT_EQ(settings().activeSettings().replacements.last().original, "teh");
    EXPECT_EQ(settings().activeSettings().replacements.last().with, "the\n");

    const int beforeImport = files.writes;
    // Skipped counts known and blank entries alike: "Velmorandine" and the "teh" rule are there
    // already and the third entry is blank, which makes 3. With nothing added there is no write.
    const auto [added, skipped] =
        settings().importVocabulary({"Velmorandine", "  "}, {Replacement::make("teh", "the\n")});
    EXPECT_EQ(added, 0);
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(files.writes, beforeImport);
    // Duplicates inside one import count too: the first "new" is added and the second is skipped.
    EXPECT_EQ(settings().importVocabulary({"new", "new"}, {}), std::make_pair(1, 1));
    EXPECT_TRUE(waitUntil([&] { return updated.count >= 5; }));
}

TEST_F(SettingsStore, BackgroundImportIsCurrentAtOnceAndLaterSavesFollowItsWrite)
{
    settings();
    spinFor(20);
    NotificationCounter updated(notifications, QString(notifications::settingsUpdated));
    const qsizetype uploads = fileSync.uploads.size();
    // Starts with no permits, so a held write stops until release() is called. Each write uses one
    // permit.
    QSemaphore hold;
    files.holdWrites = &hold;
    const VocabularyImportSave save =
        settings().importVocabularyInBackground({"alpha", "Velmorandine"}, {Replacement::make("teh", "the")});
    // The word "alpha" and the "teh" rule are new; "Velmorandine" is already in the list.
    EXPECT_EQ(save.added, 2);
    EXPECT_EQ(save.skipped, 1);
    // The lists are current while the file is still being written.
    EXPECT_EQ(settings().activeSettings().vocabulary, (QStringList{"Velmorandine", "alpha"}));
    EXPECT_FALSE(save.saved.isFinished());
    // The file still has the old list, which shows that the write is being held.
    EXPECT_EQ(storedVocabulary(settingsDir()), QStringList{"Velmorandine"});

    // An edit meanwhile is written after the import, never under it.
    std::thread releaser = releaseLater(hold, 2);
    settings().addFavoriteModel("kv-4");
    releaser.join();
    EXPECT_TRUE(save.saved.isFinished());
    // An empty text means that the write succeeded; a failure gives its reason here.
    EXPECT_EQ(save.saved.result(), QString());
    EXPECT_EQ(storedVocabulary(settingsDir()), (QStringList{"Velmorandine", "alpha"}));
    // The default rule and the imported one. The later save of the favourite must carry both, not
    // an older state of the lists.
    EXPECT_EQ(storedSettings(settingsDir()).value("replacements").toArray().size(), 2);
    EXPECT_EQ(storedSettings(settingsDir()).value("favoriteModelIDs").toArray().size(), 1);
    // One upload for the import and one for the favourite.
    EXPECT_EQ(fileSync.uploads.size(), uploads + 2);
    EXPECT_TRUE(waitUntil([&] { return updated.count == 2; }));

    // Nothing new: no write at all, and the answer is ready at once.
    files.holdWrites = nullptr;
    const int writes = files.writes;
    const VocabularyImportSave nothing = settings().importVocabularyInBackground({"alpha"}, {});
    EXPECT_EQ(nothing.added, 0);
    ASSERT_TRUE(nothing.saved.isFinished());
    EXPECT_EQ(nothing.saved.result(), QString());
    EXPECT_EQ(files.writes, writes);
}

TEST_F(SettingsStore, FailedBackgroundWritePutsBackTheListsAndSaysWhy)
{
    settings();
    spinFor(20);
    NotificationCounter updated(notifications, QString(notifications::settingsUpdated));
    const Settings before = settings().activeSettings();
    const auto uploads = fileSync.uploads;
    files.failWrites = true;
    const VocabularyImportSave save = settings().importVocabularyInBackground({"alpha"}, {});
    // The caller is told of one added word at once, before it is known whether the write works.
    EXPECT_EQ(save.added, 1);
    EXPECT_TRUE(settings().activeSettings().vocabulary.contains("alpha"));
    ASSERT_TRUE(waitUntil([&] { return save.saved.isFinished(); }));
    EXPECT_FALSE(save.saved.result().isEmpty()) << "a failed write must say why";
    // Once the write has failed, the lists return to the state before the import, so memory and
    // file agree again.
    EXPECT_EQ(settings().activeSettings(), before);
    EXPECT_EQ(storedVocabulary(settingsDir()), QStringList{"Velmorandine"});
    EXPECT_EQ(fileSync.uploads, uploads);
    spinFor(20);
    EXPECT_EQ(updated.count, 0);

    // A save that followed the failed write carries the words: nothing is put back under it.
    files.failWrites = false;
    // Fails the import's write alone; the write of the favourite after it goes through.
    files.failNextWrites = 1;
    const VocabularyImportSave failing = settings().importVocabularyInBackground({"beta"}, {});
    // Waits for the failed import first, so the future is finished without another turn of the
    // event loop.
    settings().addFavoriteModel("kv-4");
    ASSERT_TRUE(failing.saved.isFinished());
    EXPECT_FALSE(failing.saved.result().isEmpty());
    // Putting the old list back here would take "beta" from memory although the later save has
    // stored it.
    EXPECT_TRUE(settings().activeSettings().vocabulary.contains("beta"));
    EXPECT_EQ(storedVocabulary(settingsDir()), (QStringList{"Velmorandine", "beta"}));
}

TEST_F(SettingsStore, QuittingDuringABackgroundWriteWaitsForIt)
{
    settings();
    spinFor(20);
    QSemaphore hold;
    files.holdWrites = &hold;
    const VocabularyImportSave save = settings().importVocabularyInBackground({"alpha", "beta"}, {});
    // Must be running before destroySettings(), which blocks until the held write is done.
    std::thread releaser = releaseLater(hold, 1);
    destroySettings();
    releaser.join();
    EXPECT_EQ(storedVocabulary(settingsDir()), (QStringList{"Velmorandine", "alpha", "beta"}));
    // The future outlives the manager and still gives the result.
    ASSERT_TRUE(save.saved.isFinished());
    EXPECT_EQ(save.saved.result(), QString());
}

TEST_F(SettingsStore, PlainValueEdits)
{
    QStringList list;
    // Surrounding white space is trimmed, and "word" counts as a different term from "Word".
    EXPECT_TRUE(SettingsEdits::appendVocabularyTerm("  Word\n", list));
    EXPECT_TRUE(SettingsEdits::appendVocabularyTerm("word", list));
    EXPECT_FALSE(SettingsEdits::appendVocabularyTerm(" \t", list));
    EXPECT_EQ(list, (QStringList{"Word", "word"}));
    QStringList twice{"a", "b", "a"};
    // Renames the first match and leaves the second "a" in place.
    EXPECT_TRUE(SettingsEdits::replaceVocabularyTerm("a", "c", twice));
    EXPECT_EQ(twice, (QStringList{"c", "b", "a"}));
    // Refused because "c" is already in the list.
    EXPECT_FALSE(SettingsEdits::replaceVocabularyTerm("b", "c", twice));

    Settings value;
    EXPECT_TRUE(value.addReplacement(Replacement::make(" a ", " b ")));
    // A rule is a duplicate when both texts are equal after trimming, so " a " to " b " equals "a"
    // to "b". The case counts, which makes "B" below a new rule.
    EXPECT_FALSE(value.addReplacement(Replacement::make("a", "b")));
    EXPECT_TRUE(value.addReplacement(Replacement::make("a", "B")));

    // Words and rules are sorted together, so the rule for "apple" comes between the two words. A
    // word's row id is the word with a prefix, and a rule's row id is its own id.
    const auto rows = SettingsTextItem::items({"Apple", "banana"}, {Replacement{"1", "apple", "x"}});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].id(), "vocab-Apple");
    EXPECT_EQ(rows[1].id(), "1");
}

TEST_F(SettingsStore, FileSyncReloadsOnlyTheSettingsFile)
{
    settings();
    spinFor(20);
    writeText(settingsPath(settingsDir()), R"({"vocabulary": ["synced"]})");
    notifications.post(QString(notifications::filesyncFileUpdated), QStringLiteral("modes/a.json"));
    // A payload that is not text must be ignored as well.
    notifications.post(QString(notifications::filesyncFileUpdated), 42);
    EXPECT_EQ(settings().activeSettings().vocabulary, QStringList{"Velmorandine"});
    NotificationCounter updated(notifications, QString(notifications::settingsUpdated));
    notifications.post(QString(notifications::filesyncFileUpdated), QStringLiteral("settings/settings.json"));
    // The reload is done by the time post() returns; the announcement of it follows later.
    EXPECT_EQ(settings().activeSettings().vocabulary, QStringList{"synced"});
    EXPECT_TRUE(waitUntil([&] { return updated.count == 1; }));
}

TEST_F(SettingsStore, NeverWritesAFileItWouldRefuseToReadAndARelaunchKeepsEverySetting)
{
    // Fills all four lists, so the relaunch at the end checks each of them.
    const Settings before{{"Zeta"}, {Replacement{"R1", "teh", "the"}}, {"dictation", "email"}, {"kv-4"}};
    ASSERT_TRUE(settings().saveSettings(before));
    // 600,000 short words: about 9 MB of settings.json, over what a launch reads.
    QStringList words;
    // Padding to six digits gives "w000000" to "w599999", all different, so none is dropped as a
    // duplicate.
    for (int i = 0; i < 600000; ++i)
        words.append(QStringLiteral("w%1").arg(i, 6, 10, QLatin1Char('0')));
    Settings huge = before;
    huge.vocabulary += words;
    // Makes sure the list is really over the limit, since the refusals below would otherwise prove
    // nothing.
    ASSERT_GT(huge.storedSize(), FileSizeLimit::jsonStore);
    QStringList reasons;
    QObject::connect(&settings(), &SettingsManager::saveFailed, [&](const QString& reason) { reasons.append(reason); });

    // Refused before it replaces anything, with one reason that names the limit.
    EXPECT_FALSE(settings().saveSettings(huge));
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons.first().contains("8.0 MB")) << reasons.first().toStdString();
    EXPECT_EQ(settings().activeSettings(), before);

    // The background import keeps the same limit, but gives the reason through its future.
    const VocabularyImportSave save = settings().importVocabularyInBackground(words, {});
    ASSERT_TRUE(waitUntil([&] { return save.saved.isFinished(); }, 60000));
    EXPECT_TRUE(save.saved.result().contains("8.0 MB")) << save.saved.result().toStdString();
    EXPECT_EQ(settings().activeSettings(), before);

    // A relaunch reads every setting back; nothing was set aside.
    destroySettings();
    EXPECT_EQ(settings().activeSettings(), before);
    EXPECT_TRUE(QDir(settingsDir()).entryList({"*.unreadable*"}).isEmpty());
}

TEST(SettingsRecord, EntriesStoredBeforeCleaningAreCleanedWhenRead)
{
    // A settings file written by an older build: control, bidi and
    // zero-width characters would otherwise reach the transcription prompt.
    const QJsonObject stored{
        {"vocabulary", QJsonArray{QString::fromUtf8("A\0cme", 5), "\x1b[31mRed", QString::fromUtf8("abc\u202Edef"),
                                  QString::fromUtf8("zero\u200Bwidth"), "Acme", "\x01\x02"}},
        {"replacements", QJsonArray{QJsonObject{{"id", "R1"},
                                                {"original", QString::fromUtf8("te\u200Bh")},
                                                {"with", "the\x07\r\nend"}}}}};
    // Cleaning comes before the search for duplicates: the first entry turns into "Acme" and makes
    // the fifth one a duplicate, and the last is empty once cleaned. Six entries become four. The
    // escape character goes, but the printable "[31m" after it stays.
    const Settings read = Settings::fromJson(stored);
    EXPECT_EQ(read.vocabulary, (QStringList{"Acme", "[31mRed", "abcdef", "zerowidth"}));
    ASSERT_EQ(read.replacements.size(), 1);
    EXPECT_EQ(read.replacements.first(), (Replacement{"R1", "teh", "the\nend"}));
}

TEST_F(SettingsStore, EntriesAreCleanedAndCappedByEveryEdit)
{
    struct Case {
        const char* name;
        QString typed;
        std::optional<QString> stored; ///< none: refused
    };
    // Texts with a NUL are built with an explicit length, since the literal would otherwise end at
    // the NUL. In a word a line break or tab becomes a space, and 200 characters is the longest
    // that is accepted.
    const QList<Case> words{
        {"NUL", QString::fromUtf8("A\0cme", 5), "Acme"},
        {"ESC sequence", "\x1b[31mRed", "[31mRed"},
        {"right-to-left override", QString::fromUtf8("abc\u202Edef"), "abcdef"},
        {"zero-width space", QString::fromUtf8("zero\u200Bwidth"), "zerowidth"},
        {"isolates and marks", QString::fromUtf8("\u2066iso\u2069\u200F"), "iso"},
        {"line break and tab", "two\nlines\there", "two lines here"},
        {"zero-width joiner kept", QString::fromUtf8("\U0001F468\u200D\U0001F469"),
         QString::fromUtf8("\U0001F468\u200D\U0001F469")},
        {"controls only", "\x01\x02", std::nullopt},
        {"at the limit", QString(200, u'w'), QString(200, u'w')},
        {"over the limit", QString(201, u'w'), std::nullopt},
    };
    for (const Case& c : words) {
        SCOPED_TRACE(c.name);
        QStringList list;
        EXPECT_EQ(SettingsEdits::appendVocabularyTerm(c.typed, list), c.stored.has_value());
        EXPECT_EQ(list, c.stored ? QStringList{*c.stored} : QStringList{});
        // The same text goes through the other two ways in: a refused rename leaves "old"
        // untouched, and a refused import adds nothing.
        QStringList renamed{"old"};
        EXPECT_EQ(SettingsEdits::replaceVocabularyTerm("old", c.typed, renamed), c.stored.has_value());
        EXPECT_EQ(renamed, QStringList{c.stored.value_or("old")});
        const auto merged = SettingsEdits::mergeVocabularyImport({c.typed}, {}, Settings{});
        EXPECT_EQ(merged.settings.vocabulary, c.stored ? QStringList{*c.stored} : QStringList{});
    }

    Settings value;
    // In a replacement text line breaks are kept but unified: both "\r\n" and a lone "\r" become
    // "\n".
    EXPECT_TRUE(value.addReplacement(Replacement::make("sig\x07", "Best\r\nMe\x1b\rYou")));
    EXPECT_EQ(value.replacements.last().original, "sig");
    EXPECT_EQ(value.replacements.last().with, "Best\nMe\nYou");
    // The limits differ: 200 characters for the text to find, 1000 for the text put in its place.
    EXPECT_FALSE(value.addReplacement(Replacement::make(QString(201, u'o'), "x")));
    EXPECT_FALSE(value.addReplacement(Replacement::make("o", QString(1001, u'x'))));
    EXPECT_TRUE(value.addReplacement(Replacement::make("o", QString(1000, u'x'))));

    // Editing a stored rule: cleaned, and refused over the limits.
    settings();
    const QString id = settings().activeSettings().replacements.first().id;
    // The length 13 counts the NUL: 5 characters, the NUL and 7 more.
    settings().upsertReplacement(
        Replacement{id, QString::fromUtf8("velmo\u200B randine"), QString::fromUtf8("Velmo\0randine", 13)});
    EXPECT_EQ(settings().activeSettings().replacements.first(), (Replacement{id, "velmo randine", "Velmorandine"}));
    // Too long, so the edit is refused as a whole and the stored text stays.
    settings().upsertReplacement(Replacement{id, "velmo randine", QString(1001, u'x')});
    EXPECT_EQ(settings().activeSettings().replacements.first().with, "Velmorandine");
}

} // namespace
} // namespace velm::test
