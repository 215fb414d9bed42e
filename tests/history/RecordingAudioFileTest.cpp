#include "history/Recording.h"

#include "audio/OggOpusReader.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/WavFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace velm {
namespace {

std::vector<float> tone(double seconds)
{
    std::vector<float> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * float(std::sin(double(i) * 0.1));
    return samples;
}

void writeOgg(const QString& path, double seconds)
{
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(tone(seconds));
    encoder.finish();
}

Recording entry(const QString& folder)
{
    QDir().mkpath(folder);
    Recording recording;
    recording.folderPath = folder;
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>();
    return recording;
}

TEST(RecordingAudioFileTest, FindsThePlayableFileOfEachFolder)
{
    test::TempDir dir;
    // WAV beside Ogg: the WAV plays.
    const Recording both = entry(dir.filePath("both"));
    ASSERT_TRUE(writeWavFile(tone(0.2), QDir(both.folderPath).filePath("output.wav"), WavFileOperation::create));
    writeOgg(QDir(both.folderPath).filePath("output.ogg"), 0.2);
    EXPECT_EQ(both.audioFileURL(), QDir(both.folderPath).filePath("output.wav"));

    // Ogg alone: decoded once into a WAV that plays.
    const Recording ogg = entry(dir.filePath("ogg"));
    writeOgg(QDir(ogg.folderPath).filePath("output.ogg"), 0.5);
    const QString converted = QDir(ogg.folderPath).filePath("output-converted.wav");
    EXPECT_EQ(ogg.audioFileURL(), converted);
    EXPECT_EQ(readWavFile(converted).size(),
              OggOpusReader::decodeFile(QDir(ogg.folderPath).filePath("output.ogg")).size());

    // An Ogg file that cannot be decoded is handed over as it is.
    const Recording damaged = entry(dir.filePath("damaged"));
    dir.write("damaged/output.ogg", "not an ogg stream");
    EXPECT_EQ(damaged.audioFileURL(), QDir(damaged.folderPath).filePath("output.ogg"));

    // No audio at all: the folder's output.wav, which does not exist.
    const Recording silent = entry(dir.filePath("silent"));
    EXPECT_EQ(silent.audioFileURL(), QDir(silent.folderPath).filePath("output.wav"));
}

TEST(RecordingAudioFileTest, RemembersTheFileOfEachRecordingButNotAMissingOne)
{
    test::TempDir dir;
    const Recording recording = entry(dir.filePath("r"));
    const QString wav = QDir(recording.folderPath).filePath("output.wav");
    const QString ogg = QDir(recording.folderPath).filePath("output.ogg");
    ASSERT_TRUE(writeWavFile(tone(0.2), wav, WavFileOperation::create));
    EXPECT_EQ(recording.audioFileURL(), wav);

    // Later changes of the folder do not move a recording that was resolved;
    // another entry (another id) looks again.
    ASSERT_TRUE(QFile::remove(wav));
    dir.write("r/output.ogg", "not an ogg stream");
    EXPECT_EQ(recording.audioFileURL(), wav);
    Recording copy = recording;
    EXPECT_EQ(copy.audioFileURL(), wav);
    EXPECT_EQ(entry(recording.folderPath).audioFileURL(), ogg);

    // A folder without audio is not held to that answer: once its audio is
    // written, the same recording finds it.
    const Recording pending = entry(dir.filePath("pending"));
    EXPECT_EQ(pending.audioFileURL(), QDir(pending.folderPath).filePath("output.wav"));
    writeOgg(QDir(pending.folderPath).filePath("output.ogg"), 0.3);
    EXPECT_EQ(pending.audioFileURL(), QDir(pending.folderPath).filePath("output-converted.wav"));
}

TEST(RecordingAudioFileTest, ThreadsAskingAtOnceAgree)
{
    test::TempDir dir;
    std::vector<Recording> recordings;
    for (int i = 0; i < 8; ++i) {
        recordings.push_back(entry(dir.filePath(QString::number(i))));
        ASSERT_TRUE(writeWavFile(tone(0.05), QDir(recordings.back().folderPath).filePath("output.wav"),
                                 WavFileOperation::create));
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                for (const auto& recording : recordings)
                    if (recording.audioFileURL() != QDir(recording.folderPath).filePath("output.wav"))
                        ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace velm
