// WAV files through the C interface: byte-exact files of the writer, the
// reader's forms, appends that must refuse, and writes that fall short.
#include "TestSupport.h"
#include "WavFile.h"
#include "velmodiarize/velmodiarize.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/mount.h>

using namespace diarize;
using namespace diarize::test;

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as WAV stores numbers, whatever the host's order: 0x1234 becomes 34 12. The cast
// keeps just the lowest eight bits.
void put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// Shifts by 0, 8, 16 and 24 bits, so the lowest byte comes first: 16000, or 0x3E80, becomes 80 3E
// 00 00.
void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Copies exactly four characters and no terminator, so a shorter name must be padded, as "fmt "
// is; otherwise the copy would run past the string.
void putTag(Bytes& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

// The defaults describe 16 kHz mono 16-bit PCM, the form the writer is compared with. Fields are
// not checked against each other, so a test can describe a header that contradicts itself.
struct WavLayout {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 16000;
    uint16_t bits = 16;
    Bytes data;
    bool extensible = false;
    bool listChunkFirst = false;
    // Negative means the true size of data. Any other value goes into the data chunk's size field
    // as it is, while the bytes that follow stay the same.
    int64_t declaredData = -1; // a header that lies about the data size
};

// Appends the chunks in file order and patches the RIFF size last, when the length is known. Only
// the data size can be made to lie; the RIFF size always matches the bytes built.
Bytes makeWav(const WavLayout& layout)
{
    Bytes b;
    putTag(b, "RIFF");
    put32(b, 0); // filled below
    putTag(b, "WAVE");
    if (layout.listChunkFirst) {
        putTag(b, "LIST");
        // The declared 5 leaves out the pad byte, so a reader has to skip 6 bytes to reach the
        // next chunk. The whole chunk takes 8 + 6 = 14 bytes and moves the samples from offset 44
        // to 58.
        put32(b, 5);
        b.insert(b.end(), {'I', 'N', 'F', 'O', 'x', 0}); // odd size, one pad byte
    }
    putTag(b, "fmt ");
    // The extensible form adds a 2-byte length and 22 bytes of extension to the basic 16, which
    // makes 40.
    put32(b, layout.extensible ? 40 : 16);
    // For the extensible form this field holds just the marker; the real format code follows as
    // the first two bytes of the sub-format.
    put16(b, layout.extensible ? 0xFFFE : layout.format);
    put16(b, layout.channels);
    put32(b, layout.rate);
    // Bytes per frame over all channels: 2 * 16 / 8 = 4 for 16-bit stereo. Zero channels give 0,
    // and 12 bits round down to 1, which the damaged-file cases pass on as they are.
    const uint16_t align = static_cast<uint16_t>(layout.channels * layout.bits / 8);
    // Computed in 32 bits; even the 2000000000 Hz case with 2-byte frames gives 4000000000, which
    // still fits.
    put32(b, layout.rate * align);
    put16(b, align);
    put16(b, layout.bits);
    if (layout.extensible) {
        // Counts what follows: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format
        // identifier.
        put16(b, 22);
        put16(b, layout.bits);
        put32(b, 0);
        put16(b, layout.format);
        b.insert(b.end(), 14, 0x11); // rest of the sub-format identifier
    }
    putTag(b, "data");
    put32(b, layout.declaredData >= 0 ? static_cast<uint32_t>(layout.declaredData)
                                      : static_cast<uint32_t>(layout.data.size()));
    b.insert(b.end(), layout.data.begin(), layout.data.end());
    // The RIFF size leaves out its own tag and size field, hence the 8. It is copied in the host's
    // byte order, so the helper needs a little-endian machine, as le32At does.
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(&b[4], &riff, 4);
    return b;
}

// The cast to unsigned keeps the bit pattern, so -32768 is stored as 00 80.
Bytes pcm16(std::initializer_list<int16_t> values)
{
    Bytes b;
    for (int16_t v : values)
        put16(b, static_cast<uint16_t>(v));
    return b;
}

// What the library writes for these 16-bit values: 44-byte header, samples.
Bytes ownFile(const std::vector<int16_t>& values)
{
    Bytes data;
    for (int16_t v : values)
        put16(data, static_cast<uint16_t>(v));
    // With the defaults the header is 12 bytes of RIFF, 24 of format and 8 of data header: the 44
    // bytes the writer must match.
    WavLayout layout;
    layout.data = data;
    return makeWav(layout);
}

struct Output {
    std::string out, err;
};

// Both streams are captured because the library splits its messages: WAV problems go to stdout,
// refused parameters of readWavFile2 to stderr. A failed EXPECT inside the call still fails the
// test, but its text is printed to stdout and so lands in out.
template <typename Call> Output captured(Call call)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    Output output;
    output.err = testing::internal::GetCapturedStderr();
    output.out = testing::internal::GetCapturedStdout();
    return output;
}

