/*
 * Checks the decoders and the audio file writer with the codec module in place, absent and
 * unloadable. The throwing entry points must all report the same error code with a message the
 * user can act on, while decodeRecordedFile answers with an empty result. The search paths are
 * static state shared by the whole program, so a scope object changes them and puts them back. The
 * last test reads a track in chunks and compares it with the same track decoded in one go.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/AudioFile.h"
#include "audio/MediaCodecModule.h"
#include "audio/MediaDecoder.h"
#include "audio/MediaStreamDecoder.h"
#include "audio/RecordedFileDecoder.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// Points the loader somewhere else for one test, and back afterwards.
class SearchPathsOverride {
public:
    explicit SearchPathsOverride(const QStringList& paths) { MediaCodecModule::setSearchPaths(paths); }
    // An empty list brings back the default places, which the decode at the end of the
    // missing-module test depends on.
    ~SearchPathsOverride() { MediaCodecModule::setSearchPaths({}); }
};

void expectMissingModule(const Error& error)
{
    EXPECT_EQ(error.code(), kMediaCodecMissingCode);
    // Written for the user: what is wrong and what to do about it.
    EXPECT_TRUE(error.localizedDescription().contains(MediaCodecModule::fileName()))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("Reinstall")));
}

} // namespace

TEST(MediaCodecModuleTest, FoundInTheBuildTreeAfterThePlaceBesideTheProgram)
{
    // Loaded from the build tree by this test program, after the default places.
    const QStringList paths = MediaCodecModule::searchPaths();
    ASSERT_GE(paths.size(), 2);
    // The slash in front makes this match the whole file name, not just the end of a longer one.
    EXPECT_TRUE(paths.first().endsWith(QLatin1Char('/') + MediaCodecModule::fileName()));
    velm::test::TempDir dir;
    const QString wav = velm::test::makeSpeechFile(dir.path(), "s.wav", 16000, 1);
    const DecodedAudio audio = MediaDecoder::decode(wav, {});
    EXPECT_EQ(audio.sampleRate, 16000);
    EXPECT_GT(audio.frameCount(), 0u);
}

TEST(MediaCodecModuleTest, AMissingOrBrokenModuleIsAnErrorTheUserCanAct)
{
    velm::test::TempDir dir;
    const QString wav = velm::test::makeSpeechFile(dir.path(), "s.wav", 16000, 1);
    // Has the right name but cannot be loaded. It must lead to the same error as a path where
    // nothing exists.
    const QString notAModule = dir.write("libvelm_media_codec.so", "not a shared library");
    for (const QString& path : {dir.filePath("nowhere/libvelm_media_codec.so"), notAModule}) {
        SCOPED_TRACE(path.toStdString());
        // Lives for one pass of the loop, so the defaults are back before the next path is tried
        // and before the decode after the loop.
        const SearchPathsOverride override({path});
        try {
            MediaDecoder::decode(wav, {});
            ADD_FAILURE() << "decoded without the module";
        } catch (const MediaDecodeError& error) {
            expectMissingModule(error);
        }
        try {
            // The constructor has to fail already, not the first read.
            MediaStreamDecoder decoder(wav);
            ADD_FAILURE() << "opened without the module";
        } catch (const MediaDecodeError& error) {
            expectMissingModule(error);
        }
        // 160 frames are 10 ms at 16 kHz. The write is caught as Error, the base type, where the
        // two decoders above throw MediaDecodeError.
        auto buffer = PcmBuffer::create(*AudioFormat::standard(16000, 1), 160);
        ASSERT_TRUE(buffer);
        buffer->setFrameLength(160);
        try {
            AudioFile::writeToNewFile(*buffer, dir.filePath("out.caf"));
            ADD_FAILURE() << "wrote without the module";
        } catch (const Error& error) {
            expectMissingModule(error);
        }
        // This entry point does not throw; the failure shows as an empty result.
        EXPECT_TRUE(decodeRecordedFile(wav).empty());
    }
    // Found again once it is back.
    EXPECT_EQ(MediaDecoder::decode(wav, {}).sampleRate, 16000);
}

TEST(MediaCodecModuleTest, StreamingReadsTheWholeTrackAndRefusesATruncatedOne)
{
    velm::test::TempDir dir;
    const QString wav = velm::test::makeSpeechFile(dir.path(), "s.wav", 44100, 2);
    const DecodedAudio whole = MediaDecoder::decode(wav, {});
    MediaStreamDecoder decoder(wav);
    EXPECT_EQ(decoder.sampleRate(), 44100);
    EXPECT_EQ(decoder.channels(), 2);
    EXPECT_EQ(decoder.lengthFrames(), std::int64_t(whole.frameCount()));
    std::vector<float> chunk(1000 * 2);
    std::vector<float> streamed;
    // read() counts frames while the buffer counts floats, so n stereo frames are n * 2 values.
    // The last chunk may be shorter than 1000 frames, and 0 ends the loop.
    while (std::size_t n = decoder.read(chunk.data(), 1000))
        streamed.insert(streamed.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n * 2));
    EXPECT_EQ(decoder.position(), std::int64_t(whole.frameCount()));
    // Exact equality: cutting the track into chunks must not change a single sample.
    EXPECT_EQ(streamed, whole.samples);

    // The check the program hands the module: a WAV header announcing more
    // than the file holds.
    velm::test::truncateFile(wav, 0.5);
    // Opening still succeeds, as the header is intact; the error has to come from reading. If
    // read() just returned 0 at the cut, the loop would end quietly and the test would fail.
    MediaStreamDecoder truncated(wav);
    EXPECT_THROW(
        {
            while (truncated.read(chunk.data(), 1000) > 0) {
            }
        },
        MediaDecodeError);
}
