#include "audio/MediaCodecModule.h"
#include "ui/content/video/VideoPlaybackModule.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velm;

// Every shared library the program needs is mapped before main() runs; the
// heavy ones used only by some files and views (FFmpeg, Qt Multimedia) are
// modules loaded at first use instead, and the calendar server's client,
// asked only after the launch, is loaded then. Nothing links a web engine.
TEST(ProgramLinkage, LaunchLoadsNoMediaOrWebLibrariesAndTheModulesSitBesideTheProgram)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(VELM_PROGRAM_BINARY)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core")));
    for (const char* name : {"libavcodec", "libavformat", "libswresample", "libQt6Multimedia", "libQt6WebEngine",
                             "libQt6Quick", "libQt6Qml", "libecal", "libedataserver", "libcamel"})
        EXPECT_FALSE(libraries.contains(QLatin1String(name))) << name;

    const QString programFolder = QFileInfo(QStringLiteral(VELM_PROGRAM_BINARY)).absolutePath();
    for (const QString& module : {MediaCodecModule::fileName(), VideoPlaybackModule::fileName()})
        EXPECT_TRUE(QFileInfo::exists(programFolder + QLatin1Char('/') + module)) << module.toStdString();
}

// The command a key binding runs maps nothing but the C and C++ runtimes:
// handing a link over must not wait for Qt's libraries to load.
TEST(ProgramLinkage, TheCommandOnThePathLoadsNoQt)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(VELM_APP_BINARY)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(QStringLiteral("libc.so"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6"))) << libraries.toStdString();
    EXPECT_EQ(QFileInfo(QStringLiteral(VELM_APP_BINARY)).absolutePath(),
              QFileInfo(QStringLiteral(VELM_PROGRAM_BINARY)).absolutePath())
        << "the program is started from beside the command";
}
