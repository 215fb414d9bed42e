/*
 * Checks the decoder against files made by the project's own encoder and against hand-made broken
 * ones. Whole files go through decodeFile; the Incremental reader is driven in steps, over
 * finished files, a file copied in slices and one the encoder is still writing. The expected
 * lengths follow one rule: the samples are padded to whole frames of 320, one end frame is added
 * and 104 samples of codec delay are taken off the front. End of file is a state of the last read:
 * it is reached when a read finds nothing new, not when the last byte is taken.
 */
#include "AudioTestAssets.h"
#include "support/TempDir.h"

#include "audio/OggOpusReader.h"
#include "audio/OpusOggStreamEncoder.h"

#include <QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

using namespace velm;

namespace {

// finish completes the stream before the path is returned, so callers read a whole file.
QString encodeFile(const velm::test::TempDir& dir, const QString& name, const std::vector<float>& samples)
{
    const QString path = dir.filePath(name);
    OpusOggStreamEncoder encoder(16000, path);
    encoder.append(samples);
    encoder.finish();
    return path;
}

// One channel gives a header the reader takes; with two it serves as an otherwise identical header
// that must be refused.
std::vector<unsigned char> opusHead(int channels)
{
    std::vector<unsigned char> head{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<unsigned char>(channels),
                                    0x38, 0x01, 0x80, 0x3e, 0, 0, 0, 0, 0};
    return head;
}

void expectInvalidStream(const QString& path, const QString& text)
{
    // Returning normally is a failure too, hence the ADD_FAILURE after the call. An exception of
    // another type passes the catch and fails the test by itself.
    try {
        OggOpusReader::decodeFile(path);
        ADD_FAILURE() << "no error";
    } catch (const OggOpusReaderError& error) {
        EXPECT_EQ(error.kind(), OggOpusReaderError::Kind::invalidStream);
        EXPECT_EQ(error.text(), text);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("invalidStream(\"%1\")").arg(text));
    }
}

} // namespace

TEST(OggOpusReaderTest, DecodesWhatTheEncoderWrote)
{
    velm::test::TempDir dir;
    // 1000 / 16000 of a second at 16 kHz is 1000 samples.
    const auto samples = velm::test::sine(440, 1000.0 / 16000, 0.3);
    const auto decoded = OggOpusReader::decodeFile(encodeFile(dir, "a.ogg", samples));
    // 1000 samples fill three frames and part of a fourth, which is padded; with the end frame
    // that makes 5 x 320 - 104 = 1496.
    EXPECT_EQ(decoded.size(), 5u * 320 - 104);

    // A longer tone comes back as the same tone (after the codec's delay).
    const auto tone = velm::test::sine(440, 1.0, 0.3);
    const auto back = OggOpusReader::decodeFile(encodeFile(dir, "tone.ogg", tone));
    ASSERT_GE(back.size(), tone.size());
    double energyIn = 0, energyOut = 0;
    // Leaves out 0.1 s at either end, where the codec starts up and the tone stops. Energies are
    // compared, not samples, so a small shift in phase does not matter.
    for (std::size_t i = 1600; i < 14400; ++i) {
        energyIn += double(tone[i]) * tone[i];
        energyOut += double(back[i]) * back[i];
    }
    EXPECT_NEAR(energyOut / energyIn, 1.0, 0.2);
}

