/*
 * Checks how an application is chosen to receive a note, how it is opened, and how a note is
 * copied as a file. The fixture writes desktop entries into two temporary folders and builds the
 * catalogue over them, with fakes for launching, for the running applications and for bringing
 * windows forward. Tests set those fakes, call the catalogue, then read what the fakes recorded.
 * Several tests change an entry or a fake after the catalogue is built and expect the next call to
 * see it. The real GIO launcher and the copying of a note are tested apart from the catalogue.
 */
#include "meeting/share/MeetingNoteDestination.h"

#include "meeting/share/MeetingNoteExport.h"
#include "platform/ApplicationActivation.h"
#include "platform/ApplicationLauncher.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/ScriptedFrontmostApplication.h"
#include "platform/linux/DesktopFileApplications.h"
#include "platform/linux/GioApplicationLauncher.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// Starts nothing: it notes each desktop file it is asked to open and reports success, so a test
// can compare the list with the entries it wrote.
class RecordingLauncher final : public ApplicationLauncher {
public:
    // Null until a test sets it, which stands for a desktop without a mail program.
    QString mailHandler;
    QStringList launched;
    bool launch(const QString& desktopFile, QString*) override
    {
        launched << desktopFile;
        return true;
    }
    QString defaultHandler(const QString& scheme) override
    {
        return scheme == QLatin1String("mailto") ? mailHandler : QString();
    }
};

// Keeps the window identifiers in the order of the calls, so a test can tell which window was
// asked for and how often.
class RecordingActivation final : public ApplicationActivation {
public:
    QList<quint64> windows;
    bool activate(const RunningApplication& application) override
    {
        windows << application.windowIdentifier;
        return true;
    }
};

/// A user's and the system's application folders with generated entries.
class MeetingNoteDestinationTest : public ::testing::Test {
protected:
    // Returns the path of the written entry, which tests compare with what the catalogue finds.
    // The extra text lands after the Exec line in the same group, so it must be whole "Key=value"
    // lines. The command is "true", which exits at once without doing anything.
    QString entry(const QString& folder, const QString& id, const QString& name, const QByteArray& extra = {})
    {
        return home.write(folder + "/" + id + ".desktop",
                          "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n" + extra);
    }
    QString userFolder() const { return home.filePath("user/applications"); }
    QString systemFolder() const { return home.filePath("system/applications"); }
    // The launcher, the running list and the activation belong to the fixture, and tests go on
    // changing them after this call. The user's folder is listed before the system's.
    MeetingNoteApps apps()
    {
        return MeetingNoteApps(installed, {userFolder(), systemFolder()}, launcher, &running, &activation);
    }

    TempDir home;
    // Built from an empty list, so the entries under test come from the two folders handed over in
    // apps().
    DesktopFileApplications installed{QStringList{}};
    RecordingLauncher launcher;
    ScriptedFrontmostApplication running;
    RecordingActivation activation;
};

} // namespace

TEST_F(MeetingNoteDestinationTest, KnownAppsAreFoundInstalledOrOnTheWeb)
{
    QDir().mkpath(userFolder());
    QDir().mkpath(systemFolder());
    const QString slack = entry("system/applications", "com.slack.Slack", "Slack");
    auto catalogue = apps();

    const MeetingNoteDestination installedSlack = catalogue.destination(MeetingNoteApp::slack);
    EXPECT_EQ(installedSlack.id, QStringLiteral("preset:slack"));
    EXPECT_EQ(installedSlack.applicationPath, slack);
    EXPECT_EQ(catalogue.firstAvailable({MeetingNoteApp::slack, MeetingNoteApp::teams}), MeetingNoteApp::slack);

    // Not installed: web apps stand in, others are unavailable.
    EXPECT_FALSE(catalogue.installedApplication(MeetingNoteApp::teams));
    EXPECT_TRUE(catalogue.isAvailable(MeetingNoteApp::teams));
    EXPECT_FALSE(catalogue.isAvailable(MeetingNoteApp::obsidian));
    const MeetingNoteDestination gmail = catalogue.destination(MeetingNoteApp::gmail);
    EXPECT_FALSE(gmail.applicationPath);
    EXPECT_EQ(gmail.webURL, QUrl("https://mail.google.com"));
    // Obsidian is passed over because it is neither installed nor on the web, so the next in the
    // group is taken.
    EXPECT_EQ(catalogue.firstAvailable({MeetingNoteApp::obsidian, MeetingNoteApp::notion}), MeetingNoteApp::notion);

    // An installed app later in a group wins over a web app before it.
    const QString obsidian = entry("user/applications", "md.obsidian.Obsidian", "Obsidian");
    // The entry was written after the catalogue was built and after Obsidian had been found
    // missing, so an earlier answer must not be kept.
    EXPECT_EQ(catalogue.firstAvailable({MeetingNoteApp::notion, MeetingNoteApp::obsidian}), MeetingNoteApp::obsidian);
    EXPECT_EQ(catalogue.destination(MeetingNoteApp::obsidian).transferStyle, MeetingNoteTransferStyle::markdownText);

    // An oversized entry is skipped as the other scans skip it.
    QFile::remove(slack);
    // The id and name are those of the entry found above and only the size differs: 300 * 1024 is
    // 307,200 bytes of comment.
    entry("system/applications", "com.slack.Slack", "Slack", "Comment=" + QByteArray(300 * 1024, 'x') + "\n");
    EXPECT_FALSE(catalogue.installedApplication(MeetingNoteApp::slack));
}

