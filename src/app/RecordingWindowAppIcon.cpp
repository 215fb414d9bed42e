/*
 * Finds a picture for the frontmost application by trying its window's own pixels first and its
 * desktop entry second. Each step answers a null icon when it fails, and that is what moves the
 * search on to the next source.
 */
#include "app/RecordingWindowAppIcon.h"

#include "ui/content/InstalledAppIconIndex.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

namespace velm::RecordingWindowAppIcon {

QIcon fromWindowPixels(const WindowIconPixels& pixels)
{
    // The loops below index by width and height, so the count must match exactly: 48 by 48 needs
    // 2304 values. Widening before the multiplication keeps the product from overflowing an int.
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.argb.size() != size_t(pixels.width) * size_t(pixels.height))
        return {};
    QImage image(pixels.width, pixels.height, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels.width; ++x)
            row[x] = pixels.argb[size_t(y) * size_t(pixels.width) + size_t(x)];
    }
    return QIcon(QPixmap::fromImage(image));
}

QIcon fromDesktopEntry(const QString& desktopFilePath)
{
    if (desktopFilePath.isEmpty())
        return {};
    const QString iconName = InstalledAppIconIndex::entryIconName(desktopFilePath);
    if (iconName.isEmpty())
        return {};
    // An absolute path is read as an image file and never looked up in the theme.
    if (QDir::isAbsolutePath(iconName)) {
        const QImage image = InstalledAppIconIndex::readIconImage(iconName);
        return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    }
    // A relative name with a folder in it is no theme name.
    if (iconName.contains(QLatin1Char('/')))
        return {};
    const QIcon themed = QIcon::fromTheme(iconName);
    // The theme reads the file only when a picture is asked for.
    if (themed.isNull() || themed.pixmap(kPreferredSide).isNull())
        return {};
    return themed;
}

QIcon ofFrontmostApplication(FrontmostApplicationSource& frontmost)
{
    const std::optional<RunningApplication> application = frontmost.frontmostApplication();
    if (!application)
        return {};
    if (const std::optional<WindowIconPixels> pixels =
            frontmost.windowIcon(application->windowIdentifier, kPreferredSide)) {
        // Pixels that fail the size check give a null icon, and the desktop entry is then tried.
        const QIcon icon = fromWindowPixels(*pixels);
        if (!icon.isNull())
            return icon;
    }
    return fromDesktopEntry(application->desktopFilePath);
}

} // namespace velm::RecordingWindowAppIcon
