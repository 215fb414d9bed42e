/*
 * Checks how the stored setting picks a recording's format and which file in a recording's folder
 * is then used. Looking up the recording prefers Ogg, while looking up something to play prefers a
 * WAV and decodes the Ogg into output-converted.wav only when it must. That converted file is a
 * cache judged by modification time, so the tests set file times by hand. Each test works in its
 * own temporary folder or on in-memory defaults, so they share no state.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/OggOpusReader.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/RecordingAudioFormat.h"
#include "audio/WavFile.h"
#include "util/UserDefaults.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace velm;

namespace {

void writeOgg(const QString& path, const std::vector<float>& samples)
{
    // Encodes at 16000 samples per second. finish() has to follow the last append() to complete
    // the file before a test reads it.
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(samples);
    encoder.finish();
}

// Explicit times make "newer" independent of the clock and of how finely the file system stores
// times. A failed ASSERT leaves only this helper, not the calling test.
void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

TEST(RecordingAudioFormatTest, OnlyTheExactValueWavChoosesWav)
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    // With nothing stored, the answer is Ogg as well.
    EXPECT_EQ(currentRecordingAudioFormat(defaults), RecordingAudioFormat::ogg);
    for (const char* value : {"ogg", "WAV", "mp3", ""}) {
        defaults.setValue(kDictationAudioFormatKey, QString::fromLatin1(value));
        EXPECT_EQ(currentRecordingAudioFormat(defaults), RecordingAudioFormat::ogg) << value;
    }
    defaults.setValue(kDictationAudioFormatKey, QStringLiteral("wav"));
    EXPECT_EQ(currentRecordingAudioFormat(defaults), RecordingAudioFormat::wav);
    EXPECT_EQ(rawValue(RecordingAudioFormat::wav), "wav");
    EXPECT_EQ(recordingAudioFormatFromRawValue("ogg"), RecordingAudioFormat::ogg);
    // The parser reports an unknown value as nullopt. The fall-back to Ogg seen above belongs to
    // currentRecordingAudioFormat().
    EXPECT_EQ(recordingAudioFormatFromRawValue("OGG"), std::nullopt);
}

TEST(RecordingAudioFormatTest, AudioFileOfAFolder)
{
    velm::test::TempDir dir;
    EXPECT_EQ(recordingOggFileURL(dir.path()), std::nullopt);
    // One byte is enough because the lookup goes by the file's presence and does not decode it.
    dir.write("output.wav", "x");
    EXPECT_EQ(recordingOggFileURL(dir.path()), dir.filePath("output.wav"));
    dir.write("output.ogg", "x");
    EXPECT_EQ(recordingOggFileURL(dir.path()), dir.filePath("output.ogg"));
}

TEST(RecordingAudioFormatTest, PlaybackPrefersWavAndNeverConvertsThen)
{
    velm::test::TempDir dir;
    EXPECT_EQ(recordingPlaybackURL(dir.path()), std::nullopt);
    const float samples[] = {0.1f, 0.2f};
    ASSERT_TRUE(writeWavFile(samples, dir.filePath("output.wav"), WavFileOperation::create));
    // A real Ogg file that could be converted, so the absence of output-converted.wav below shows
    // that no conversion was made.
    writeOgg(dir.filePath("output.ogg"), velm::test::sine(300, 0.5, 0.2));
    EXPECT_EQ(recordingPlaybackURL(dir.path()), dir.filePath("output.wav"));
    EXPECT_FALSE(QFile::exists(dir.filePath("output-converted.wav")));

    // Only converted and wav: the converted file.
    velm::test::TempDir other;
    ASSERT_TRUE(writeWavFile(samples, other.filePath("output.wav"), WavFileOperation::create));
    other.write("output-converted.wav", "c");
    EXPECT_EQ(recordingPlaybackURL(other.path()), other.filePath("output-converted.wav"));
    QFile::remove(other.filePath("output.wav"));
    EXPECT_EQ(recordingPlaybackURL(other.path()), other.filePath("output-converted.wav"));
}

TEST(RecordingAudioFormatTest, OggIsConvertedOnceUntilItChanges)
{
    velm::test::TempDir dir;
    const QString ogg = dir.filePath("output.ogg");
    const QString converted = dir.filePath("output-converted.wav");
    writeOgg(ogg, velm::test::sine(300, 0.5, 0.2));
    // Lies 100 seconds back, so the file converted now is newer than the Ogg file, and the offsets
    // of 10 and 20 seconds used below are still in the past.
    const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-100);
    setModified(ogg, base);

    EXPECT_EQ(recordingPlaybackURL(dir.path()), converted);
    const auto first = readWavFile(converted);
    EXPECT_EQ(first.size(), OggOpusReader::decodeFile(ogg).size());

    // Reused while newer than the Ogg file: a marker sample shows it was not rewritten.
    const float marker[] = {0.5f};
    ASSERT_TRUE(writeWavFile(marker, converted, WavFileOperation::create));
    // The converted file is now 10 seconds newer than the Ogg file, so the lookup must leave it
    // alone and the single marker sample survives.
    setModified(converted, base.addSecs(10));
    EXPECT_EQ(recordingPlaybackURL(dir.path()), converted);
    EXPECT_EQ(readWavFile(converted).size(), 1u);

    // A newer Ogg file is converted again.
    writeOgg(ogg, velm::test::sine(300, 1.0, 0.2));
    // Now the Ogg file, at 20 seconds, is newer than the converted one, at 10, so the cache is
    // stale. The longer tone gives more than 16000 samples, which neither the marker nor the first
    // tone could.
    setModified(ogg, base.addSecs(20));
    EXPECT_EQ(recordingPlaybackURL(dir.path()), converted);
    EXPECT_GT(readWavFile(converted).size(), 16000u);
}

TEST(RecordingAudioFormatTest, OggWithoutAudioOrUnreadableGivesNothing)
{
    velm::test::TempDir dir;
    // Holds just the two header packets with no audio packet after them, so the stream can be
    // opened but gives no samples. No converted file may be left behind, as later lookups would
    // take it for a recording.
    velm::test::writeOggPackets(dir.filePath("output.ogg"),
                                {{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1, 0x38, 1, 0x80, 0x3e, 0, 0, 0, 0, 0},
                                 {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'}});
    EXPECT_EQ(recordingPlaybackURL(dir.path()), std::nullopt);
    EXPECT_FALSE(QFile::exists(dir.filePath("output-converted.wav")));
    dir.write("output.ogg", "garbage");
    EXPECT_EQ(recordingPlaybackURL(dir.path()), std::nullopt);
}