// Copies the samples and frees the library's buffer, so callers hold no raw pointer. A failed read
// and an empty one both give an empty vector. The count covers all channels: two stereo frames
// count as 4.
std::vector<float> readAll(const std::string& path, int32_t& count)
{
    float* samples = readWavFile2(path.c_str(), &count);
    std::vector<float> result;
    if (samples)
        result.assign(samples, samples + count);
    diar_free_samples(samples);
    return result;
}

// Copies the bytes because the offset need not be aligned for a uint32_t. The caller must ensure
// that four bytes exist at that offset.
uint32_t le32At(const Bytes& b, std::size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

} // namespace

TEST(DiarizeWavTest, WritesTheFixedLayoutByteForByte)
{
    TemporaryFolder folder;
    const std::string path = folder.file("out.wav");
    const std::vector<float> samples = {
        0.0f, 0.5f, 1.0f, -1.0f, 1.5f, -2.0f, -0.00001f, 0.25f, std::numeric_limits<float>::quiet_NaN()};
    ASSERT_TRUE(diar_write_wav_simple(path.c_str(), samples.data(), static_cast<int32_t>(samples.size())));
    // Samples scale by 32768 and are limited to the 16-bit range: 0.5 gives 16384, while 1.0 would
    // give 32768 and is held at 32767. -1.0 fits exactly, -0.00001 is about -0.33 and becomes 0,
    // and NaN is written as 0.
    EXPECT_EQ(readBytes(path), ownFile({0, 16384, 32767, -32768, 32767, -32768, 0, 8192, 0}));

    const std::vector<float> second(16000, 0.0f);
    ASSERT_TRUE(diar_write_wav_simple(path.c_str(), second.data(), 16000)) << "writing replaces the file";
    const Bytes bytes = readBytes(path);
    EXPECT_EQ(bytes.size(), 32044u);
    // Offset 4 holds the RIFF size, 32044 - 8, and offset 40 the data size, 16000 samples of 2
    // bytes.
    EXPECT_EQ(le32At(bytes, 4), 32036u);
    EXPECT_EQ(le32At(bytes, 40), 32000u);
    EXPECT_FLOAT_EQ(diar_get_wav_duration(path.c_str()), 1.0f);
}

TEST(DiarizeWavTest, AppendsToItsOwnFiles)
{
    TemporaryFolder folder;
    const std::string fresh = folder.file("fresh.wav"), written = folder.file("written.wav");
    // Opposite signs make the seam visible, and both values are exact in 16 bits, so they can be
    // compared for equality after reading back.
    const std::vector<float> first(16000, 0.5f), more(8000, -0.5f);
    ASSERT_TRUE(diar_append_to_wav_simple(fresh.c_str(), first.data(), 16000));
    ASSERT_TRUE(diar_write_wav_simple(written.c_str(), first.data(), 16000));
    EXPECT_EQ(readBytes(fresh), readBytes(written)) << "appending to nothing writes the same file";

    ASSERT_TRUE(diar_append_to_wav_simple(fresh.c_str(), more.data(), 8000));
    const Bytes bytes = readBytes(fresh);
    // 24000 samples of 2 bytes plus the 44-byte header. An append has to raise both size fields
    // too, or readers would miss the new samples.
    ASSERT_EQ(bytes.size(), 48044u);
    EXPECT_EQ(le32At(bytes, 4), 48036u);
    EXPECT_EQ(le32At(bytes, 40), 48000u);
    int32_t count = 0;
    const std::vector<float> read = readAll(fresh, count);
    ASSERT_EQ(count, 24000);
    // The last old sample and the first new one: the append neither overwrites nor leaves a gap.
    EXPECT_EQ(read[15999], 0.5f);
    EXPECT_EQ(read[16000], -0.5f);
}

