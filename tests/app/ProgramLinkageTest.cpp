#include "audio/AudioProcessingModule.h"
#include "audio/MediaCodecModule.h"
#include "ui/content/video/VideoPlaybackModule.h"
#include "ui/opengl/OpenGlRenderingModule.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

using namespace velm;

// Every shared library the program needs is mapped before main() runs; the
// heavy ones used only by some files and views (FFmpeg, Qt Multimedia, Qt's
// OpenGL classes) and the audio processing that only dictations and meetings
// run (webrtc) are modules loaded at first use instead, and the calendar
// server's client, asked only after the launch, is loaded then. Nothing links
// a web engine.
TEST(ProgramLinkage, LaunchLoadsNoMediaOrWebLibrariesAndTheModulesSitBesideTheProgram)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(VELM_PROGRAM_BINARY)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core")));
    for (const char* name : {"libavcodec", "libavformat", "libswresample", "libQt6Multimedia", "libQt6WebEngine",
                             "libQt6Quick", "libQt6Qml", "libecal", "libedataserver", "libcamel", "libwebrtc",
                             "libspeexdsp", "libQt6OpenGL"})
        EXPECT_FALSE(libraries.contains(QLatin1String(name))) << name;

    const QString programFolder = QFileInfo(QStringLiteral(VELM_PROGRAM_BINARY)).absolutePath();
    for (const QString& module :
         {MediaCodecModule::fileName(), VideoPlaybackModule::fileName(), AudioProcessingModule::fileName(),
          OpenGlRenderingModule::fileName()})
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

#ifdef VELM_STARTUP_ORDER
// The functions a launch runs sit together, so a launch faults in a few MB
// of the program's code and not the whole of it; after them those a
// dictation runs (streamed and by the batch engine), then those a
// meeting's recording runs, then those of the ended meeting's review, so a
// meeting keeps its own code resident and not the 64 kB around each of its
// functions all over the rest (a linker or flag change would spread them
// again). The read-only data the idle program reads sits together too. And
// the relocations are packed.
TEST(ProgramLinkage, EachPhasesFunctionsSitTogetherInTheirOrderAndTheRelocationsArePacked)
{
    QFile order(QStringLiteral(VELM_STARTUP_ORDER));
    ASSERT_TRUE(order.open(QIODevice::ReadOnly));
    struct Group {
        QByteArray name;
        qsizetype fewest; // a profile that found fewer missed the phase
        QByteArray symbolTypes = "tTwW";
        QSet<QByteArray> listed;
    };
    std::vector<Group> groups{{"launch", 1000},
                              {"dictation", 300},
                              {"recording", 300},
                              {"review", 300},
                              {"launch data", 300, "rRvV"}};
    Group* current = &groups.front();
    for (const QByteArray& line : order.readAll().split('\n')) {
        if (line.startsWith("# group: ")) {
            const QByteArray name = line.mid(9).trimmed();
            const auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == name; });
            ASSERT_NE(it, groups.end()) << name.toStdString();
            current = &*it;
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            current->listed.insert(line.trimmed());
        }
    }

    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("--defined-only"), QStringLiteral("-S"), QStringLiteral(VELM_PROGRAM_BINARY)});
    ASSERT_TRUE(nm.waitForFinished(60000));
    ASSERT_EQ(nm.exitCode(), 0);
    const QList<QByteArray> symbols = nm.readAllStandardOutput().split('\n');
    // A rename or a removal leaves its old name in the file, where the link
    // passes over it in silence: past a few, the file is written again
    // (scripts/startup-order).
    constexpr qsizetype kMostUnknown = 10;
    qulonglong previousMiddle = 0;
    for (const Group& group : groups) {
        SCOPED_TRACE(group.name.toStdString());
        ASSERT_GT(group.listed.size(), group.fewest);
        std::vector<qulonglong> addresses;
        qulonglong size = 0;
        QSet<QByteArray> found;
        for (const QByteArray& line : symbols) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 4 && group.symbolTypes.contains(fields[2]) && group.listed.contains(fields[3])) {
                addresses.push_back(fields[0].toULongLong(nullptr, 16));
                size += fields[1].toULongLong(nullptr, 16);
                found.insert(fields[3]);
            }
        }
        QList<QByteArray> unknown;
        for (const QByteArray& name : group.listed)
            if (!found.contains(name))
                unknown << name;
        std::sort(unknown.begin(), unknown.end());
        EXPECT_LE(unknown.size(), kMostUnknown)
            << unknown.size() << " of " << group.listed.size()
            << " names are not in the program; run scripts/startup-order. The first: "
            << unknown.mid(0, 5).join(' ').toStdString();
        ASSERT_GT(addresses.size(), size_t(group.listed.size()) * 9 / 10);
        // Nearly all of a group within its own size and 1 MB of its first
        // function; spread through the code, a fifth of it was.
        std::sort(addresses.begin(), addresses.end());
        const auto together =
            std::upper_bound(addresses.begin(), addresses.end(), addresses.front() + size + (1u << 20));
        EXPECT_GT(double(together - addresses.begin()), 0.8 * double(addresses.size()));
        if (group.symbolTypes != "tTwW")
            continue; // data: in a section of its own
        const qulonglong middle = addresses[addresses.size() / 2];
        EXPECT_GT(middle, previousMiddle) << "after the group before it";
        previousMiddle = middle;
    }

#ifdef VELM_PACKED_RELOCATIONS
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-SW"), QStringLiteral(VELM_PROGRAM_BINARY)});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    EXPECT_TRUE(readelf.readAllStandardOutput().contains(".relr.dyn"));
#endif
}
#endif
