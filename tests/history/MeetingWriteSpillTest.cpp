// The copy of what a full disk refused of a meeting's audio, byte for byte
// at its place in the stream, whatever parts of the refused writes the disk
// took in between, and put back after the bytes the file holds.
#include "history/MeetingWriteSpill.h"

#include "history/RecordingMetadataWriter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velm {
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MeetingWriteSpillTest, RefusedAudioIsCopiedAtItsPlaceAndPutBackAfterWhatTheFileHolds)
{
    test::TempDir dir;
    const QString folder = dir.filePath("recordings/1714554000");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString audio = QDir(folder).filePath("output.ogg");
    QByteArray onDisk(100, 'h');
    MeetingWriteSpill spill(dir.filePath("held"), folder);

    // Refused at 100; tried again with new bytes, of which the disk took
    // "AAAABB" and refused the rest; tried again with more.
    spill.audioRefused(100, "AAAA", 4);
    onDisk += "AAAABB";
    spill.audioRefused(106, "CCCC", 4);
    spill.audioRefused(106, "CCCCDD", 6);
    ASSERT_TRUE(spill.holdsCopy());
    const QByteArray copy = contents(QDir(spill.location()).filePath(MeetingWriteSpill::kAudioFileName));
    ASSERT_EQ(copy.size(), 12);
    EXPECT_EQ(copy.left(4), QByteArray("AAAA"));
    EXPECT_EQ(copy.mid(6), QByteArray("CCCCDD")) << "at its place in the stream";

    QFile file(audio);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(onDisk);
    file.close();
    const RecordingMetadataWriter writer;
    const std::vector<MeetingWriteSpill::Restored> restored = MeetingWriteSpill::restore(dir.filePath("held"), dir.filePath("recordings"), writer);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_FALSE(restored[0].stillHeld);
    EXPECT_EQ(contents(audio), onDisk + "CCCCDD");
    EXPECT_FALSE(QFileInfo::exists(spill.location()));
}

} // namespace
} // namespace velm
