/*
 * Checks how meeting templates are loaded from a folder of JSON files, changed, and written back,
 * each test working in its own temporary folder. A manager publishes the built-in "default" first
 * and the templates from the folder after it; tests often open a second manager on the same folder
 * to tell what reached the disk from what was in memory. The fixture further down adds stored
 * settings, which remember between launches which starters were seeded and whether old modes were
 * imported. The last test moves the folder under an open manager.
 */
#include "meeting/notes/MeetingTemplateManager.h"

#include "modes/Mode.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/PrettyJson.h"
#include "util/UserDefaults.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::LogCapture;
using velm::test::TempDir;

namespace {

// Keeps the order of the list, so comparing keys checks the sorting as well as the contents.
QStringList keysOf(const QList<MeetingTemplate>& templates)
{
    QStringList keys;
    for (const MeetingTemplate& entry : templates)
        keys << entry.key;
    return keys;
}

QByteArray templateJson(const QString& key, const QString& name, const QString& prompt = QStringLiteral("P"))
{
    // The fields are key, name, icon, description, prompt, version, starred and prompt override,
    // here with empty icon and description and the star set. The other tests fill templates in the
    // same order.
    return QJsonDocument(MeetingTemplate{key, name, "", "", prompt, 1, true, false}.toJson()).toJson();
}

/// A remover whose removals fail, as on a folder the user cannot write.
class FailingRemover final : public MeetingTemplateFileRemover {
public:
    // Returns nothing and throws nothing, so the manager can notice the failure only by the file
    // still being there.
    void remove(const QString&) override { ++attempts; }
    int attempts = 0;
};

Mode mode(const QString& name, ModeType type, const QString& prompt, bool systemAudio = false, bool diarize = false)
{
    Mode result;
    result.name = name;
    result.type = type;
    result.prompt = prompt;
    result.useSystemAudio = systemAudio;
    result.diarize = diarize;
    return result;
}

// Anchored at both ends: a suffix of three or five letters, or one in lower case, does not match.
const QRegularExpression kFourCapitals(QStringLiteral("^[A-Z]{4}$"));

bool endsWithFourCapitals(const QString& key, const QString& prefix)
{
    // Checks the prefix before cutting it off, so "weekly-sync-ABCD" with the prefix
    // "weekly-sync-" leaves "ABCD" to match.
    return key.startsWith(prefix) && kFourCapitals.match(key.mid(prefix.size())).hasMatch();
}

} // namespace

TEST(MeetingTemplateManagerTest, EmptyOrMissingFolderPublishesTheSummaryOnly)
{
    TempDir dir;
    // An existing empty folder and one that was not created must look the same to the user.
    for (const QString& folder : {dir.path(), dir.filePath("missing")}) {
        MeetingTemplateManager store(folder);
        EXPECT_EQ(keysOf(store.templates()), QStringList{"default"});
        EXPECT_EQ(store.defaultTemplate(), MeetingTemplate::builtIns().front());
        EXPECT_TRUE(store.customTemplates().isEmpty());
    }
}

TEST(MeetingTemplateManagerTest, LoadsInNameOrderAndSkipsWhatIsNotATemplate)
{
    TempDir dir;
    LogCapture log;
    dir.write("b.json", templateJson("b", "alpha"));
    dir.write("a.json", templateJson("a", "Alpha"));
    dir.write("c.json", templateJson("c", "Zulu"));
    dir.write("dup.json", templateJson("c", "Beta"));
    dir.write("notes.txt", templateJson("txt", "Txt"));
    dir.write(".hidden.json", templateJson("hidden", "Hidden"));
    dir.write("Notes.JSON", templateJson("upper", "Upper"));
    dir.write("broken.json", "{not json");
    dir.write("array.json", "[1, 2]");
    // The version is a string where a number belongs, which rejects the whole file instead of
    // falling back to a default.
    dir.write("wrongtype.json", R"({"key":"w","name":"W","version":"2"})");
    // Two mebibytes of spaces in front of a valid template. Leading spaces are legal in JSON, so
    // it is the size alone that keeps this file out.
    dir.write("huge.json", QByteArray(2 << 20, ' ') + templateJson("huge", "Huge"));
    // The file name is harmless, but the key inside it would lead out of the folder if it were
    // used as a path.
    dir.write("escape.json", templateJson("../outside", "Escape"));
    QDir(dir.path()).mkdir("folder.json");

    MeetingTemplateManager store(dir.path());
    // "alpha" and "Alpha" are equal case-insensitively: file-name order keeps
    // a.json first. The second file with key "c" sorts first by name and wins.
    EXPECT_EQ(keysOf(store.templates()), (QStringList{"default", "a", "b", "c", "../outside"}));
    EXPECT_EQ(store.templateForKey("c")->name, "Beta");
    EXPECT_EQ(log->count("Error parsing meeting template "), 5);
    // A file that cannot be read as a template is skipped and left where it is, so the user can
    // still repair it.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("broken.json")));

    // A key that is no safe file name is shown but never leads outside.
    MeetingTemplate escape = *store.templateForKey("../outside");
    store.toggleStar(escape.key);
    store.deleteTemplate(escape.key);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("../outside.json")));
    // The deletion is refused, so the template stays listed.
    EXPECT_TRUE(store.templateForKey("../outside"));
}

