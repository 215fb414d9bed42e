/*
 * Follows a pasted picture on its way into the composer. Clipboard data is first read into an
 * image type or a list of file paths, image bytes are then turned into PNG or refused with a
 * reason, and a folder with private rights keeps the saved files until they have been out of use
 * for a while. The clipboard and conversion cases work on data built in memory. The folder cases
 * write real files but take their time from a manual scheduler, so expiry is reached without
 * waiting.
 */
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/recording/ClipboardAttachments.h"
#include "ui/recording/PastedImageFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

namespace velm {
namespace {

// Gives the bytes of a plain red picture in the named format. TIFF is written through a Qt image
// plugin; without one the array stays empty.
QByteArray encoded(const char* format, QSize size = {8, 6})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(ClipboardAttachments, ReadsImagesFilesAndLetsTextWin)
{
    QMimeData png;
    png.setData("image/png", encoded("PNG"));
    EXPECT_EQ(ClipboardAttachments::read(png).imageType, "image/png");

    QMimeData tiff;
    tiff.setData("image/tiff", encoded("TIFF"));
    EXPECT_EQ(ClipboardAttachments::read(tiff).imageType, "image/tiff");

    QMimeData textAndImage;
    // The same PNG was reported a few lines up. Once text lies beside it the whole result is
    // empty, not just the image type.
    textAndImage.setData("image/png", encoded("PNG"));
    textAndImage.setText(QStringLiteral("words"));
    EXPECT_TRUE(ClipboardAttachments::read(textAndImage).isEmpty());

    QMimeData files;
    // Pictures move to the front and the rest keep their order, so shot.png overtakes notes.txt
    // while the folder stays last. The web address is dropped because it names no local file.
    files.setUrls({QUrl::fromLocalFile("/tmp/a/notes.txt"), QUrl::fromLocalFile("/tmp/a/shot.png"),
                   QUrl::fromLocalFile("/tmp/a/folder"), QUrl(QStringLiteral("https://example.invalid/x.png"))});
    EXPECT_EQ(ClipboardAttachments::read(files).filePaths,
              (QStringList{"/tmp/a/shot.png", "/tmp/a/notes.txt", "/tmp/a/folder"}));

    QMimeData gnome;
    // The first line is the action, not a file. Of the rest, the sftp entry is skipped, %20
    // becomes a space, and d.jpg goes ahead of the text file.
    gnome.setData("x-special/gnome-copied-files", "copy\nfile:///tmp/a/b%20c.txt\nsftp://host/x\nfile:///tmp/a/d.jpg");
    EXPECT_EQ(ClipboardAttachments::read(gnome).filePaths, (QStringList{"/tmp/a/d.jpg", "/tmp/a/b c.txt"}));
}

TEST(ClipboardAttachments, DecodesConvertsAndRefusesImages)
{
    const QByteArray png = encoded("PNG");
    // A PNG must come back byte for byte, without being encoded again.
    EXPECT_EQ(pastedImageAsPng(png, "image/png"), png);
    for (const char* format : {"TIFF", "JPEG"}) {
        const auto converted = pastedImageAsPng(encoded(format), QStringLiteral("image/") + QString(format).toLower());
        ASSERT_TRUE(converted) << format;
        EXPECT_TRUE(converted->startsWith("\x89PNG")) << format;
    }
    // The PNG holds the very pixels the TIFF decodes to.
    QImage picture(300, 200, QImage::Format_ARGB32);
    // Each channel gets its own pattern, so swapped or lost channels would show. qRgba keeps the
    // low eight bits: x = 299 gives red 43.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x, y, x ^ y, (x + y) & 0xff));
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "TIFF"));
    const auto fromTiff = pastedImageAsPng(tiff, "image/tiff");
    ASSERT_TRUE(fromTiff);
    // The PNG is measured against the decoded TIFF, not against the picture, so changes made by
    // the TIFF writer do not count. Both sides are brought to one format because QImage treats
    // different formats as unequal.
    EXPECT_EQ(QImage::fromData(*fromTiff, "PNG").convertToFormat(QImage::Format_ARGB32),
              QImage::fromData(tiff, "TIFF").convertToFormat(QImage::Format_ARGB32));