TEST(DiarizeWavTest, RefusesToAppendToOtherFilesAndLeavesThemAlone)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* line;
    };
    WavLayout rate44;
    rate44.rate = 44100;
    rate44.data = pcm16({1, 2});
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = pcm16({1, 2});
    WavLayout eightBit;
    eightBit.bits = 8;
    eightBit.data = {128, 129};
    WavLayout floats;
    floats.format = 3;
    floats.bits = 32;
    floats.data = Bytes(8, 0);
    // The sample format is right here, but the extra chunk moves the data away from offset 44, so
    // this case is refused for its layout and not its format.
    WavLayout chunked;
    chunked.listChunkFirst = true;
    chunked.data = pcm16({1, 2});
    WavLayout lying;
    lying.data = pcm16({1, 2});
    // The header claims 4000 bytes where 4 follow, so its size cannot tell where new samples
    // should go.
    lying.declaredData = 4000;
    const std::vector<Case> cases = {
        {"44.1 kHz", makeWav(rate44), "Format mismatch. Cannot append data with different format.\n"},
        {"stereo", makeWav(stereo), "Format mismatch. Cannot append data with different format.\n"},
        {"8-bit", makeWav(eightBit), "Format mismatch. Cannot append data with different format.\n"},
        {"float", makeWav(floats), "Format mismatch. Cannot append data with different format.\n"},
        {"chunk before the data", makeWav(chunked), "not in the 44-byte layout"},
        {"header larger than the file", makeWav(lying), "not in the 44-byte layout"},
        {"not a WAV file", Bytes{'h', 'e', 'l', 'l', 'o'}, "Failed to open WAV file for format checking.\n"},
        {"empty file", Bytes{}, "Failed to open WAV file for format checking.\n"},
    };
    TemporaryFolder folder;
    const std::vector<float> samples(100, 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("target.wav");
        writeBytes(path, c.bytes);
        // Starts as true, so the expectation below holds only if the call really returned false.
        bool appended = true;
        const Output output =
            captured([&] { appended = diar_append_to_wav_simple(path.c_str(), samples.data(), 100); });
        EXPECT_FALSE(appended);
        EXPECT_NE(output.out.find(c.line), std::string::npos) << output.out;
        EXPECT_EQ(output.err, "");
        // Compares the whole file, header included: a refusal must come before the first write.
        EXPECT_EQ(readBytes(path), c.bytes);
    }
    const Output none = captured([&] { EXPECT_FALSE(diar_append_to_wav_simple("/tmp/x.wav", nullptr, 3)); });
    EXPECT_EQ(none.out, "No samples provided to diar_append_to_wav_simple\n");
}