TEST(OggOpusReaderTest, HeadersOnlyDecodeToNothing)
{
    velm::test::TempDir dir;
    // Both headers are valid and no audio follows: an empty result, not an error.
    velm::test::writeOggPackets(dir.filePath("h.ogg"), {opusHead(1), {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'}});
    EXPECT_TRUE(OggOpusReader::decodeFile(dir.filePath("h.ogg")).empty());
}

TEST(OggOpusReaderTest, BadStreamsFailWithTheirReason)
{
    velm::test::TempDir dir;
    velm::test::writeOggPackets(dir.filePath("notopus.ogg"), {{'V', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, 0}});
    expectInvalidStream(dir.filePath("notopus.ogg"), "bad OpusHead");
    // Only the channel count is wrong here; the next file has the right start but breaks off after
    // ten bytes.
    velm::test::writeOggPackets(dir.filePath("stereo.ogg"), {opusHead(2)});
    expectInvalidStream(dir.filePath("stereo.ogg"), "bad OpusHead");
    velm::test::writeOggPackets(dir.filePath("short.ogg"), {{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1}});
    expectInvalidStream(dir.filePath("short.ogg"), "bad OpusHead");

    // The fixed seed gives the same noise on each run, so a chance page marker cannot turn up in
    // one run and not in another.
    std::mt19937 random(3);
    QByteArray noise(50000, 0);
    for (auto& b : noise)
        b = char(random());
    dir.write("random.ogg", noise);
    expectInvalidStream(dir.filePath("random.ogg"), "no ogg pages found");
}

TEST(OggOpusReaderTest, EmptyAndMissingFilesAreReadErrors)
{
    velm::test::TempDir dir;
    dir.write("empty.ogg", {});
    OggOpusReader::Incremental reader(dir.filePath("empty.ogg"));
    // For the incremental reader an empty file is only one that has nothing yet. decodeFile needs
    // a whole stream and reports the same file as a read error.
    EXPECT_TRUE(reader.readAvailable().empty());
    EXPECT_TRUE(reader.atEOF());
    for (const QString& name : {QStringLiteral("empty.ogg"), QStringLiteral("missing.ogg")}) {
        try {
            OggOpusReader::decodeFile(dir.filePath(name));
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const OggOpusReaderError& error) {
            EXPECT_EQ(error.kind(), OggOpusReaderError::Kind::fileReadError);
        }
    }
}

TEST(OggOpusReaderTest, GrowingFileIsReadIncrementally)
{
    velm::test::TempDir dir;
    const auto samples = velm::test::sine(300, 3.0, 0.25);
    const QString source = encodeFile(dir, "source.ogg", samples);
    const auto whole = OggOpusReader::decodeFile(source);
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    // Copy the file over in uneven slices, reading after each one: every step
    // returns only completed packets, and together they make the whole.
    const QString growing = dir.filePath("growing.ogg");
    QFile out(growing);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    OggOpusReader::Incremental reader(growing);
    std::vector<float> collected;
    int stepsWithNothing = 0;
    // The last slice is shorter, as mid stops at the end of the data.
    for (qsizetype at = 0; at < bytes.size(); at += 777) {
        out.write(bytes.mid(at, 777));
        // QFile buffers its writes; without the flush the reader would look at a file that had not
        // grown.
        out.flush();
        const auto step = reader.readAvailable(65536);
        if (step.empty())
            ++stepsWithNothing;
        collected.insert(collected.end(), step.begin(), step.end());
        // Each of these reads found new bytes, even where they completed no packet, so none may
        // report the end.
        EXPECT_FALSE(reader.atEOF());
    }
    EXPECT_GT(stepsWithNothing, 0); // slices that ended inside a page
    EXPECT_TRUE(reader.readAvailable(65536).empty());
    EXPECT_TRUE(reader.atEOF());
    // Exact equality: cutting the input must not change a single sample.
    EXPECT_EQ(collected, whole);
    EXPECT_EQ(reader.bytesRead(), bytes.size());
}

TEST(OggOpusReaderTest, FollowsAFileTheEncoderIsStillWriting)
{
    velm::test::TempDir dir;
    const QString path = dir.filePath("live.ogg");
    OpusOggStreamEncoder encoder(16000, path);
    OggOpusReader::Incremental reader(path);
    std::size_t total = 0;
    const auto second = velm::test::sine(200, 1.0, 0.2);
    for (int i = 0; i < 3; ++i) {
        encoder.append(second);
        // append only queues the work, so the test waits for it before reading what should be in
        // the file.
        QCoro::waitFor(encoder.flush());
        const auto step = reader.readAvailable();
        total += step.size();
        // Everything up to the last page written (at most 0.5 s behind).
        EXPECT_GE(total + 8000 + 104, std::size_t(i + 1) * 16000) << i;
    }
    encoder.finish();
    while (!reader.atEOF())
        total += reader.readAvailable().size();
    // 48000 samples are exactly 150 frames, so nothing is padded: 151 x 320 - 104 = 48216.
    EXPECT_EQ(total, (std::size_t(48000 / 320) + 1) * 320 - 104);
}

TEST(OggOpusReaderTest, StepLargerThanTheRestThenEOF)
{
    velm::test::TempDir dir;
    const QString path = encodeFile(dir, "b.ogg", velm::test::sine(440, 0.2, 0.3));
    OggOpusReader::Incremental reader(path);
    const auto all = reader.readAvailable(1 << 20);
    // The limit is far above the file's size, so this read took everything, yet the end shows only
    // on the next, empty one.
    EXPECT_FALSE(reader.atEOF());
    EXPECT_FALSE(all.empty());
    EXPECT_TRUE(reader.hasDecoder());
    EXPECT_TRUE(reader.readAvailable(1 << 20).empty());
    EXPECT_TRUE(reader.atEOF());
}

TEST(OggOpusReaderTest, ReadingIntoOneBufferGivesTheSameSamplesInPlace)
{
    // A long dictation is read back into one buffer sized for it: every step
    // appends there, the same samples the step-by-step pieces hold.
    velm::test::TempDir dir;
    const QString path = encodeFile(dir, "long.ogg", velm::test::sine(440, 40.0, 0.3));
    std::vector<float> pieces;
    {
        OggOpusReader::Incremental reader(path);
        while (!reader.atEOF()) {
            const auto piece = reader.readAvailable(65536);
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
    }
    std::vector<float> whole;
    // Room for exactly the samples expected. One sample too many would make the vector move, and
    // the pointer check at the end would show it.
    whole.reserve(pieces.size());
    const float* storage = whole.data();
    OggOpusReader::Incremental reader(path);
    std::size_t appended = 0;
    // readAvailableInto returns how many samples this step added, not the size of the buffer.
    while (!reader.atEOF())
        appended += reader.readAvailableInto(whole, 65536);
    EXPECT_EQ(appended, pieces.size());
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(whole.data(), storage); // never moved to a larger buffer
}
