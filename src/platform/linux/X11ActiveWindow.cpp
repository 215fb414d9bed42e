#include "platform/linux/X11ActiveWindow.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velm {
namespace {

std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, True);
    if (property == None || XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                                               &count, &remaining, &data) != Success)
        return std::nullopt;
    std::optional<unsigned long> value;
    if (data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

/// Whether process `pid` has a pseudo-terminal's master open, as every
/// terminal emulator has for the shell it runs.
bool drivesPseudoTerminal(qint32 pid)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = descriptors.entryList(QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.cbegin(), entries.cend(), [&](const QString& entry) {
        const QString target = QFileInfo(descriptors.filePath(entry)).symLinkTarget();
        return target == QLatin1String("/dev/ptmx") || target == QLatin1String("/dev/pts/ptmx");
    });
}

} // namespace

X11ActiveWindow::X11ActiveWindow(const QString& displayName) : m_display(displayName) {}

std::optional<ActiveWindowInfo> X11ActiveWindow::activeWindow()
{
    if (!m_display.isOpen())
        return std::nullopt;
    Display* display = m_display.get();
    Window window = None;
    if (const auto active = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW))
        window = Window(*active);
    if (window == None) {
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
    }
    if (window == None || window == PointerRoot)
        return std::nullopt;

    // The focus may sit on a child of the client window: walk up to the window that carries WM_CLASS.
    ActiveWindowInfo info;
    for (Window current = window; current != None;) {
        XClassHint hint{};
        if (XGetClassHint(display, current, &hint)) {
            info.windowInstance = QString::fromLocal8Bit(hint.res_name);
            info.windowClass = QString::fromLocal8Bit(hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (const auto pid = cardinalProperty(display, current, "_NET_WM_PID", XA_CARDINAL))
                info.processIdentifier = qint32(*pid);
            break;
        }
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned childCount = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &childCount))
            break;
        if (children)
            XFree(children);
        current = parent == root ? None : parent;
    }
    if (info.processIdentifier) {
        info.executablePath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(*info.processIdentifier)).symLinkTarget();
        info.drivesPseudoTerminal = drivesPseudoTerminal(*info.processIdentifier);
    }
    return info;
}

} // namespace velm