TEST_F(MeetingNoteDestinationTest, MailIsTheDesktopsMailHandlerAndNotesIsNeverOffered)
{
    QDir().mkpath(systemFolder());
    auto catalogue = apps();
    // No handler is set yet and mail has no web page to stand in, so the group falls through to
    // Gmail.
    EXPECT_FALSE(catalogue.isAvailable(MeetingNoteApp::mail));
    EXPECT_EQ(catalogue.firstAvailable({MeetingNoteApp::mail, MeetingNoteApp::gmail}), MeetingNoteApp::gmail);

    // Set after the catalogue was built, so the handler has to be asked for at each lookup rather
    // than once at the start.
    launcher.mailHandler = entry("system/applications", "org.gnome.Evolution", "Evolution");
    EXPECT_EQ(catalogue.installedApplication(MeetingNoteApp::mail), launcher.mailHandler);
    // The display name comes from the handler's own entry, while the destination below keeps the
    // general name "Mail".
    EXPECT_EQ(catalogue.displayName(MeetingNoteApp::mail), QStringLiteral("Evolution"));
    EXPECT_EQ(catalogue.destination(MeetingNoteApp::mail).name, QStringLiteral("Mail"));
    EXPECT_EQ(catalogue.firstAvailable({MeetingNoteApp::mail, MeetingNoteApp::gmail}), MeetingNoteApp::mail);

    for (const auto& group : MeetingNoteApps::groups())
        EXPECT_FALSE(group.contains(MeetingNoteApp::notes));
    EXPECT_FALSE(catalogue.isAvailable(MeetingNoteApp::notes));
}

TEST_F(MeetingNoteDestinationTest, NamesGiveKnownAppsOrInstalledApplications)
{
    QDir().mkpath(systemFolder());
    const QString editor = entry("system/applications", "org.gnome.TextEditor", "Text Editor");
    auto catalogue = apps();
    // An empty id means that the name must give no destination. Case and hyphens do not count, so
    // "microsoft-teams" and "Microsoft Teams" give the same preset. Notes can still be reached by
    // name although no group offers it. An application that is not a preset gets "installed:"
    // followed by the path of its entry.
    const struct {
        const char* name;
        std::optional<QString> id;
    } cases[] = {
        {"Microsoft Teams", "preset:teams"},    {"microsoft-teams", "preset:teams"}, {"Apple Notes", "preset:notes"},
        {"Google Mail", "preset:gmail"},        {"OpenAI Chat", "preset:chatGPT"},   {"  \n ", std::nullopt},
        {"velmorandine", std::nullopt},         {"VELMORANDINE", std::nullopt},      {"Unknown Tool", std::nullopt},
        {"text editor", "installed:" + editor},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto destination = catalogue.destination(QString::fromUtf8(row.name));
        // Comparing two optionals lets a missing destination fail the row with a message instead
        // of reading an empty value.
        EXPECT_EQ(destination ? std::optional(destination->id) : std::nullopt, row.id);
    }
    // The same editor gets two styles: markdown text with the second argument given, a file
    // without it in the next check.
    EXPECT_EQ(catalogue.destination("Text Editor", QStringLiteral("Text Editor (Plain)"))->transferStyle,
              MeetingNoteTransferStyle::markdownText);
    EXPECT_EQ(catalogue.destination("Text Editor")->transferStyle, MeetingNoteTransferStyle::file);
    // The callback is given the name in lower case and supplies a category when the caller has
    // none. "Note Taking" moves the editor from file to markdown text, and an empty answer leaves
    // the name without a category.
    catalogue.setCatalogueCategory([](const QString& lowerName) -> std::optional<QString> {
        if (lowerName == QLatin1String("text editor"))
            return QStringLiteral("Note Taking");
        return std::nullopt;
    });
    EXPECT_EQ(catalogue.destination("Text Editor")->transferStyle, MeetingNoteTransferStyle::markdownText);
}