TEST(MeetingTemplateManagerTest, BuiltInOverrideKeepsTheBuiltInDefinition)
{
    TempDir dir;
    dir.write("default.json",
              R"({"key":"default","name":"Recap","iconName":"star","prompt":"Mine","version":9,"isStarred":false})");
    MeetingTemplateManager store(dir.path());
    const MeetingTemplate summary = store.defaultTemplate();
    // Name, icon and prompt come from the file. The description comes from the built-in, and so do
    // version and star: the file's version 9 and isStarred false are ignored.
    EXPECT_EQ(summary, (MeetingTemplate{"default", "Recap", "star", MeetingTemplate::builtIns().front().description,
                                        "Mine", 1, true, true}));

    // Without a prompt in the file the built-in prompt applies and no override is flagged, though
    // the name and icon still come from the file.
    dir.write("default.json", R"({"key":"default","name":"Recap","iconName":"star"})");
    MeetingTemplateManager withoutPrompt(dir.path());
    EXPECT_EQ(withoutPrompt.defaultTemplate().prompt, MeetingTemplate::summaryPrompt());
    EXPECT_FALSE(withoutPrompt.defaultTemplate().hasPromptOverride);

    // Resetting removes the override file as well, otherwise it would apply again at the next
    // launch.
    withoutPrompt.resetBuiltIn("default");
    EXPECT_EQ(withoutPrompt.defaultTemplate(), MeetingTemplate::builtIns().front());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("default.json")));
}

TEST(MeetingTemplateManagerTest, SavesAppendsReplacesAndStars)
{
    TempDir dir;
    MeetingTemplateManager store(dir.path());
    int changes = 0;
    QObject::connect(&store, &MeetingTemplateManager::templatesChanged, [&changes] { ++changes; });

    store.save({"zeta", "Zeta", "", "", "Z", 1, true, false});
    store.save({"alpha", "Alpha", "", "", "A", 1, true, false});
    // A new template goes to the end whatever its name, so Zeta stays before Alpha until the
    // folder is loaded again.
    EXPECT_EQ(keysOf(store.templates()), (QStringList{"default", "zeta", "alpha"}));
    store.save({"zeta", "Zeta 2", "", "", "Z", 1, true, false});
    // Saving under a known key replaces the entry in place. It still announces a change, which
    // makes three for the three saves.
    EXPECT_EQ(keysOf(store.templates()), (QStringList{"default", "zeta", "alpha"}));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(store.templateOrDefault(QStringLiteral("alpha")).key, "alpha");
    EXPECT_EQ(store.templateOrDefault(QStringLiteral("gone")).key, "default");
    EXPECT_EQ(store.templateOrDefault(std::nullopt).key, "default");

    store.toggleStar("alpha");
    EXPECT_FALSE(store.templateForKey("alpha")->isStarred);
    store.save({"blank", "Blank", "", "", " \n\t", 1, true, false});
    // Alpha has just lost its star, and Blank is starred but its prompt is only white space, so it
    // is left out. The built-in is not listed here either.
    EXPECT_EQ(keysOf(store.starredTemplates()), QStringList{"zeta"});

    MeetingTemplateManager reloaded(dir.path());
    // Loading sorts by name, so the saved order is not kept: Alpha, Blank, Zeta 2, with the
    // built-in still in front.
    EXPECT_EQ(keysOf(reloaded.templates()), (QStringList{"default", "alpha", "blank", "zeta"}));
    EXPECT_EQ(reloaded.templateForKey("zeta")->name, "Zeta 2");
    EXPECT_FALSE(reloaded.templateForKey("alpha")->isStarred);
    // The star change was written at once, and the file holds exactly the pretty-printed template.
    EXPECT_EQ(dir.read("alpha.json"),
              prettyJSONData(MeetingTemplate{"alpha", "Alpha", "", "", "A", 1, false, false}.toJson()));
}

