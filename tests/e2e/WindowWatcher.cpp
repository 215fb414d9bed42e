/*
 * Finds a window by running xdotool on the desktop and reads pixels over a short-lived X
 * connection opened for each grab. WindowWatcher holds no window id, so every call searches again
 * and follows a window that was closed and made anew. The free functions work without a watcher:
 * one counts colours in a grabbed image, the other grabs part of the root window. Grabs that fail
 * give a null image.
 */
#include "WindowWatcher.h"

#include "DictationDesktop.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QSet>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velm::test {

namespace {

/// The first window whose title starts with `name`, as xdotool finds it.
QString searchWindow(const DictationDesktop& desktop, const QString& name, bool onlyVisible)
{
    QStringList arguments{QStringLiteral("search")};
    if (onlyVisible)
        arguments << QStringLiteral("--onlyvisible");
    // xdotool reads the name as a regular expression: the caret ties it to the start of the title,
    // and special characters in the name act as pattern characters.
    arguments << QStringLiteral("--name") << QLatin1Char('^') + name;
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"), arguments, &output) != 0)
        return {};
    // The output has one window id per line, and the first is taken; empty output gives an empty
    // string.
    return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
}

} // namespace

bool WindowWatcher::isViewable() const
{
    return !searchWindow(m_desktop, m_name, true).isEmpty();
}

bool WindowWatcher::waitViewable(bool viewable, int timeoutMs) const
{
    // Each check starts an xdotool process, so the time limit has to leave room for that.
    return waitUntil([&] { return isViewable() == viewable; }, timeoutMs);
}

QImage WindowWatcher::grabAndKeep(const QString& fileName) const
{
    bool ok = false;
    // An empty search result does not parse as a number, so ok also covers the window that was not
    // found.
    const Window window = searchWindow(m_desktop, m_name, true).toULong(&ok);
    if (!ok)
        return {};
    Display* display = XOpenDisplay(m_desktop.display().toLocal8Bit().constData());
    if (!display)
        return {};
    QImage image;
    XWindowAttributes attributes{};
    // The window may have been unmapped since the search, and XGetImage on an unviewable window
    // raises a BadMatch error, which ends the process under Xlib's default handler.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        if (XImage* pixels = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                       AllPlanes, ZPixmap)) {
            image = QImage(attributes.width, attributes.height, QImage::Format_RGB32);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    image.setPixel(x, y, QRgb(XGetPixel(pixels, x, y)) | 0xff000000u);
            XDestroyImage(pixels);
        }
    }
    XCloseDisplay(display);
    // Kept in the test's working folder as the run's artefact.
    if (!image.isNull())
        image.save(QDir::current().absoluteFilePath(fileName));
    return image;
}

// The row at bottom is not counted, and both limits are clamped to the image: for 100 rows, -5 to
// 120 reads rows 0 to 99, and 10 to 12 reads rows 10 and 11. A null image gives 0.
int distinctColours(const QImage& image, int top, int bottom)
{
    QSet<QRgb> colours;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

QImage screenArea(const DictationDesktop& desktop, const QRect& area)
{
    Display* display = XOpenDisplay(desktop.display().toLocal8Bit().constData());
    if (!display)
        return {};
    QImage image;
    // The area has to lie inside the screen, because X answers a rectangle that sticks out of the
    // root window with BadMatch.
    if (XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
                                   unsigned(area.height()), AllPlanes, ZPixmap)) {
        image = QImage(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                image.setPixel(x, y, QRgb(XGetPixel(pixels, x, y)) | 0xff000000u);
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}

} // namespace velm::test
