// The install: `cmake --install` of this build into a temporary prefix holds
// the programs, the desktop entry, the icon theme, the metainfo, the sounds
// and the asset licences; the desktop tools accept its files; and the
// installed program starts under Xvfb, finds its data relative to itself,
// registers itself with the installed icon's name and ends on SIGTERM.
#include "PrivateSessionBus.h"
#include "XvfbServer.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

namespace velm {
namespace {

using test::PrivateSessionBus;

// What a finished tool left behind. `exitCode` stays -1 when the program did not start, ran out of
// time or crashed, so one comparison with 0 covers all of these failures.
struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QString output;
};

// Runs a tool to its end and blocks meanwhile. Standard error is merged into `output`, so a failed
// check can print the tool's own message.
ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000)
{
    ToolRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    run.started = process.waitForStarted(5000);
    // The conditions are tested in order: a tool that never started is not waited for, and an exit
    // code is read only after a normal end. After a timeout the tool still runs until `process` is
    // destroyed, which kills it.
    if (run.started && process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

// A file that can't be opened reads as empty text, so the `contains` checks on it fail without a
// separate test for existence.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Installs the build afresh for each test into that test's own prefix, so no test sees files
// another one left.
class X11InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ToolRun install = runTool(QStringLiteral(VELM_CMAKE_COMMAND),
                                        {"--install", VELM_BUILD_ROOT, "--prefix", m_prefix.path()}, 120000);
        // A fatal failure in `SetUp` keeps the test body from running on a half-filled prefix.
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }

    QString installed(const QString& name) const { return m_prefix.filePath(name); }

    /// desktop-file-validate's verdict on `path`: it prints nothing for a valid file.
    void expectValidDesktopFile(const QString& path)
    {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            SKIP_OR_FAIL_UNDER_CI("desktop-file-validate is not installed (desktop-file-utils)");
        const ToolRun run = runTool(validator, {path});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        // The text is compared as well, so a file that draws a remark but still ends with exit
        // code 0 fails too.
        EXPECT_EQ(run.output.trimmed(), QString()) << path.toStdString();
    }

    test::TempDir m_prefix;
};

TEST_F(X11InstalledProgram, HoldsTheProgramsTheirDesktopFilesIconsSoundsAndLicences)
{
    for (const char* program : {"bin/velmorandine", "bin/velmorandine-program", "bin/brontel"}) {
        // `isFile` follows links and is false for a missing path, so absence, a folder and a
        // missing execute bit all fail here.
        const QFileInfo info(installed(program));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
    }
    // The modules sit in the program's module folder, never in bin/.
    for (const char* module : {"libvelm_media_codec.so", "libvelm_video_playback.so", "libvelm_audio_processing.so",
                               "libvelm_opengl_rendering.so"}) {
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral(VELM_MODULE_INSTALL_DIR "/") + module)).isFile()) << module;
        EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("bin/") + module))) << module;
    }
    const QString entry = readText(installed("share/applications/velmorandine.desktop"));
    // The line breaks on both sides make this match a whole line: a longer key ending in the same
    // word, or further text after the value, does not pass.
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/velmorandine;\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=velmorandine\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nExec=velmorandine %u\n")) << entry.toStdString();

    const QString svg = readText(installed("share/icons/hicolor/scalable/apps/velmorandine.svg"));
    EXPECT_TRUE(svg.contains("<svg")) << "no scalable icon";
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // `arg` replaces both `%1` marks, so 48 gives
        // share/icons/hicolor/48x48/apps/velmorandine.png.
        const QString png = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/velmorandine.png").arg(size));
        const QImage image(png);
        // An image that is missing or can't be decoded is null and has size 0x0, so this also
        // checks that each file loads.
        EXPECT_EQ(image.size(), QSize(size, size)) << png.toStdString();
    }
    EXPECT_TRUE(readText(installed("share/metainfo/com.velmorandine.velmorandine.metainfo.xml"))
                    .contains("<id>com.velmorandine.velmorandine</id>"));
    for (const char* sound : {"Start", "Stop", "Notification", "NotificationError", "noResult1", "StartClassic",
                              "StopClassic", "Loop", "Alert"}) {
        const QFileInfo wav(installed(QStringLiteral("share/velmorandine/sounds/%1.wav").arg(QLatin1String(sound))));
        EXPECT_TRUE(wav.isFile() && wav.size() > 44) << sound;
    }
    // The size of a missing file is 0, so this one comparison covers both existence and content.
    for (const char* licence : {"tabler-icons/LICENSE", "simple-icons/LICENSE.md"})
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral("share/doc/velmorandine/licenses/") + licence)).size() > 0)
            << licence;
}