TEST(MeetingTemplateManagerTest, UnsafeKeysAndFailedWritesChangeNothing)
{
    TempDir dir;
    LogCapture log;
    MeetingTemplateManager store(dir.path());
    // Empty, the two dot names, both kinds of slash, a control character and the invisible
    // left-to-right mark: seven keys, matching the seven refusals counted below.
    for (const QString& key : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("a\\b"), QStringLiteral("a\tb"), QStringLiteral("a\u200Eb")}) {
        store.save({key, "Name", "", "", "P", 1, true, false});
        EXPECT_FALSE(MeetingTemplateManager::isSafeKey(key)) << key.toStdString();
    }
    EXPECT_EQ(log->count("Refusing to save a meeting template with an unsafe key"), 7);
    // Lists folders too, so a key such as "a/b" that created a subfolder would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    EXPECT_EQ(keysOf(store.templates()), QStringList{"default"});

    // A folder path that is a file: the write fails even for root.
    dir.write("plain-file", "x");
    MeetingTemplateManager broken(dir.filePath("plain-file"));
    broken.save({"k", "K", "", "", "P", 1, true, false});
    EXPECT_EQ(log->count("Could not save meeting template k: "), 1);
    // A template that could not be written is not published, so the list does not promise
    // something that is gone after a restart.
    EXPECT_EQ(keysOf(broken.templates()), QStringList{"default"});
}

TEST(MeetingTemplateManagerTest, UniqueKeysAreFreeSafeSlugs)
{
    TempDir dir;
    MeetingTemplateManager store(dir.path());
    EXPECT_EQ(store.uniqueKey("Weekly Sync"), "weekly-sync");
    // Each character that is no letter or digit turns into one hyphen and runs are not merged: the
    // " / " gives three. Letters with accents are kept, as the next line shows.
    EXPECT_EQ(store.uniqueKey("1:1 / Check-in"), "1-1---check-in");
    EXPECT_EQ(store.uniqueKey("Réunion d'équipe"), "réunion-d-équipe");
    // Nothing usable is left of "!!!", so the key is made from "template-" and four random
    // capitals. "Default" ends up the same way because its slug is the built-in's key.
    EXPECT_TRUE(endsWithFourCapitals(store.uniqueKey("!!!"), "template-"));
    EXPECT_TRUE(endsWithFourCapitals(store.uniqueKey("Default"), "template-"));
    EXPECT_TRUE(endsWithFourCapitals(store.uniqueKey("../.."), "template-"));
    // The leading dots and slash become hyphens, which are trimmed from the start.
    EXPECT_EQ(store.uniqueKey("../etc/passwd"), "etc-passwd");
    const QString longKey = store.uniqueKey(QString(300, u'x'));
    EXPECT_LE(longKey.size(), 80);
    EXPECT_TRUE(MeetingTemplateManager::isSafeKey(longKey));

    store.save({"weekly-sync", "Weekly Sync", "", "", "P", 1, true, false});
    const QString second = store.uniqueKey("Weekly Sync");
    // The plain slug is taken, so a suffix is added to it.
    EXPECT_TRUE(endsWithFourCapitals(second, "weekly-sync-"));
    // Every one of many draws is free, so no save can replace another.
    QSet<QString> keys{"weekly-sync"};
    for (int i = 0; i < 40; ++i) {
        // An empty key asks the manager to choose one. Adding stores the template, so each further
        // draw has one more key to avoid.
        const MeetingTemplate added = store.addTemplate({"", "Weekly Sync", "", "", "P", 1, false, false});
        EXPECT_FALSE(keys.contains(added.key));
        keys.insert(added.key);
    }
    // The 40 added here and the one saved before them.
    EXPECT_EQ(store.customTemplates().size(), 41);
}