    test::LogCapture log;
    // A PNG header claiming 20000 x 20000 pixels is refused before decoding.
    QByteArray huge = png;
    // Width and height as big-endian 32-bit numbers: 0x4e20 is 20000. They start at byte 16, after
    // the 8-byte signature, the chunk length and the chunk type.
    const uchar dims[8] = {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20};
    huge.replace(16, 8, reinterpret_cast<const char*>(dims), 8);
    // With the header's checksum made right, so that only the size is wrong.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17));
    // The checksum covers the chunk type and its 13 data bytes, 17 from byte 12 on, and is stored
    // big-endian right behind them at 12 + 17 = 29.
    const uchar crcBytes[4] = {uchar(crc >> 24), uchar(crc >> 16), uchar(crc >> 8), uchar(crc)};
    huge.replace(29, 4, reinterpret_cast<const char*>(crcBytes), 4);
    struct Refused {
        QByteArray data;
        const char* type;
        PastedImageRefusal why;
    };
    // The JPEG case has a genuine start marker and nothing usable after it. Its length of 12 is
    // the 11 written bytes and the closing zero.
    for (const Refused& refused :
         {Refused{"not a picture", "image/png", PastedImageRefusal::unreadable},
          Refused{QByteArray("\xff\xd8\xff\xe0 broken", 12), "image/jpeg", PastedImageRefusal::unreadable},
          Refused{huge, "image/png", PastedImageRefusal::tooLarge}}) {
        // Starts with a reason that no case expects, so a refusal that leaves it unset fails the
        // comparison.
        PastedImageRefusal why = PastedImageRefusal::notEncoded;
        EXPECT_FALSE(pastedImageAsPng(refused.data, refused.type, &why)) << refused.type;
        EXPECT_EQ(why, refused.why) << refused.type;
    }
    EXPECT_GE(log->count("[FilePaste] Refused"), 3);
}

TEST(PastedImageFolder, PrivateFolderUniqueNamesAndLifetime)
{
    test::TempDir runtime;
    test::ManualScheduler scheduler;
    QFile::remove(runtime.path() + "/velmorandine-paste");
    QDir(runtime.path()).mkpath("velmorandine-paste");
    // A leftover of an earlier run goes when the folder opens.
    QFile leftover(runtime.path() + "/velmorandine-paste/image-1-0.png");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ::chmod(QFile::encodeName(runtime.path() + "/velmorandine-paste").constData(), 0755);

    PastedImageFolder folder(runtime.path(), scheduler);
    ASSERT_EQ(folder.path(), runtime.path() + "/velmorandine-paste");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.path()).constData(), &info), 0);
    // The folder stood at 0755 before it was opened, so 0700 shows that opening an existing folder
    // narrows its rights.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(QFileInfo::exists(leftover.fileName()));

    const auto first = folder.save("one");
    const auto second = folder.save("two");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    QFile a(*first), b(*second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "one");
    EXPECT_EQ(b.readAll(), "two");

    // Attached files stay however long the reply takes.
    folder.keepAttached({*first, *second});
    scheduler.advance(5000);
    EXPECT_TRUE(QFileInfo::exists(*first));
    // Sent or removed: 600 s later the file goes.
    folder.keepAttached({*second});
    // The first file left the attached list just now, which starts its 600 seconds. At 599 it is
    // still there, and at 601 it is gone.
    scheduler.advance(599);
    EXPECT_TRUE(QFileInfo::exists(*first));
    scheduler.advance(2);
    EXPECT_FALSE(QFileInfo::exists(*first));
    // Still in the latest list, so the time that has passed does not touch it.
    EXPECT_TRUE(QFileInfo::exists(*second));
}

TEST(PastedImageFolder, PlantedLinkIsNotFollowed)
{
    test::TempDir runtime;
    test::TempDir elsewhere;
    test::ManualScheduler scheduler;
    // The link sits exactly where the folder would be made, and points to a directory that must
    // stay empty.
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.path() + "/velmorandine-paste"));
    PastedImageFolder folder(runtime.path(), scheduler);
    // The link is refused; a private temporary folder stands in.
    EXPECT_NE(folder.path(), runtime.path() + "/velmorandine-paste");
    ASSERT_FALSE(folder.path().isEmpty());
    const auto saved = folder.save("x");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->startsWith(elsewhere.path()));
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PastedImageFolder, MissingRuntimeFolderFallsBackToAPrivateFolder)
{
    test::ManualScheduler scheduler;
    PastedImageFolder folder(QString(), scheduler);
    ASSERT_FALSE(folder.path().isEmpty());
    EXPECT_TRUE(folder.save("x").has_value());
}

} // namespace
} // namespace velm
