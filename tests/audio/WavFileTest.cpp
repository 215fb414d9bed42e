/*
 * Checks the WAV writer and the readers against exact bytes, against files made by sox and against
 * headers built by hand. The writer produces 16 kHz mono 16-bit files and appends to that layout
 * alone, leaving other files untouched. The float and 16-bit readers are compared with each other
 * on the same files, and damaged or cut-off input has to be refused. The helpers at the top encode
 * and decode little-endian fields without the code under test, so a mistake there cannot cancel
 * itself out. Some tests need sox on the path.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/WavFile.h"
#include "audio/WavIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace velm;

namespace {

// The casts to quint8 matter where char is signed: a byte of 0x80 or more would otherwise be
// sign-extended and set the higher bytes too. The bytes 2A 00 00 00 give 42. The caller makes sure
// that four bytes exist from at onwards.
std::uint32_t le32(const QByteArray& b, int at)
{
    return std::uint32_t(quint8(b[at])) | std::uint32_t(quint8(b[at + 1])) << 8 | std::uint32_t(quint8(b[at + 2])) << 16
        | std::uint32_t(quint8(b[at + 3])) << 24;
}

// The result is signed because samples are read with it too: the bytes 00 80 give 0x8000, which is
// -32768.
std::int16_t le16(const QByteArray& b, int at)
{
    return std::int16_t(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Puts the lowest byte first and drops what does not fit in the given number of bytes: 48000 is
// 0xBB80, so four bytes come out as 80 BB 00 00.
QByteArray littleEndian(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
    return out;
}

/// A 48 kHz WAV file of `data` as stored; 0xFFFE gives the extensible header
/// of a PCM sub-format. `before` is a chunk ahead of the data.
QByteArray wavFile(int formatTag, int channels, int bits, const QByteArray& data, std::uint32_t announcedBytes,
                   const QByteArray& before = {})
{
    // Bytes per frame, over all channels: 16-bit stereo gives 2 * 16 / 8 = 4, and from it a byte
    // rate of 192000.
    const int blockAlign = channels * bits / 8;
    QByteArray format = littleEndian(std::uint32_t(formatTag), 2) + littleEndian(std::uint32_t(channels), 2) +
                        littleEndian(48000, 4) + littleEndian(std::uint32_t(48000 * blockAlign), 4) +
                        littleEndian(std::uint32_t(blockAlign), 2) + littleEndian(std::uint32_t(bits), 2);
    // The extension is 22 bytes long: 2 for the valid bits, 4 for the channel mask and 16 for the
    // sub-format, of which the first 2 hold the PCM tag. The chunk grows from 16 to 40 bytes.
    if (formatTag == 0xFFFE)
        format += littleEndian(22, 2) + littleEndian(std::uint32_t(bits), 2) + littleEndian(0, 4) + littleEndian(1, 2) +
                  QByteArray(14, '\0');
    // The announced size is written as given and not taken from the data, so a test can make a
    // file that promises more than it holds. The RIFF size below it is the real one.
    const QByteArray body = QByteArray("WAVEfmt ") + littleEndian(std::uint32_t(format.size()), 4) + format + before +
                            "data" + littleEndian(announcedBytes, 4) + data;
    return "RIFF" + littleEndian(std::uint32_t(body.size()), 4) + body;
}

/// Runs in a death-test child: reads the file with only 256 MB of address
/// space to spare; exits 0 when both readers refused it, 1 when one read it.
[[noreturn]] void readWithLittleMemoryToSpare(const QString& path)
{
    // The first number in statm is the size of the address space in pages. It stays 0 when the
    // file cannot be read, which leads to exit code 2 below.
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // The limit is what the process already uses plus 256 MB, as a fixed limit could lie below the
    // present size.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    const rlimit bound{limit, limit};
    // A separate code, so that a failed preparation counts neither as a refusal nor as a
    // successful read. _Exit skips static destructors and exit handlers, which might need memory.
    if (pages == 0 || setrlimit(RLIMIT_AS, &bound) != 0)
        std::_Exit(2);
    std::_Exit(WavIO::readSamples(path).has_value() || WavIO::readPcm16Samples(path).has_value() ? 1 : 0);
}

} // namespace

TEST(WavFileTest, ByteLayoutOfCreateAndAppend)
{
    velm::test::TempDir dir;
    const QString path = dir.filePath("out.wav");
    const float three[] = {0.5f, 1.0f, -1.0f};
    ASSERT_TRUE(writeWavFile(three, path, WavFileOperation::create));
    QByteArray b = dir.read("out.wav");
    // 44 bytes of header and three samples of 2 bytes. The RIFF size leaves out the first 8 bytes,
    // 50 - 8 = 42, and the data size is 6.
    ASSERT_EQ(b.size(), 50);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(le32(b, 4), 42u);
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);
    EXPECT_EQ(le16(b, 22), 1);
    EXPECT_EQ(le32(b, 24), 16000u);
    EXPECT_EQ(le32(b, 28), 32000u);
    EXPECT_EQ(le16(b, 32), 2);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(b.mid(36, 4), "data");
    EXPECT_EQ(le32(b, 40), 6u);
    // 0.5 * 32768 is 16384. 1.0 would be 32768, one more than 16 bits can hold, and is clamped;
    // -1.0 fits exactly.
    EXPECT_EQ(le16(b, 44), 16384);
    EXPECT_EQ(le16(b, 46), 32767);
    EXPECT_EQ(le16(b, 48), -32768);

    const float two[] = {0.25f, -0.25f};
    ASSERT_TRUE(writeWavFile(two, path, WavFileOperation::append));
    b = dir.read("out.wav");
    // Two more samples add 4 bytes, and both size fields must grow with them: 42 to 46 and 6 to
    // 10. Otherwise readers would stop at the old end.
    ASSERT_EQ(b.size(), 54);
    EXPECT_EQ(le32(b, 4), 46u);
    EXPECT_EQ(le32(b, 40), 10u);
    // What the file held is still there, the new samples after it.
    EXPECT_EQ(le16(b, 44), 16384);
    EXPECT_EQ(le16(b, 48), -32768);
    EXPECT_EQ(le16(b, 50), 8192);
    EXPECT_EQ(le16(b, 52), -8192);
}

TEST(WavFileTest, SampleConversionClampsAndRounds)
{
    struct Case {
        float in;
        std::int16_t out;
    };
    // The last two cases land on exactly half a step, 0.5 and -0.5 after scaling. Halves go
    // upwards, to 1 and 0, and not away from zero.
    for (const Case& c : {Case{1.0f, 32767}, Case{-1.0f, -32768}, Case{0.5f, 16384}, Case{2.0f, 32767},
                          Case{-3.0f, -32768}, Case{0.0f, 0}, Case{-0.5f, -16384}, Case{1.0f / 65536, 1},
                          Case{-1.0f / 65536, 0}})
        EXPECT_EQ(WavIO::toPcm16(c.in), c.out) << c.in;
}

TEST(WavFileTest, EmptyWritesFailAndCreateNothing)
{
    velm::test::TempDir dir;
    // Append is tried as well because it creates a missing file when it has samples; without
    // samples it must not leave a bare header behind.
    for (auto op : {WavFileOperation::create, WavFileOperation::append}) {
        EXPECT_FALSE(writeWavFile({}, dir.filePath("none.wav"), op));
        EXPECT_FALSE(QFile::exists(dir.filePath("none.wav")));
    }
}

TEST(WavFileTest, AppendCreatesMissingFileAndRefusesOtherFormats)
{
    velm::test::TempDir dir;
    const float one[] = {0.1f};
    ASSERT_TRUE(writeWavFile(one, dir.filePath("new.wav"), WavFileOperation::append));
    EXPECT_EQ(QFileInfo(dir.filePath("new.wav")).size(), 46);

    // Other rates, channel counts and sample layouts stay as they are.
    struct Case {
        const char* name;
        QStringList soxArguments;
    };
    // Each file departs from 16 kHz mono 16-bit in a single property, so a check that was dropped
    // shows up under its own name.
    const Case cases[] = {
        {"48k.wav", {"-r", "48000", "-c", "1", "-b", "16"}},
        {"stereo.wav", {"-r", "16000", "-c", "2", "-b", "16"}},
        {"float.wav", {"-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32"}},
        {"24bit.wav", {"-r", "16000", "-c", "1", "-b", "24"}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QProcess sox;
        sox.start("sox", QStringList{"-n"} + c.soxArguments + QStringList{path, "synth", "0.1", "sine", "440"});
        ASSERT_TRUE(sox.waitForFinished(30000));
        ASSERT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
        // Comparing the bytes afterwards catches an append that fails but has already altered the
        // header.
        const QByteArray before = dir.read(c.name);
        EXPECT_FALSE(writeWavFile(one, path, WavFileOperation::append)) << c.name;
        EXPECT_EQ(dir.read(c.name), before) << c.name;
    }
    // A file that is not a WAV at all is not touched either.
    dir.write("text.wav", "not a wav file at all, just some text");
    EXPECT_FALSE(writeWavFile(one, dir.filePath("text.wav"), WavFileOperation::append));
    EXPECT_EQ(dir.read("text.wav"), "not a wav file at all, just some text");
}

TEST(WavFileTest, ReadAndDuration)
{
    velm::test::TempDir dir;
    // One second at 16 kHz, so the duration read back below must be 1. The samples may be off by
    // one 16-bit step, 1/32768, from the conversion.
    const auto tone = velm::test::sine(440, 1.0, 0.5);
    ASSERT_TRUE(writeWavFile(tone, dir.filePath("tone.wav"), WavFileOperation::create));
    const auto back = readWavFile(dir.filePath("tone.wav"));
    ASSERT_EQ(back.size(), tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        ASSERT_NEAR(back[i], tone[i], 1.0 / 32768);
    EXPECT_FLOAT_EQ(wavFileDuration(dir.filePath("tone.wav")), 1.0f);
    // A missing file has duration 0, whereas reading it throws.
    EXPECT_EQ(wavFileDuration(dir.filePath("missing.wav")), 0.0f);

    EXPECT_THROW(readWavFile(dir.filePath("missing.wav")), WavFileError);
    // A header without samples.
    const QByteArray header = dir.read("tone.wav").left(44);
    QByteArray empty = header;
    // Bytes 40 to 43 hold the data size; with 0 there the header is consistent but has no samples,
    // which the reader refuses.
    empty[40] = empty[41] = empty[42] = empty[43] = 0;
    dir.write("header.wav", empty);
    EXPECT_THROW(readWavFile(dir.filePath("header.wav")), WavFileError);
    // Fewer frames than the header announces.
    dir.write("short.wav", dir.read("tone.wav").left(1000));
    // 1000 bytes leave 956 for samples, 478 frames, while the header still announces 16000.
    EXPECT_THROW(readWavFile(dir.filePath("short.wav")), WavFileError);
}

TEST(WavFileTest, ReadsOtherPcmLayoutsInterleaved)
{
    velm::test::TempDir dir;
    for (const QStringList& args : {QStringList{"-b", "24"}, QStringList{"-e", "floating-point", "-b", "32"},
                                    QStringList{"-b", "8", "-e", "unsigned-integer"}}) {
        const QString path = dir.filePath("s.wav");
        QProcess sox;
        sox.start("sox", QStringList{"-n", "-r", "22050", "-c", "2"} + args
                             + QStringList{path, "synth", "0.5", "sine", "440", "sine", "880", "vol", "0.5"});
        ASSERT_TRUE(sox.waitForFinished(30000));
        ASSERT_EQ(sox.exitCode(), 0);
        const auto samples = readWavFile(path);
        // Half a second at 22050 Hz is 11025 frames; the two channels are interleaved, which makes
        // 22050 samples.
        ASSERT_EQ(samples.size(), 22050u) << args.join(' ').toStdString();
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::abs(s));
        // The peak shows that the scaling fits the layout: sox was told to halve a full-scale
        // sine, so it must be near 0.5 for 24-bit, float and unsigned 8-bit alike.
        EXPECT_NEAR(peak, 0.5, 0.05) << args.join(' ').toStdString();
        EXPECT_NEAR(wavFileDuration(path), 0.5, 1e-4);
    }
}

TEST(WavFileTest, SixteenBitPcmSamplesAreReadAsStored)
{
    // Holds both ends of the range and values that a swap of the two bytes would change. The count
    // is even, so the same data also makes five whole stereo frames.
    const std::vector<std::int16_t> stored = {0, 1, -1, 32767, -32768, 12345, -12346, 256, -256, 2};
    QByteArray data;
    for (const std::int16_t sample : stored)
        data += littleEndian(std::uint16_t(sample), 2);
    const auto size = std::uint32_t(data.size());
    // RIFF chunks are padded to an even length and the size field does not count the pad: it says
    // 5 while 6 bytes follow. A reader that ignores the padding looks for the data chunk one byte
    // too early.
    const QByteArray oddChunkFirst = QByteArray("LIST") + littleEndian(5, 4) + "abcde" + '\0';
    struct Case {
        const char* name;
        QByteArray file;
        bool readable;
    };
    // This reader converts nothing: 24-bit, 8-bit and float files are refused even though they are
    // well formed. The 24-bit data is cut to 18 bytes for six whole frames, and size + 2 announces
    // one frame more than is there.
    const Case cases[] = {
        {"mono", wavFile(1, 1, 16, data, size), true},
        {"stereo after another chunk", wavFile(1, 2, 16, data, size, oddChunkFirst), true},
        {"extensible header", wavFile(0xFFFE, 1, 16, data, size), true},
        {"24-bit", wavFile(1, 1, 24, data.left(18), 18), false},
        {"8-bit", wavFile(1, 1, 8, data, size), false},
        {"float", wavFile(3, 1, 32, data, size), false},
        {"fewer frames than announced", wavFile(1, 1, 16, data, size + 2), false},
        {"no samples", wavFile(1, 1, 16, {}, 0), false},
        {"not a WAV file", "RIFF but not really a wave file", false},
    };
    velm::test::TempDir dir;
    for (const Case& c : cases) {
        dir.write("s.wav", c.file);
        const auto samples = WavIO::readPcm16Samples(dir.filePath("s.wav"));
        ASSERT_EQ(samples.has_value(), c.readable) << c.name;
        if (samples) {
            EXPECT_EQ(*samples, stored) << c.name;
        }
    }

    // The sounds the build made: the same samples as read as floats.
    const QDir built(QStringLiteral(VELM_SOUNDS_DIR));
    const QStringList names = built.entryList({QStringLiteral("*.wav")}, QDir::Files);
    // Without this check an empty directory would pass, as the loop would have nothing to compare.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QString path = built.filePath(name);
        const auto samples = WavIO::readPcm16Samples(path);
        const auto floats = WavIO::readSamples(path);
        ASSERT_TRUE(samples && floats) << name.toStdString();
        ASSERT_EQ(samples->size(), floats->size()) << name.toStdString();
        std::size_t differing = 0;
        // The comparison can be exact: a float holds each 16-bit value without loss, and scaling
        // by 32768, a power of two, does not round.
        for (std::size_t i = 0; i < samples->size(); ++i)
            differing += float((*samples)[i]) != (*floats)[i] * 32768.0f;
        EXPECT_EQ(differing, 0u) << name.toStdString();
    }
}

TEST(WavFileTest, HeaderAnnouncingMoreThanTheFileHoldsIsRefusedBeforeAllocating)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address-space limit below does not work with the address sanitizer";
#else
    // 44-byte files that announce a 4 GB data chunk. Read in a child whose
    // address space has only 256 MB to spare: allocating first would fail
    // there with std::bad_alloc escaping the reader.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"huge-data-size-16bit.wav", "huge-data-size-8bit.wav"}) {
        const QString path = QStringLiteral(VELM_AUDIO_FIXTURES "/bad-input/") + QLatin1String(name);
        // A missing fixture would also be refused, and the test would pass without having tested
        // the header.
        ASSERT_TRUE(QFileInfo(path).isFile()) << name;
        EXPECT_THROW(readWavFile(path), WavFileError) << name;
        // The child exits 0 when both readers return nothing. An escaping std::bad_alloc would end
        // it in another way and fail the test.
        EXPECT_EXIT(readWithLittleMemoryToSpare(path), ::testing::ExitedWithCode(0), "") << name;
    }
#endif
}