TEST(MeetingTemplateManagerTest, AddingKeepsAFreeSafeKeyOnly)
{
    TempDir dir;
    MeetingTemplateManager store(dir.path());
    store.save({"retro", "Retro", "", "", "P", 1, true, false});
    struct Case {
        QString key;
        // True when the key is both free and safe. The others are taken, belong to the built-in,
        // or contain a path separator.
        bool keeps;
    };
    const Case cases[] = {{"fresh", true}, {"retro", false}, {"default", false}, {"../x", false}, {"a/b", false}};
    for (const Case& entry : cases) {
        // Passes an unset star, and for "default" also a prompt override, to show what adding
        // changes besides the key.
        const MeetingTemplate added =
            store.addTemplate({entry.key, "Team " + entry.key, "i", "d", "p", 2, false, entry.key == "default"});
        // Compares two booleans, so it fails both when a good key is replaced and when a bad one
        // is kept.
        EXPECT_EQ(added.key == entry.key, entry.keeps) << entry.key.toStdString();
        EXPECT_TRUE(added.isStarred);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(added.key + ".json")));
        // What addTemplate() returns, with its final key and star, must be the stored template and
        // not the one passed in.
        EXPECT_EQ(store.templateForKey(added.key), added);
    }
}

TEST(MeetingTemplateManagerTest, DeleteAndResetKeepWhatStaysOnDisk)
{
    TempDir dir;
    dir.write("team.json", templateJson("team", "Team"));
    // The file name does not match the key, so deletion has to go by the file the template was
    // loaded from.
    dir.write("other-name.json", templateJson("renamed", "Renamed"));
    dir.write("default.json", R"({"key":"default","name":"Recap","iconName":"star"})");

    // Declared outside the block because the manager gets a bare pointer to it.
    FailingRemover failing;
    LogCapture log;
    {
        MeetingTemplateManager store(dir.path(), &failing);
        store.deleteTemplate("team");
        store.resetBuiltIn("default");
        EXPECT_EQ(failing.attempts, 2);
        // Since the files are still there, both templates stay published; hiding them would only
        // last until the next load.
        EXPECT_TRUE(store.templateForKey("team"));
        EXPECT_EQ(store.defaultTemplate().name, "Recap");
        EXPECT_EQ(log->count("still on disk"), 2);
    }

    MeetingTemplateManager store(dir.path());
    // Each call gets the wrong kind of template: deleting is for custom ones and resetting for the
    // built-in. Neither may change the list.
    store.deleteTemplate("default");
    store.resetBuiltIn("team");
    EXPECT_EQ(keysOf(store.templates()), (QStringList{"default", "renamed", "team"}));
    store.deleteTemplate("team");
    store.deleteTemplate("renamed");
    store.resetBuiltIn("default");
    EXPECT_EQ(keysOf(store.templates()), QStringList{"default"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    // A new manager finds nothing to bring back, which shows that the files are gone and not just
    // the entries in memory.
    EXPECT_EQ(keysOf(MeetingTemplateManager(dir.path()).templates()), QStringList{"default"});
}

// Opens managers with the launch-time housekeeping on. The settings file has a folder of its own,
// apart from the templates, and both folders last through a test, so opening twice plays two
// launches.
class MeetingTemplateHousekeepingTest : public ::testing::Test {
protected:
    std::unique_ptr<UserDefaults> openDefaults()
    {
        return std::make_unique<UserDefaults>(
            std::make_unique<SettingsFileDefaultsBackend>(settings.filePath("velmorandine.conf")));
    }
    std::unique_ptr<MeetingTemplateManager> open(UserDefaults& defaults, QList<Mode> modes = {})
    {
        // The folder is passed as a function holding its own copy of the path. The modes are
        // copied into their function too, so a temporary list may be given.
        return std::make_unique<MeetingTemplateManager>(
            [folder = dir.filePath("meeting-templates")] { return folder; },
            MeetingTemplateManager::Housekeeping{defaults, [modes] { return modes; }});
    }
    QString templatePath(const QString& key) const { return dir.filePath("meeting-templates/" + key + ".json"); }

    TempDir dir;
    TempDir settings;
};

TEST_F(MeetingTemplateHousekeepingTest, FreshInstallationSeedsBothStartersOnce)
{
    auto defaults = openDefaults();
    {
        auto store = open(*defaults);
        EXPECT_EQ(keysOf(store->templates()),
                  (QStringList{"default", "starter.action-items", "starter.email-follow-up"}));
        EXPECT_EQ(keysOf(store->starredTemplates()), (QStringList{"starter.action-items", "starter.email-follow-up"}));
        // The user removes a starter after it was seeded; the second opening must respect that.
        store->deleteTemplate("starter.action-items");
    }
    // Brings the values to the settings file, from which the next UserDefaults object reads them.
    defaults->sync();
    auto reopened = openDefaults();
    EXPECT_EQ(reopened->stringListValue("meetingTemplateSeededStarterKeys"),
              (QStringList{"starter.action-items", "starter.email-follow-up"}));
    EXPECT_TRUE(reopened->boolValue("meetingTemplateStartersSeeded"));
    auto store = open(*reopened);
    // Seeding goes by the recorded keys, not by which files exist, so the deleted starter does not
    // return.
    EXPECT_EQ(keysOf(store->templates()), (QStringList{"default", "starter.email-follow-up"}));
}

TEST_F(MeetingTemplateHousekeepingTest, EarlierSchemeGetsOnlyTheNewStarter)
{
    auto defaults = openDefaults();
    // The flag without a list of keys is what the earlier scheme left behind.
    defaults->setValue("meetingTemplateStartersSeeded", true);
    auto store = open(*defaults);
    EXPECT_EQ(keysOf(store->customTemplates()), QStringList{"starter.email-follow-up"});
    // All four keys are recorded though just one starter is added: the other three count as
    // already offered, so the user does not get them again.
    EXPECT_EQ(
        defaults->stringListValue("meetingTemplateSeededStarterKeys"),
        (QStringList{"starter.action-items", "starter.brainstorm", "starter.email-follow-up", "starter.one-on-one"}));
}

TEST_F(MeetingTemplateHousekeepingTest, PresentStarterIsRecordedAndUpgradedOnlyWhenUntouched)
{
    MeetingTemplate earlier = MeetingTemplate::starters().at(1);
    earlier.name = "My actions";
    earlier.iconName = "bolt";
    earlier.version = 4;
    earlier.isStarred = false;
    // Trailing white space does not count as an edit, so this prompt must still be upgraded.
    earlier.prompt = MeetingTemplate::earlierActionItemsPrompt() + "\n\n  ";
    QDir().mkpath(dir.filePath("meeting-templates"));
    writePrettyJSON(QJsonValue(earlier.toJson()), templatePath(earlier.key));

    auto defaults = openDefaults();
    auto store = open(*defaults);
    MeetingTemplate expected = earlier;
    // Only the prompt is replaced; the user's name, icon, version and missing star survive.
    expected.prompt = MeetingTemplate::actionItemsPrompt();
    EXPECT_EQ(store->templateForKey(earlier.key), expected);
    EXPECT_EQ(defaults->stringListValue("meetingTemplateSeededStarterKeys"),
              (QStringList{"starter.action-items", "starter.email-follow-up"}));

    MeetingTemplate edited = earlier;
    // A single changed word makes the prompt the user's own, and it must be left alone.
    edited.prompt = MeetingTemplate::earlierActionItemsPrompt().replace("recap", "summary");
    writePrettyJSON(QJsonValue(edited.toJson()), templatePath(edited.key));
    EXPECT_EQ(open(*defaults)->templateForKey(edited.key)->prompt, edited.prompt);
}

TEST_F(MeetingTemplateHousekeepingTest, ImportsEarlierMeetingModesOnce)
{
    const QList<Mode> modes{
        mode("Team Meeting Notes", ModeType::custom, "Notes prompt"),
        mode("Meeting", ModeType::meeting, "Built-in meeting"),
        mode("Calls", ModeType::custom, "Calls prompt", true, true),
        mode("Half", ModeType::custom, "Half prompt", true, false),
        mode("Blank meeting", ModeType::custom, " \n "),
        mode("Standup Meeting", ModeType::custom, "First"),
        mode("Standup Meeting", ModeType::custom, "Second"),
        mode("Default", ModeType::custom, "Default prompt", true, true),
    };
    // Taken are custom modes with "meeting" in the name or with both system audio and diarization
    // on. That leaves out the mode of type meeting, Half with one of the two switches, and the one
    // with a blank prompt: 8 minus 3 is 5.
    EXPECT_EQ(MeetingTemplateManager::legacyMeetingModes(modes).size(), 5);

    auto defaults = openDefaults();
    // With these two values set no starter is added, so the custom templates below are the
    // imported ones alone.
    defaults->setValue("meetingTemplateStartersSeeded", true);
    defaults->setValue("meetingTemplateSeededStarterKeys", QStringList{"starter.email-follow-up"});
    auto store = open(*defaults, modes);
    const QStringList keys = keysOf(store->customTemplates());
    ASSERT_EQ(keys.size(), 5);
    EXPECT_EQ(keys.at(0), "team-meeting-notes");
    EXPECT_EQ(keys.at(1), "calls");
    EXPECT_EQ(keys.at(2), "standup-meeting");
    // The second mode of the same name gets a suffix and does not replace the first. The one
    // called "Default" gets a "template-" key, as its slug belongs to the built-in.
    EXPECT_TRUE(endsWithFourCapitals(keys.at(3), "standup-meeting-"));
    EXPECT_TRUE(endsWithFourCapitals(keys.at(4), "template-"));
    EXPECT_EQ(store->templateForKey("calls"),
              (MeetingTemplate{"calls", "Calls", "", "", "Calls prompt", 1, true, false}));
    EXPECT_TRUE(defaults->boolValue("meetingTemplateModesImported"));

    // This mode would qualify by its name, but the import has been recorded as done and does not
    // run again.
    auto again = open(*defaults, {mode("New meeting", ModeType::custom, "Later")});
    EXPECT_FALSE(again->templateForKey("new-meeting"));
}

TEST(MeetingTemplateManagerTest, FollowsAMovedUserDataFolder)
{
    TempDir temp;
    const QString oldParent = temp.filePath("old");
    const QString newParent = temp.filePath("new");
    QDir().mkpath(newParent);
    // Stored under a name other than its key, so the manager has to remember the file it came
    // from, and that memory must survive the move.
    temp.write("old/velmorandine/meeting-templates/other-name.json", templateJson("renamed", "Renamed"));
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Set before AppFolders is built, so the old parent is its starting point.
    defaults.setValue(QString::fromLatin1(AppFolders::kAppFolderDirectoryKey), oldParent);
    AppFolders folders{defaults, SystemFolders{temp.path(), temp.filePath("Documents"), temp.filePath("data")}};
    // As the application builds it.
    MeetingTemplateManager store(
        [&folders] { return folders.appSubfolder(QString::fromLatin1(MeetingTemplateManager::kFolderName)); },
        MeetingTemplateManager::Housekeeping{defaults, {}});
    ASSERT_TRUE(store.templateForKey("renamed"));

    ASSERT_EQ(folders.moveAppFolder(newParent), AppFolders::MoveResult::moved);
    const QString moved = newParent + "/velmorandine/meeting-templates";
    // The same manager reports the new place without being reopened, because it asks the function
    // for the folder.
    EXPECT_EQ(store.folder(), moved);
    store.save(MeetingTemplate{"after", "After the move", "", "", "P", 1, true, false});
    EXPECT_TRUE(QFileInfo::exists(moved + "/after.json"));
    // The file loaded under another name is removed where it is now, so it
    // does not come back at the next launch.
    store.deleteTemplate("renamed");
    EXPECT_FALSE(store.templateForKey("renamed"));
    EXPECT_FALSE(QFileInfo::exists(moved + "/other-name.json"));
    // Neither the save nor the deletion may bring the old folder back by using a remembered path.
    EXPECT_FALSE(QFileInfo::exists(oldParent + "/velmorandine"));
}
