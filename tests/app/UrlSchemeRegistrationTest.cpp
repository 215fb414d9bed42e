/*
 * Checks how the program becomes the handler for its link scheme, from plain text to a real
 * process. The first test feeds list contents to withSchemeDefault() and compares the returned
 * text. The second lets install() write the desktop entry and the list into a temporary folder,
 * then repeats it with the same and with a moved program. The last joins installation to
 * SingleInstance: xdg-open must find the entry, and the link must arrive as a linkReceived signal
 * in this process.
 */
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include "app/SingleInstance.h"
#include "app/UrlSchemeRegistration.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

TEST(UrlSchemeRegistration, SchemeDefaultKeepsTheUsersList)
{
    // Where the scheme has no default yet, this line is expected directly under the group header.
    // In "group present" it therefore lands before text/html=b.desktop, and the other groups keep
    // their text and order.
    const QString line = "x-scheme-handler/velmorandine=velmorandine.desktop";
    struct Case {
        const char* what;
        QString list;
        QString expected;
    } cases[] = {
        {"no list", "", "[Default Applications]\n" + line + "\n"},
        {"group present",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\ntext/html=b.desktop\n",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + line + "\ntext/html=b.desktop\n"},
        {"no group, no final newline", "[Added Associations]\ntext/plain=a.desktop;",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + line + "\n"},
        {"the user's own choice", "[Default Applications]\nx-scheme-handler/velmorandine = other.desktop\n",
         "[Default Applications]\nx-scheme-handler/velmorandine = other.desktop\n"},
        {"named only in another group",
         "[Added Associations]\nx-scheme-handler/velmorandine=old.desktop;\n[Default Applications]\n",
         "[Added Associations]\nx-scheme-handler/velmorandine=old.desktop;\n[Default Applications]\n" + line + "\n"},
    };
    // An existing default wins even when written with spaces around the equals sign, so that list
    // comes back unchanged. The same key under Added Associations does not count as a default, and
    // the line is still added.
    for (const Case& c : cases)
        EXPECT_EQ(UrlSchemeRegistration::withSchemeDefault(c.list), c.expected) << c.what;
}

TEST(UrlSchemeRegistration, InstallWritesTheEntryOnceAndFollowsAMovedProgram)
{
    TempDir folder;
    const QString applications = folder.filePath("data/applications");
    const QString list = folder.filePath("config/mimeapps.list");
    UrlSchemeRegistration registration(applications, list, "/opt/velm/bin/velmorandine");
    ASSERT_TRUE(registration.install());

    const QString entry = QString::fromUtf8(folder.read("data/applications/velmorandine.desktop"));
    EXPECT_TRUE(entry.contains("\nExec=/opt/velm/bin/velmorandine %u\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/velmorandine;\n"));
    EXPECT_EQ(folder.read("config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/velmorandine=velmorandine.desktop\n");

    // A second start changes nothing; a moved program gets a new entry.
    const QDateTime written = QFileInfo(registration.entryPath()).lastModified();
    // Lets the clock move on, so that a rewrite by the second install() would show as a later
    // modification time instead of hiding in the same instant.
    spinFor(20);
    ASSERT_TRUE(registration.install());
    EXPECT_EQ(QFileInfo(registration.entryPath()).lastModified(), written);
    // The space in this path calls for quotes in the Exec line, or the path would split into two
    // arguments. The first path has none and is expected bare. The entry keeps its file name, so
    // the list still needs just its one line.
    UrlSchemeRegistration moved(applications, list, "/home/me/My Apps/velmorandine");
    ASSERT_TRUE(moved.install());
    EXPECT_TRUE(QString::fromUtf8(folder.read("data/applications/velmorandine.desktop"))
                    .contains("\nExec=\"/home/me/My Apps/velmorandine\" %u\n"));
    EXPECT_EQ(folder.read("config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/velmorandine=velmorandine.desktop\n");
}

// The whole road of a link: xdg-open finds the installed entry, starts the
// real program with the link, and that second process hands the link to the
// running instance (this test) and ends.
TEST(UrlSchemeRegistration, XdgOpenHandsTheLinkToTheRunningInstance)
{
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    if (xdgOpen.isEmpty())
        SKIP_OR_FAIL_UNDER_CI("xdg-open is not installed (xdg-utils)");
    TempDir home;
    const QString dataHome = home.filePath(".local/share");
    const QString configHome = home.filePath(".config");
    const QString runtime = home.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));

    // The socket lies in the folder that the child processes get as XDG_RUNTIME_DIR. It has to be
    // claimed before xdg-open runs, so that the second process finds an instance to hand its link
    // to.
    SingleInstance running(QDir(runtime).filePath("velmorandine.sock"));
    running.setAlternativeRoot(runtime);
    ASSERT_TRUE(running.claim());
    QSignalSpy links(&running, &SingleInstance::linkReceived);

    UrlSchemeRegistration registration(QDir(dataHome).filePath("applications"),
                                       QDir(configHome).filePath("mimeapps.list"), VELM_APP_BINARY);
    ASSERT_TRUE(registration.install());

    // Built up from nothing instead of from the system environment, so the desktop session's
    // variables, which xdg-open uses to choose a desktop's own opener, do not leak in.
    QProcessEnvironment environment;
    for (const char* name : {"PATH", "LANG"})
        environment.insert(name, qEnvironmentVariable(name));
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", dataHome);
    environment.insert("XDG_CONFIG_HOME", configHome);
    // Left unset, these two search paths would fall back to the system's default folders, and
    // handlers installed there could affect the result.
    environment.insert("XDG_DATA_DIRS", home.filePath("no-system-data"));
    environment.insert("XDG_CONFIG_DIRS", home.filePath("no-system-config"));
    environment.insert("XDG_RUNTIME_DIR", runtime);
    // xdg-open consults handlers only with a display; nothing draws on it.
    environment.insert("DISPLAY", ":97");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Never fall back to a web browser.
    environment.insert("BROWSER", "/bin/true");
    QProcess opener;
    opener.setProcessEnvironment(environment);
    opener.setProcessChannelMode(QProcess::MergedChannels);
    opener.start(xdgOpen, {"velmorandine://record"});
    // The wait keeps this process's event loop turning, which the running instance needs to
    // receive the link. Blocking on the opener first could leave both sides waiting.
    ASSERT_TRUE(waitUntil([&] { return links.count() == 1; }, 20000)) << opener.readAll().toStdString();
    EXPECT_EQ(links[0][0].toString(), "velmorandine://record");
    // The hand-over is quick: the opener may have ended while the link was waited for.
    ASSERT_TRUE(opener.state() == QProcess::NotRunning || opener.waitForFinished(20000));
    EXPECT_EQ(opener.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(opener.exitCode(), 0) << opener.readAll().toStdString();
}