TEST(DiarizeWavTest, ReadsTheCommonForms)
{
    struct Case {
        const char* name;
        WavLayout layout;
        std::vector<float> expected;
    };
    auto layout = [](uint16_t format, uint16_t bits, Bytes data, bool extensible = false, uint16_t channels = 1) {
        WavLayout s;
        s.format = format;
        s.bits = bits;
        s.data = std::move(data);
        s.extensible = extensible;
        s.channels = channels;
        return s;
    };
    // Floats and doubles are copied as the host stores them, which is the little-endian form that
    // format code 3 uses in a WAV file.
    Bytes f32(8), f64(16);
    const float fv[2] = {0.25f, -1.5f};
    const double dv[2] = {0.125, -0.5};
    std::memcpy(f32.data(), fv, 8);
    std::memcpy(f64.data(), dv, 16);
    // Integer samples are divided by half their range. 8-bit samples are unsigned around 128, so
    // 192 gives 64 / 128 = 0.5; in 24 bits 0x400000 / 0x800000 gives the same. All values are
    // exact in a float, so whole vectors can be compared.
    const std::vector<Case> cases = {
        {"8-bit", layout(1, 8, {0, 128, 192}), {-1.0f, 0.0f, 0.5f}},
        {"16-bit", layout(1, 16, pcm16({-32768, 16384})), {-1.0f, 0.5f}},
        {"24-bit", layout(1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}), {-1.0f, 0.5f}},
        {"32-bit", layout(1, 32, {0, 0, 0, 0x80, 0, 0, 0, 0x40}), {-1.0f, 0.5f}},
        {"float", layout(3, 32, f32), {0.25f, -1.5f}},
        {"double", layout(3, 64, f64), {0.125f, -0.5f}},
        {"extensible 16-bit", layout(1, 16, pcm16({16384}), true), {0.5f}},
        {"stereo keeps channels interleaved",
         layout(1, 16, pcm16({16384, -16384, 8192, -8192}), false, 2),
         {0.5f, -0.5f, 0.25f, -0.25f}},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("in.wav");
        writeBytes(path, makeWav(c.layout));
        int32_t count = -1;
        EXPECT_EQ(readAll(path, count), c.expected);
        EXPECT_EQ(count, static_cast<int32_t>(c.expected.size()));
    }
    WavLayout listed;
    listed.listChunkFirst = true;
    listed.data = pcm16({16384});
    writeBytes(folder.file("listed.wav"), makeWav(listed));
    int32_t count = 0;
    EXPECT_EQ(readAll(folder.file("listed.wav"), count), std::vector<float>{0.5f}) << "chunks before the data";
}

