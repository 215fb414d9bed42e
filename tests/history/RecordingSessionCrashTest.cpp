/*
 * Checks that a meeting recording survives the sudden death of its process. The second test starts
 * this same test binary as a child, filtered down to the first test, which records in an endless
 * loop into a folder named by an environment variable. The parent polls the size of the child's
 * audio file, kills the child once enough is on disk, then reads the metadata and decodes the
 * audio.
 */
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"

#include "audio/OggOpusReader.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

constexpr auto kChildFolderVariable = "VELM_SESSION_CRASH_CHILD";

// Run by the test below in a child process: records a meeting until killed.
TEST(RecordingSessionCrashTest, ChildRecordsUntilKilled)
{
    const QString base = qEnvironmentVariable(kChildFolderVariable);
    // In an ordinary run of the whole suite the variable is unset, and without this skip the
    // endless loop below would hang it.
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledRecordingLeavesAReadableFolder";
    RecordingMetadataWriter writer;
    RecordingSession::Options options;
    options.kind = RecordingSession::Kind::meeting;
    options.baseDirectory = base;
    options.initialMetadata.modeName = "Meeting";
    RecordingSession session(options, writer, nullptr, nullptr);
    std::vector<float> chunk(1600);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = 0.2f * float(std::sin(double(i) * 0.07));
    for (;;) {
        session.writeMeetingChunk(chunk);
        // A chunk of 1600 samples is 0.1 s at 16 kHz, so the pause makes the child record at
        // roughly the pace of a live microphone.
        QThread::msleep(100);
    }
}

TEST(RecordingSessionCrashTest, KilledRecordingLeavesAReadableFolder)
{
    test::TempDir dir;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFolderVariable, dir.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RecordingSessionCrashTest.ChildRecordsUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());

    QString folder;
    // The child picks the folder's name, so the parent finds it by listing. Gives 0 until the
    // folder exists, and leaves its path in `folder` for the checks after the kill.
    auto audioBytes = [&] {
        const auto names = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (names.isEmpty())
            return qint64(0);
        folder = dir.filePath(names.first());
        return QFileInfo(QDir(folder).filePath("output.ogg")).size();
    };
    // About two seconds of audio, of which the pages flushed every half
    // second are on disk.
    ASSERT_TRUE(test::waitUntil([&] { return audioBytes() > 6000; }, 20000));
    child.kill(); // SIGKILL: no destructor, no finish of the stream
    ASSERT_TRUE(child.waitForFinished());

    const auto metadata = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(metadata.kind, RecordingKind::meeting);
    EXPECT_EQ(metadata.modeName, "Meeting");
    OggOpusReader::Incremental reader(QDir(folder).filePath("output.ogg"));
    std::vector<float> samples;
    // The stream was never finished, so the reader has to reach its end from whatever pages are
    // there.
    while (!reader.atEOF()) {
        const auto piece = reader.readAvailable(65536);
        samples.insert(samples.end(), piece.begin(), piece.end());
    }
    EXPECT_GE(samples.size(), 8000u); // at least the first half-second flush
}

} // namespace
} // namespace velm
