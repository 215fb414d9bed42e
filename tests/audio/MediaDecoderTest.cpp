/*
 * Decodes the same spoken text from many containers and codecs and compares length and loudness
 * with a 16 kHz mono reference, since lossy codecs and resampling rule out comparing samples.
 * Damaged, random, empty and missing files must give an empty result from decodeRecordedFile, and
 * where the throwing MediaDecoder is tried as well it must raise MediaDecodeError. The reference
 * speech is made once and shared by the tests through a static.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/MediaDecoder.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/RecordedFileDecoder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace velm;

namespace {

// The root of the mean square, used as a measure of loudness. Empty input gives 0 instead of
// dividing by zero.
double rms(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

/// Speech at 16 kHz mono, and the same speech as interleaved stereo at 44.1 kHz.
struct Speech {
    std::vector<float> mono16k;
    std::vector<float> stereo44k;
};

// Filled on the first call and kept in memory, so it outlives the folder it was made in. Later
// calls ignore their folder, unless the first attempt gave no speech, in which case it is tried
// again.
const Speech& speech(const QString& folder)
{
    static Speech s;
    if (s.mono16k.empty()) {
        s.mono16k = velm::test::speechSamples(folder);
        const QString wav = velm::test::makeSpeechFile(folder, "stereo44.wav", 44100, 2);
        s.stereo44k = MediaDecoder::decode(wav, MediaDecoder::Output{}).samples;
    }
    return s;
}

} // namespace

TEST(MediaDecoderTest, CommonFormatsBecome16kHzMono)
{
    velm::test::TempDir dir;
    const Speech& s = speech(dir.path());
    ASSERT_FALSE(s.mono16k.empty());
    const double seconds = double(s.mono16k.size()) / 16000;
    const double level = rms(s.mono16k);

    struct Case {
        const char* name;
        const char* how; // "sox" or an FFmpeg encoder name
    };
    const Case cases[] = {
        {"speech.wav", "sox"},  {"speech.flac", "sox"},   {"speech.vorbis.ogg", "sox"},
        {"speech.mp3", "libmp3lame"}, {"speech.m4a", "aac"}, {"speech.mp4", "aac"},
        {"speech.webm", "libopus"}, {"speech.mka", "flac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path;
        if (QString(c.how) == "sox") {
            path = velm::test::makeSpeechFile(dir.path(), c.name, 44100, 2);
        } else {
            path = dir.filePath(c.name);
            // The Opus encoder does not take 44.1 kHz, so this one case needs its samples at 48
            // kHz.
            const int rate = QString(c.how) == "libopus" ? 48000 : 44100;
            auto samples = s.stereo44k;
            if (rate == 48000) {
                // Good enough for a test asset: the FFmpeg encoder resamples nothing itself.
                samples = MediaDecoder::decode(velm::test::makeSpeechFile(dir.path(), "stereo48.wav", 48000, 2),
                                               MediaDecoder::Output{})
                              .samples;
            }
            ASSERT_TRUE(velm::test::encodeWithFfmpeg(samples, rate, 2, c.how, path));
        }
        ASSERT_FALSE(path.isEmpty());
        const auto decoded = decodeRecordedFile(path);
        // Allows 0.1 s, or 1600 samples, because lossy codecs may pad the start or end of a track.
        EXPECT_NEAR(double(decoded.size()) / 16000, seconds, 0.1);
        // A ratio, so the allowed 25% does not depend on how loud the voice is.
        EXPECT_NEAR(rms(decoded) / level, 1.0, 0.25);
    }
}

TEST(MediaDecoderTest, OggOpusGoesThroughTheOggReaderWhateverTheCase)
{
    velm::test::TempDir dir;
    // The upper-case extension is the point of this test: it must be treated like .ogg.
    const QString path = dir.filePath("REC.OGG");
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(velm::test::sine(440, 1000.0 / 16000, 0.3));
    encoder.finish();
    // That is 1496 samples, not the 1000 put in: the result is not trimmed to the length of the
    // input.
    EXPECT_EQ(decodeRecordedFile(path).size(), 5u * 320 - 104);

    dir.write("empty.ogg", {});
    EXPECT_TRUE(decodeRecordedFile(dir.filePath("empty.ogg")).empty());
    // 4000 times the letter z holds no OggS mark, so there is no page to be found, unlike the file
    // above that has no bytes at all.
    dir.write("nopages.ogg", QByteArray(4000, 'z'));
    EXPECT_TRUE(decodeRecordedFile(dir.filePath("nopages.ogg")).empty());
}

TEST(MediaDecoderTest, StereoAt44100ComesBackAt16000Mono)
{
    velm::test::TempDir dir;
    const QString path = velm::test::makeSpeechFile(dir.path(), "s.wav", 44100, 2);
    const auto decoded = decodeRecordedFile(path);
    const auto reference = speech(dir.path()).mono16k;
    ASSERT_FALSE(decoded.empty());
    // Allows 160 samples, 10 ms, between speech resampled here from 44.1 kHz and speech made at 16
    // kHz.
    EXPECT_NEAR(double(decoded.size()), double(reference.size()), 16000 * 0.01);
    EXPECT_NEAR(rms(decoded) / rms(reference), 1.0, 0.1);
}

TEST(MediaDecoderTest, BadAndTruncatedFilesGiveNothing)
{
    velm::test::TempDir dir;
    const Speech& s = speech(dir.path());
    ASSERT_FALSE(s.stereo44k.empty());

    std::vector<QString> truncated;
    truncated.push_back(velm::test::makeSpeechFile(dir.path(), "t.wav", 16000, 1));
    truncated.push_back(velm::test::makeSpeechFile(dir.path(), "t.flac", 44100, 2));
    const QString m4a = dir.filePath("t.m4a");
    ASSERT_TRUE(velm::test::encodeWithFfmpeg(s.stereo44k, 44100, 2, "aac", m4a));
    truncated.push_back(m4a);
    for (const QString& path : truncated) {
        SCOPED_TRACE(path.toStdString());
        // Decoded whole first, so that the empty result afterwards can only come from the cut.
        ASSERT_FALSE(decodeRecordedFile(path).empty());
        velm::test::truncateFile(path, 0.6);
        // Although 60% of the bytes are there, the part that could be decoded is not handed out; a
        // cut recording counts as a failure.
        EXPECT_TRUE(decodeRecordedFile(path).empty());
        EXPECT_THROW(MediaDecoder::decodeForTranscription(path), MediaDecodeError);
    }

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(11);
    QByteArray noise(30000, 0);
    for (auto& b : noise)
        b = char(random());
    // The same noise under three known extensions and none at all, so the name alone must not get
    // it accepted.
    for (const char* name : {"noise.mp3", "noise.wav", "noise.m4a", "noise"}) {
        dir.write(name, noise);
        EXPECT_TRUE(decodeRecordedFile(dir.filePath(name)).empty()) << name;
    }
    dir.write("empty.wav", {});
    EXPECT_TRUE(decodeRecordedFile(dir.filePath("empty.wav")).empty());
    EXPECT_TRUE(decodeRecordedFile(dir.filePath("missing.mp3")).empty());
    dir.write("text.txt", "hello there, this is not audio");
    EXPECT_TRUE(decodeRecordedFile(dir.filePath("text.txt")).empty());
}

TEST(MediaDecoderTest, SampleRatesNoRecordingHasAreRefusedBeforeTheResampler)
{
    // A few KB each, announcing 268 MHz, 2.1 GHz (WAV) and 738 MHz (Sun audio).
    for (const char* name : {"huge-sample-rate-268MHz.wav", "huge-sample-rate-2GHz.wav", "au-sample-rate-738MHz.au"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(VELM_AUDIO_FIXTURES "/bad-input/") + QLatin1String(name);
        // A missing fixture would also fail to decode, so its presence is checked first.
        ASSERT_TRUE(QFile::exists(path));
        try {
            MediaDecoder::decode(path, MediaDecoder::Output{16000, 1, true});
            ADD_FAILURE() << "decoded";
        } catch (const MediaDecodeError& error) {
            // The start of the message is compared because an error from a later stage could have
            // the same type. This text shows that the rate itself was refused.
            EXPECT_TRUE(
                error.localizedDescription().startsWith(QStringLiteral("The audio track's format is out of range")))
                << error.localizedDescription().toStdString();
        }
        EXPECT_TRUE(decodeRecordedFile(path).empty());
    }
}