TEST_F(MeetingNoteDestinationTest, OpeningStartsTheEntryOrTheWebApp)
{
    QDir().mkpath(systemFolder());
    const QString slack = entry("system/applications", "slack", "Slack");
    auto catalogue = apps();
    QString error;
    EXPECT_TRUE(catalogue.open(catalogue.destination(MeetingNoteApp::slack), &error));
    EXPECT_EQ(launcher.launched, QStringList{slack});
    // The empty braces leave out both the application path and the web address, so there is
    // nothing to open and the caller must get an error text.
    EXPECT_FALSE(catalogue.open(
        MeetingNoteDestination{
            "preset:notes", "Notes", {}, {}, {}, MeetingNoteApp::notes, MeetingNoteTransferStyle::markdownText},
        &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(MeetingNoteDestinationTest, GioStartsWellFormedEntriesWithoutAShell)
{
    QDir().mkpath(systemFolder());
    GioApplicationLauncher gio;
    QString error;
    EXPECT_TRUE(gio.launch(entry("system/applications", "fine", "Fine"), &error)) << error.toStdString();

    const QString marker = home.filePath("shell-ran");
    // A shell would end the command at the semicolon and then run touch, which creates the marker.
    // Without one, the semicolon and the words after it are only part of the command line's words.
    const QString hostile =
        home.write("system/applications/hostile.desktop",
                   "[Desktop Entry]\nType=Application\nName=Hostile\nExec=true; touch " + marker.toUtf8() + "\n");
    // The result is not checked, since the marker alone tells whether a shell read the line.
    gio.launch(hostile, &error);
    const QString broken = home.write("system/applications/broken.desktop", "no group here\nExec=true\n");
    EXPECT_FALSE(gio.launch(broken, &error));
    EXPECT_FALSE(gio.launch(home.filePath("missing.desktop"), &error));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(MeetingNoteCopyTest, CopiesTheFileForFileManagersOrCleansUp)
{
    TempDir root;
    InMemoryPasteboard pasteboard;
    const MeetingNoteExport note{"Retro", "Body", {}};
    ASSERT_TRUE(copyNoteFile(note, root.path(), pasteboard));
    const auto items = pasteboard.backupItems();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items.front().formats.size(), 2);
    EXPECT_EQ(items.front().formats.at(0).first, QStringLiteral("text/uri-list"));
    // Lines of a URI list end in a line break, which must be trimmed before parsing. The file has
    // to outlive the copy because a file manager reads it only when the user pastes.
    const QUrl url(QString::fromUtf8(items.front().formats.at(0).second.trimmed()));
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
    // This format has the action on its first line and the address on the next, with no line break
    // at the end. Building it from the first format's address also proves that both name the same
    // file.
    EXPECT_EQ(items.front().formats.at(1),
              (QPair<QString, QByteArray>{"x-special/gnome-copied-files", "copy\n" + url.toEncoded()}));

    pasteboard.failWrites = true;
    EXPECT_FALSE(copyNoteFile(note, root.path(), pasteboard));
    // The one folder left is from the first copy. Two would mean that the failed copy left its
    // folder behind, and none that it took away a file still on offer to paste.
    EXPECT_EQ(QDir(root.path()).entryList({"Velmorandine-note-*"}, QDir::Dirs).size(), 1);
}

TEST_F(MeetingNoteDestinationTest, RunningApplicationsWinAndAreBroughtForward)
{
    QDir().mkpath(systemFolder());
    const QString installedCopy = entry("system/applications", "org.example.Writer", "Writer");
    const QString runningCopy = entry("user/applications", "writer-nightly", "Writer Nightly");
    RunningApplication writer;
    // The installed entry is called exactly "Writer", while the running one differs in case and
    // its entry is named "Writer Nightly". Getting the nightly path back shows that running
    // applications are looked at first.
    writer.localizedName = QStringLiteral("writer");
    writer.desktopFilePath = runningCopy;
    writer.windowIdentifier = 0x400007;
    running.running = {writer};
    auto catalogue = apps();

    const auto destination = catalogue.destination(QStringLiteral("Writer"));
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->applicationPath, runningCopy);
    QString error;
    EXPECT_TRUE(catalogue.open(*destination, &error));
    // The identifier has to travel from the running application through the destination to the
    // activation.
    EXPECT_EQ(activation.windows, QList<quint64>{0x400007});

    // A running application without a desktop entry leaves the search to the folders.
    writer.desktopFilePath.clear();
    // The list holds a copy, so clearing the path in the local variable has no effect until it is
    // assigned again.
    running.running = {writer};
    EXPECT_EQ(catalogue.destination(QStringLiteral("Writer"))->applicationPath, installedCopy);

    // Chosen in the application search by its entry.
    EXPECT_EQ(catalogue.destination("Writer", installedCopy, QStringLiteral("Document Editor"))->transferStyle,
              MeetingNoteTransferStyle::markdownText);
    EXPECT_FALSE(catalogue.destination("Velmorandine Beta", "/usr/share/applications/velmorandine.desktop", {}));
    // A known application's name wins over the entry passed with it: the path is Writer's, yet the
    // result is the Teams preset.
    EXPECT_EQ(catalogue.destination("Microsoft Teams", installedCopy, {})->id, QStringLiteral("preset:teams"));
}
