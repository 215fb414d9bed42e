/*
 * Finds a window by the start of its title on the desktop's X server and copies its pixels in a
 * tight loop, keeping a copy only when it differs from the last one kept. record() drives it all:
 * it walks the window tree with findViewable(), which reads titles through titleOf(), then turns
 * each XImage into a QImage with imageOf(). It opens its own X connection for the call and swaps
 * Xlib's process-wide error handler while it runs. The kept frames and the count of reads stay in
 * the recorder until the next call.
 */
#include "WindowFrameRecorder.h"

#include "DictationDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace velm::test {

namespace {

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, decoded in the local
// encoding, when the first is missing or empty. A window with neither gives an empty string.
QString titleOf(Display* display, Window window)
{
    static Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length of 1024 is counted in 32-bit units, so up to 4096 bytes of title are read.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
    }
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

/// The first viewable window under `parent` whose title starts with `name`.
Window findViewable(Display* display, Window parent, const QString& name)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        // A match ends the search before its own children are looked at; a window that does not
        // match is searched in depth, which reaches clients that a window manager has put inside a
        // frame.
        if (titleOf(display, children[i]).startsWith(name))
            found = children[i];
        else
            found = findViewable(display, children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

// Xlib's default handler ends the process on an error such as BadWindow. With this one, the
// failing call just returns zero or null, which the callers check.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

QImage imageOf(XImage* pixels)
{
    QImage image(pixels->width, pixels->height, QImage::Format_RGB32);
    // The server's pixel layout already matches Format_RGB32 here, so rows are copied whole. They
    // go one at a time because bytes_per_line may be larger than width * 4.
    if (pixels->bits_per_pixel == 32 && pixels->byte_order == LSBFirst) {
        for (int y = 0; y < pixels->height; ++y)
            std::memcpy(image.scanLine(y), pixels->data + qsizetype(y) * pixels->bytes_per_line,
                        size_t(pixels->width) * 4);
        // Opaque whatever the visual's alpha held.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xff000000u;
        }
        return image;
    }
    for (int y = 0; y < pixels->height; ++y)
        for (int x = 0; x < pixels->width; ++x)
            image.setPixel(x, y, QRgb(XGetPixel(pixels, x, y)) | 0xff000000u);
    return image;
}

} // namespace

bool WindowFrameRecorder::record(int mapTimeoutMs, int recordTimeoutMs, const std::function<bool()>& settled)
{
    // Results of an earlier call are dropped first, so a call that fails leaves no old frames
    // behind.
    m_frames.clear();
    m_read = 0;
    Display* display = XOpenDisplay(m_desktop.display().toLocal8Bit().constData());
    if (!display)
        return false;
    // Windows come and go while the tree is walked.
    auto* previousHandler = XSetErrorHandler(ignoreErrors);
    QElapsedTimer waited;
    waited.start();
    Window window = 0;
    while (!window && waited.elapsed() < mapTimeoutMs) {
        window = findViewable(display, DefaultRootWindow(display), m_name);
        // The test's own processes (a hook fed through its input) go on meanwhile.
        if (!window)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    bool done = false;
    if (window) {
        QElapsedTimer mapped, asked;
        mapped.start();
        asked.start();
        while (mapped.elapsed() < recordTimeoutMs) {
            XWindowAttributes attributes{};
            // A window that was closed or unmapped ends the recording, and the result is then
            // false.
            if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
                break;
            if (XImage* pixels = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                           unsigned(attributes.height), AllPlanes, ZPixmap)) {
                QImage image = imageOf(pixels);
                XDestroyImage(pixels);
                ++m_read;
                // Only the last kept frame is compared: a window showing A, A, B, A gives three
                // frames, with m_read at 4.
                if (m_frames.isEmpty() || m_frames.last().pixels != image)
                    m_frames.append({std::move(image), mapped.elapsed()});
            }
            // Asking may take long (a bus round trip): the frames come first.
            if (asked.elapsed() >= 50) {
                if (settled()) {
                    done = true;
                    break;
                }
                asked.restart();
            }
        }
    }
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return done;
}

} // namespace velm::test
