// Prepares a long meeting's recording for playback in a fresh process, the
// allocator set up first thing in main as the application does, and prints
// one "name value" line per figure for MeetingPreparedAudioTest to read.
#include "audio/OpusOggStreamEncoder.h"
#include "meeting/session/MeetingPreparedAudio.h"
#include "support/TaskOutcome.h"
#include "util/FreedMemory.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// This process's resident anonymous memory, in MB.
double residentAnonymousMb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "RssAnon:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    }
    return -1;
}

/// Five minutes of a meeting's sound (a second of a tone, then three of
/// silence, as talk and pauses take turns), encoded a second at a time as
/// the recorder does.
void writeMeeting(const QString& path)
{
    velm::OpusOggStreamEncoder encoder(16000, path);
    std::vector<float> second(16000);
    for (int s = 0; s < 300; ++s) {
        const float amplitude = s % 4 == 0 ? 0.4f : 0.0f;
        for (int i = 0; i < 16000; ++i)
            second[std::size_t(i)] =
                amplitude * float(std::sin(2 * M_PI * (220.0 + 40.0 * (s % 5)) * double(i) / 16000.0));
        encoder.append(second);
    }
    encoder.finish();
}

} // namespace

int main(int argc, char** argv)
{
    velm::FreedMemory::reuseFreedBlocks();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("recording"));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(recording);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString source = recording + QStringLiteral("/output.ogg");
    writeMeeting(source);
    std::printf("source-bytes %lld\n", QFileInfo(source).size());

    velm::MeetingPlaybackFolder folder(runtime);
    velm::SerialExecutor executor(QStringLiteral("playback-prepare"));
    // What writing the file left is given back before the figure starts.
    velm::FreedMemory::returnToSystem();
    QThreadPool::globalInstance()->waitForDone();
    const double start = residentAnonymousMb();
    const auto prepared =
        velm::test::waitForValue(velm::MeetingPreparedAudio::prepare(executor, folder, source, {}));
    if (!prepared)
        return 1;
    std::printf("prepared-seconds %.0f\n", prepared->duration);
    // The application goes on showing the review: nothing else gives back.
    QThreadPool::globalInstance()->waitForDone();
    std::printf("kept-after-preparing-mb %.1f\n", residentAnonymousMb() - start);
    return 0;
}
