// A copied note file on a real X clipboard, read back by another program.
#include "XvfbServer.h"
#include "meeting/share/MeetingNoteDestination.h"
#include "meeting/share/MeetingNoteExport.h"
#include "platform/linux/EwmhFrontmostApplication.h"
#include "platform/linux/GioApplicationLauncher.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QWidget>

#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace velm;
using namespace velm::test;

namespace {

/// What xclip reads of the clipboard as `target`; xclip asks while this
/// process serves the selection, so the event loop runs meanwhile.
QByteArray readClipboard(const QString& target)
{
    QProcess reader;
    reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                           QStringLiteral("-t"), target, QStringLiteral("-o")});
    // Waiting without a limit would block the event loop that has to answer xclip's request, and
    // the two would wait for each other. Short waits of 10 ms alternate with event processing
    // instead.
    while (!reader.waitForFinished(10))
        QCoreApplication::processEvents();
    return reader.readAllStandardOutput();
}

} // namespace

TEST(X11NoteFileClipboard, FileManagersAndChatApplicationsCanPasteTheNote)
{
    TempDir root;
    QtClipboardPasteboard pasteboard;
    // The title becomes the file's name, checked below as "Weekly sync.md".
    const MeetingNoteExport note{QStringLiteral("Weekly sync"), QStringLiteral("Items"), {}};
    ASSERT_TRUE(copyNoteFile(note, root.path(), pasteboard));

    // TARGETS is the X convention for asking a selection's owner which formats it offers.
    const QByteArray targets = readClipboard(QStringLiteral("TARGETS"));
    EXPECT_TRUE(targets.contains("text/uri-list")) << targets.constData();
    EXPECT_TRUE(targets.contains("x-special/gnome-copied-files")) << targets.constData();
    // Trimming removes the line ending that closes a URI list. The space in the name travels as
    // %20 and comes back through toLocalFile().
    const QUrl url(QString::fromUtf8(readClipboard(QStringLiteral("text/uri-list")).trimmed()));
    EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("Weekly sync.md"));
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
    // Compared byte for byte: the word copy, a newline, then the encoded URL with nothing after
    // it.
    EXPECT_EQ(readClipboard(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + url.toEncoded());
}

TEST(X11NoteDestinations, TheDesktopsWindowsAreListedAsRunningApplications)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Notes window"));
    window.show();
    // Asking for the identifier creates the native window if there is none yet; under the xcb
    // platform it is the X window's own number.
    const quint32 id = quint32(window.winId());

    // The private desktop has no window manager: publish its client list as one would.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_CLIENT_LIST";
    // The length leaves out the terminating null, 17 - 1 = 16 characters. The 0 before it has the
    // server create the atom if nobody has used the name yet.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
    ASSERT_NE(atom, nullptr);
    // One item of 32 bits replaces the whole list, so exactly one application is expected below.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &id);
    free(atom);
    xcb_flush(connection);
    // A round trip: the server handles a connection's requests in order, so this reply means the
    // property is already set. A flush only sends the request, and the reader below uses another
    // connection.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);

    EwmhFrontmostApplication desktop;
    ASSERT_TRUE(desktop.isConnected());
    const QList<RunningApplication> running = desktop.runningApplications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.front().windowIdentifier, id);
    EXPECT_EQ(running.front().processIdentifier, qint32(::getpid()));
    EXPECT_FALSE(running.front().windowClass.isEmpty());
}

TEST(X11NoteDestinations, MailIsTheDesktopsDefaultMailtoHandler)
{
    // GIO reads the XDG folders once per process; this suite is the first to ask.
    TempDir home;
    home.write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=org.example.Mailer.desktop\n");
    // The entry has to declare the mailto type itself as well as being named as the default. The
    // other entry, in the system folder, declares no type and so can't be the answer.
    const QString mailer = home.write("data/applications/org.example.Mailer.desktop",
                                      "[Desktop Entry]\nType=Application\nName=Mailer\nExec=true %u\n"
                                      "MimeType=x-scheme-handler/mailto;\n");
    home.write("system/applications/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=true\n");
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", home.filePath("system").toLocal8Bit());

    GioApplicationLauncher gio;
    // Canonical paths are compared because the same file may be reached through a symbolic link in
    // the temporary folder's path.
    EXPECT_EQ(QFileInfo(gio.defaultHandler(QStringLiteral("mailto"))).canonicalFilePath(),
              QFileInfo(mailer).canonicalFilePath());
    EXPECT_TRUE(gio.defaultHandler(QStringLiteral("x-no-such-scheme")).isEmpty());
}

int main(int argc, char** argv)
{
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = false;
    for (int index = 1; index < argc; ++index)
        listing = listing || QByteArray(argv[index]).startsWith("--gtest_list_tests");
    // Declared before the application object, so it is destroyed after it: Qt closes its
    // connection while the X server still runs.
    std::unique_ptr<XvfbServer> server;
    if (!listing) {
        server = std::make_unique<XvfbServer>();
        if (!server->isRunning()) {
            std::fprintf(stderr, "Xvfb could not be started\n");
            return 1;
        }
        // Qt connects to the display while QApplication is constructed, so the private server's
        // name has to be in the environment by then.
        qputenv("DISPLAY", server->display().toLocal8Bit());
    }
    qputenv("QT_QPA_PLATFORM", listing ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