TEST_F(X11InstalledProgram, TheDesktopEntryAndTheMetainfoPassTheirValidators)
{
    expectValidDesktopFile(installed("share/applications/velmorandine.desktop"));
    const QString appstream = QStandardPaths::findExecutable("appstreamcli");
    if (appstream.isEmpty())
        SKIP_OR_FAIL_UNDER_CI("appstreamcli is not installed (appstream)");
    // Pedantic: software centres list a component without releases as unmaintained.
    const ToolRun run =
        runTool(appstream, {"validate", "--no-net", "--pedantic",
                            installed("share/metainfo/com.velmorandine.velmorandine.metainfo.xml")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Searched in addition to the exit code, since a remark alone need not make the validator
    // fail.
    EXPECT_FALSE(run.output.contains(QLatin1String("release"))) << run.output.toStdString();
}

TEST_F(X11InstalledProgram, StartsFindsItsDataRegistersItsIconByNameAndQuitsOnSigterm)
{
    // The order of these locals matters: `application` is declared after the display, the bus and
    // the folders, so on an early return it is destroyed, and its process killed, while they still
    // exist.
    test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning());
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    test::TempDir session;
    for (const char* folder : {"home", "config", "data", "state", "runtime"})
        ASSERT_TRUE(QDir().mkpath(session.filePath(folder)));
    // The XDG base directory specification requires the runtime folder to be accessible to its
    // owner only, mode 0700.
    QFile::setPermissions(session.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from the caller's environment, so that PATH and the like remain, then overrides
    // whatever would reach the developer's own session.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", xvfb.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    environment.insert("HOME", session.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", session.filePath("config"));
    environment.insert("XDG_DATA_HOME", session.filePath("data"));
    environment.insert("XDG_STATE_HOME", session.filePath("state"));
    environment.insert("XDG_RUNTIME_DIR", session.filePath("runtime"));
    // A desktop that searches the prefix, as it does /usr/local and /usr.
    environment.insert("XDG_DATA_DIRS", installed("share") + ":/usr/local/share:/usr/share");
    environment.insert("PULSE_SERVER", "unix:" + session.filePath("runtime/no-sound-server"));
    environment.insert("VELMORANDINE_NO_JOURNAL", "1");
    {
        // Product requests stay on this machine.
        QSettings defaults(session.filePath("config/velmorandine/velmorandine.ini"), QSettings::IniFormat);
        defaults.setValue("apiBaseURL", "http://127.0.0.1:9/");
        // Writes the file out now, before the program starts and reads it.
        defaults.sync();
    }

    QProcess application;
    application.setProcessEnvironment(environment);
    application.start(installed("bin/velmorandine"), {});
    ASSERT_TRUE(application.waitForStarted(5000));
    QString log;
    const bool launched = test::waitUntil(
        [&] {
            // The output comes in pieces, so it is collected and the whole text searched: the
            // marker may be split between two reads. An ended process stops the wait early, so a
            // crash at launch does not cost the full 30 seconds.
            log += QString::fromUtf8(application.readAllStandardError());
            return log.contains("Launch finished") || application.state() == QProcess::NotRunning;
        },
        30000);
    // The wait also succeeds when the process has ended, so the marker itself is checked again.
    ASSERT_TRUE(launched && log.contains("Launch finished")) << log.toStdString();
    // The sounds came from <prefix>/share/velmorandine, not from the build tree.
    EXPECT_FALSE(log.contains("Failed to find sound file")) << log.toStdString();

    // The link handler's entry names the program in the prefix and the
    // installed icon by its name.
    const QString handler = session.filePath("data/applications/velmorandine.desktop");
    // This entry is written by the running program into its data home, unlike the one shipped in
    // the prefix.
    const QString entry = readText(handler);
    // Here the full path is expected, where the shipped entry has the bare command name.
    EXPECT_TRUE(entry.contains("\nExec=" + installed("bin/velmorandine") + " %u\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=velmorandine\n")) << entry.toStdString();
    expectValidDesktopFile(handler);

    ::kill(pid_t(application.processId()), SIGTERM);
    ASSERT_TRUE(application.waitForFinished(10000)) << "no clean end after SIGTERM";
    // A process that dies from the signal itself is reported as `CrashExit`, so a normal exit with
    // code 0 shows that the program handled SIGTERM and shut down.
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0) << log.toStdString();
}

} // namespace
} // namespace velm
