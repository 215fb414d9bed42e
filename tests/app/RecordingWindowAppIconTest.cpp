// The picture of the focused application in the recording window's mode
// glyph: the window's own icon first, then its desktop entry's, and what a
// malformed icon property or entry gives.
#include "app/RecordingWindowAppIcon.h"
#include "platform/fake/ScriptedFrontmostApplication.h"
#include "platform/linux/EwmhFrontmostApplication.h"
#include "support/TempDir.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A _NET_WM_ICON value: each icon's width, height and pixels.
QByteArray iconProperty(const std::vector<std::pair<quint32, quint32>>& sizes, qsizetype dropWords = 0)
{
    // Width and height are not checked here, so a malformed size goes in as given; zero by five
    // writes its two header words and no pixels.
    std::vector<quint32> words;
    for (const auto& [width, height] : sizes) {
        words.push_back(width);
        words.push_back(height);
        for (quint32 i = 0; i < width * height; ++i)
            words.push_back(0xff000000u | width); // each size is told by its colour
    }
    // Words are cut from the end, so the last icon's header promises more than follows. With 16
    // and 64 square and one word dropped, the second icon claims 4096 pixels and has 4095.
    // dropWords must not exceed the words written, as the subtraction is unsigned.
    words.resize(words.size() - size_t(dropWords));
    return QByteArray(reinterpret_cast<const char*>(words.data()), qsizetype(words.size() * 4));
}

// One colour for the whole picture, as alpha, red, green and blue from the high byte down, so a
// test can probe a single pixel to tell which source was used.
WindowIconPixels square(int side, quint32 argb)
{
    return {side, side, std::vector<quint32>(size_t(side * side), argb)};
}

// Each call overwrites the same editor.desktop in dir, so only the last entry written exists. The
// closing action group has an Icon key of its own, which belongs to that action and not to the
// application.
QString writeEntry(const test::TempDir& dir, const QString& iconLine)
{
    const QString path = dir.filePath(QStringLiteral("editor.desktop"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Desktop Entry]\nType=Application\nName=Editor\n" + iconLine.toUtf8() +
               "\n[Desktop Action new]\nIcon=/nowhere.png\n");
    return path;
}

} // namespace

TEST(RecordingWindowAppIconTest, TheWindowsIconNearestTheWantedSizeIsPicked)
{
    struct Case {
        const char* what;
        QByteArray property;
        int side;
        int pickedWidth; ///< 0: none
    } const cases[] = {
        {"the smallest at least as large", iconProperty({{16, 16}, {64, 64}, {48, 48}, {128, 128}}), 48, 48},
        {"all smaller: the largest", iconProperty({{16, 16}, {32, 32}, {24, 24}}), 48, 32},
        {"all larger: the smallest", iconProperty({{256, 256}, {64, 64}}), 48, 64},
        {"empty", QByteArray(), 48, 0},
        {"a size without pixels", iconProperty({{16, 16}, {64, 64}}, 1), 48, 16},
        {"only a truncated header", QByteArray("\x10\x00\x00", 3), 48, 0},
        {"a zero size ends the list", iconProperty({{0, 5}, {48, 48}}), 48, 0},
        {"an absurd size ends the list",
         iconProperty({{32, 32}}) + iconProperty({}) + QByteArray("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8), 48, 32},
    };
    // A picture that breaks off is passed over for one that is complete: the 64 pixel icon would
    // suit 48 best, but lacks a pixel, so 16 wins. A bad size ends the reading, yet icons read
    // before it still count.
    for (const Case& c : cases) {
        const std::optional<WindowIconPixels> picked = EwmhFrontmostApplication::pickWindowIcon(c.property, c.side);
        // Width 0 in the table stands for no icon. The assertion has to stop the test here, since
        // the lines below read the picked value.
        ASSERT_EQ(picked.has_value(), c.pickedWidth != 0) << c.what;
        if (!picked)
            continue;
        EXPECT_EQ(picked->width, c.pickedWidth) << c.what;
        EXPECT_EQ(picked->argb.size(), size_t(picked->width * picked->height)) << c.what;
        // The colour carries the width, 0xff000030 for 48, so this shows that the pixels belong to
        // the chosen icon and that its two header words were not taken for pixels.
        EXPECT_EQ(picked->argb.front(), 0xff000000u | quint32(c.pickedWidth)) << c.what;
    }
}

TEST(RecordingWindowAppIconTest, WindowPixelsBecomeTheIconAndMismatchedOnesNone)
{
    const QIcon icon = RecordingWindowAppIcon::fromWindowPixels(square(4, 0xff336699u));
    ASSERT_FALSE(icon.isNull());
    // Asked for at its own size, the picture needs no scaling, so the colour can be compared
    // exactly.
    const QImage image = icon.pixmap(4).toImage();
    EXPECT_EQ(image.pixel(1, 1), 0xff336699u);

    // Fifteen pixels for a side of four: the size and the pixel count disagree, which must give a
    // null icon and not a partly filled one.
    WindowIconPixels short_ = square(4, 0xff000000u);
    short_.argb.pop_back();
    EXPECT_TRUE(RecordingWindowAppIcon::fromWindowPixels(short_).isNull());
    EXPECT_TRUE(RecordingWindowAppIcon::fromWindowPixels({}).isNull());
}

TEST(RecordingWindowAppIconTest, WithoutAWindowIconTheDesktopEntrysImageIsUsed)
{
    test::TempDir dir;
    const QString png = dir.filePath(QStringLiteral("editor.png"));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(QColor(0x11, 0x88, 0x44));
    ASSERT_TRUE(picture.save(png));

    ScriptedFrontmostApplication frontmost;
    EXPECT_TRUE(RecordingWindowAppIcon::ofFrontmostApplication(frontmost).isNull()) << "no active window";

    RunningApplication editor;
    editor.windowIdentifier = 42;
    editor.desktopFilePath = writeEntry(dir, QStringLiteral("Icon=") + png);
    frontmost.setFrontmost(editor);
    QIcon icon = RecordingWindowAppIcon::ofFrontmostApplication(frontmost);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16).toImage().pixel(8, 8), QColor(0x11, 0x88, 0x44).rgba());

    // The window's own icon comes first.
    frontmost.setWindowIcon(square(16, 0xffaa0000u));
    // Both sources are present now, the red window icon and the green entry picture, so the colour
    // tells which was preferred.
    icon = RecordingWindowAppIcon::ofFrontmostApplication(frontmost);
    EXPECT_EQ(icon.pixmap(16).toImage().pixel(8, 8), 0xffaa0000u);
    // Without this the red icon would win for each entry below, and the null checks would fail.
    frontmost.setWindowIcon(std::nullopt);

    // Entries that name nothing usable give no icon: the mode's symbol shows.
    for (const QString& line :
         {QStringLiteral("Icon=../../etc/passwd"), QStringLiteral("Icon=") + dir.filePath("none.png"),
          QStringLiteral("Icon=no-such-icon-in-any-theme-xyz"), QStringLiteral("Comment=none")}) {
        editor.desktopFilePath = writeEntry(dir, line);
        frontmost.setFrontmost(editor);
        EXPECT_TRUE(RecordingWindowAppIcon::ofFrontmostApplication(frontmost).isNull()) << line.toStdString();
    }
}