TEST(DiarizeWavTest, RefusesDamagedFiles)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* line;
        // Expected from diar_get_wav_duration, which can succeed on a file that readWavFile2
        // refuses.
        float duration;
    };
    auto withFormat = [](uint16_t channels, uint32_t rate, uint16_t bits) {
        WavLayout s;
        s.channels = channels;
        s.rate = rate;
        s.bits = bits;
        s.data = pcm16({1, 2});
        return makeWav(s);
    };
    WavLayout lying;
    lying.data = pcm16({1, 2, 3, 4});
    // At 2 bytes a frame the claim is 1000000000 frames, but only 4 are there. Reading fails
    // outright and returns no partial samples, while the duration counts what the file really
    // holds: 4 / 16000 of a second.
    lying.declaredData = 2000000000;
    WavLayout empty;
    Bytes truncatedHeader = makeWav(empty);
    // The format chunk spans bytes 12 to 35, so a cut at 30 ends inside it.
    truncatedHeader.resize(30);
    const std::vector<Case> cases = {
        {"header claims more data than the file", makeWav(lying),
         "Failed to read all frames. Read 4 out of 1000000000.", 4.0f / 16000},
        {"no samples", makeWav(empty), "", 0.0f},
        {"zero channels", withFormat(0, 16000, 16), "Failed to open WAV file.", 0.0f},
        {"absurd rate", withFormat(1, 2000000000, 16), "Failed to open WAV file.", 0.0f},
        {"zero rate", withFormat(1, 0, 16), "Failed to open WAV file.", 0.0f},
        {"unknown bit depth", withFormat(1, 16000, 12), "Failed to open WAV file.", 0.0f},
        {"header cut short", truncatedHeader, "Failed to open WAV file.", 0.0f},
        {"not a WAV file", Bytes(100, 'x'), "Failed to open WAV file.", 0.0f},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("bad.wav");
        writeBytes(path, c.bytes);
        int32_t count = -1;
        float* samples = nullptr;
        const Output output = captured([&] { samples = readWavFile2(path.c_str(), &count); });
        EXPECT_EQ(samples, nullptr);
        EXPECT_EQ(count, 0);
        // The case without samples has an empty line, which find matches in any output, so its
        // printed text is not checked.
        EXPECT_NE(output.out.find(c.line), std::string::npos) << output.out;
        EXPECT_FLOAT_EQ(diar_get_wav_duration(path.c_str()), c.duration);
    }
    // The shared damaged files: sizes far beyond what they hold.
    for (const char* name : {"huge-data-size-16bit.wav", "huge-data-size-8bit.wav"}) {
        const std::string path = std::string(VELMODIARIZE_TEST_DATA) + "/bad-input/wav/" + name;
        // Files that are absent are passed over quietly, so the test still runs without the shared
        // data.
        if (!std::filesystem::exists(path))
            continue;
        int32_t count = -1;
        float* samples = nullptr;
        // Captured only to keep the messages out of the test log; the result is checked through
        // the pointer and count.
        captured([&] { samples = readWavFile2(path.c_str(), &count); });
        EXPECT_EQ(samples, nullptr) << name;
        EXPECT_EQ(count, 0) << name;
    }
    // The output is compared as a whole below, so the calls matter together: the missing file
    // prints the first line, the null path goes to stderr, the duration of a missing file prints
    // nothing, and the null duration prints the last line.
    const Output missing = captured([&] {
        int32_t count = -1;
        EXPECT_EQ(readWavFile2("/no/such.wav", &count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(readWavFile2(nullptr, &count), nullptr);
        EXPECT_EQ(diar_get_wav_duration("/no/such.wav"), 0.0f);
        EXPECT_EQ(diar_get_wav_duration(nullptr), 0.0f);
    });
    EXPECT_EQ(missing.out, "Failed to open WAV file.\nInvalid file path in diar_get_wav_duration\n");
    EXPECT_EQ(missing.err, "Velmodiarize error: Invalid parameters in readWavFile2\n");
}

TEST(DiarizeWavTest, DurationOfFramesAtTheFileRate)
{
    TemporaryFolder folder;
    WavLayout layout;
    // 24000 frames of 2 bytes at 16000 Hz last 1.5 seconds.
    layout.data = Bytes(24000 * 2, 0);
    writeBytes(folder.file("a.wav"), makeWav(layout));
    EXPECT_FLOAT_EQ(diar_get_wav_duration(folder.file("a.wav").c_str()), 1.5f);
}

TEST(DiarizeWavTest, AWriteThatFallsShortIsAFailure)
{
    const std::vector<float> samples(16000, 0.25f);
    // On Linux this device opens normally but refuses writes for lack of space, so the failure
    // appears only if the writer checks that its data went out.
    if (std::filesystem::exists("/dev/full")) {
        bool written = true;
        const Output output = captured([&] { written = diar_write_wav_simple("/dev/full", samples.data(), 16000); });
        EXPECT_FALSE(written) << "a full device is not a written recording";
        EXPECT_NE(output.out.find("Failed to write WAV file."), std::string::npos);
    }

    // An append that runs out of room gives the file back as it was.
    TemporaryFolder folder;
    const std::filesystem::path mountPoint = folder.path() / "small";
    std::filesystem::create_directories(mountPoint);
    // 48k is 49152 bytes: the first recording of 32044 fits, but the 64044 needed after the append
    // do not. The skip ends the test here; the checks on the full device have already run.
    if (::mount("velmodiarize-test", mountPoint.c_str(), "tmpfs", 0, "size=48k") != 0)
        GTEST_SKIP() << "a size-limited tmpfs cannot be mounted here (needs root)";
    // Unmounts on each way out, including a failed ASSERT. It is declared after folder and so
    // destroyed first, which frees the mount point before the temporary folder goes away.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mountPoint.string()};
    const std::string path = (mountPoint / "recording.wav").string();
    ASSERT_TRUE(diar_write_wav_simple(path.c_str(), samples.data(), 16000));
    const Bytes before = readBytes(path);
    bool appended = true;
    captured([&] { appended = diar_append_to_wav_simple(path.c_str(), samples.data(), 16000); });
    EXPECT_FALSE(appended);
    // Covers the header as well as the samples: neither size field may keep the longer length.
    EXPECT_EQ(readBytes(path), before);
}
