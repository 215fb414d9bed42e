#include "platform/linux/X11ActiveWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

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

/// The Unix 98 pseudo-terminal slaves' device majors (136 to 143).
bool isPseudoTerminalSlave(unsigned long long ttyNumber)
{
    const unsigned major = unsigned((ttyNumber >> 8) & 0xfff);
    return major >= 136 && major <= 143;
}

/// The controlling terminal of process `pid` (field 7 of /proc/PID/stat);
/// none when it cannot be read.
std::optional<unsigned long long> controllingTerminal(const QByteArray& pid)
{
    QFile stat(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 5)
        return std::nullopt;
    bool ok = false;
    const unsigned long long tty = fields[4].toULongLong(&ok);
    return ok ? std::optional(tty) : std::nullopt;
}

/// Whether a child of thread `thread` of process `pid` runs on a
/// pseudo-terminal other than `own`; none when its children cannot be listed.
std::optional<bool> threadRunsChildOnPseudoTerminal(const QByteArray& pid, const QByteArray& thread,
                                                    const std::optional<unsigned long long>& own)
{
    QFile children(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/task/") + thread +
                   QByteArrayLiteral("/children"));
    if (!children.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& child : children.readAll().simplified().split(' ')) {
        if (child.isEmpty())
            continue;
        const auto tty = controllingTerminal(child);
        if (tty && isPseudoTerminalSlave(*tty) && tty != own)
            return true;
    }
    return false;
}

/// Whether process `pid` runs a child on a pseudo-terminal of its own, as
/// every terminal emulator does with its shell (a program started from a
/// terminal hands that one on to its children: it is not theirs). Reads the
/// children of its threads and their stat lines, not its open files: an IDE
/// or a browser holds thousands of those. Terminal emulators start their
/// shells from the main thread, or from one of their first few: only those
/// are looked at, so that a program of a thousand threads costs what one of
/// ten does.
std::optional<bool> runsChildOnPseudoTerminal(qint32 pid)
{
    constexpr int kOtherThreadsLooked = 15;
    const QByteArray process = QByteArray::number(pid);
    // The main thread's stat line: the process's own adds up every thread's times.
    const std::optional<unsigned long long> own = controllingTerminal(process + QByteArrayLiteral("/task/") + process);
    const std::optional<bool> main = threadRunsChildOnPseudoTerminal(process, process, own);
    if (!main)
        return std::nullopt; // A kernel without the children lists, or the process is gone.
    if (*main)
        return true;
    // The kernel lists a process's threads oldest first. Read a few at a
    // time: readdir would have the kernel list all of them at once.
    const int tasks = open((QByteArrayLiteral("/proc/") + process + QByteArrayLiteral("/task")).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return false;
    alignas(dirent64) char buffer[1024];
    int looked = 0;
    bool found = false;
    while (!found && looked < kOtherThreadsLooked) {
        const long length = syscall(SYS_getdents64, tasks, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (long at = 0; at < length && !found && looked < kOtherThreadsLooked;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const QByteArray thread(entry->d_name);
            if (thread.startsWith('.') || thread == process)
                continue;
            ++looked;
            found = threadRunsChildOnPseudoTerminal(process, thread, own).value_or(false);
        }
    }
    close(tasks);
    return found;
}

/// Whether process `pid` has a pseudo-terminal's master open: every open
/// file is looked at, so only where the children cannot be listed.
bool holdsPseudoTerminalMaster(qint32 pid)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = descriptors.entryList(QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.cbegin(), entries.cend(), [&](const QString& entry) {
        const QString target = QFileInfo(descriptors.filePath(entry)).symLinkTarget();
        return target == QLatin1String("/dev/ptmx") || target == QLatin1String("/dev/pts/ptmx");
    });
}

bool drivesPseudoTerminal(qint32 pid)
{
    if (const auto children = runsChildOnPseudoTerminal(pid))
        return *children;
    return holdsPseudoTerminalMaster(pid);
}

} // namespace

X11ActiveWindow::X11ActiveWindow(const QString& displayName) : m_display(displayName) {}

unsigned long X11ActiveWindow::activeClient()
{
    if (!m_display.isOpen())
        return None;
    Display* display = m_display.get();
    Window window = None;
    if (const auto active = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW))
        window = Window(*active);
    if (window == None) {
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
    }
    if (window == None || window == PointerRoot)
        return None;
    // The focus may sit on a child of the client window: walk up to the window that carries WM_CLASS.
    for (Window current = window; current != None;) {
        XClassHint hint{};
        if (XGetClassHint(display, current, &hint)) {
            XFree(hint.res_name);
            XFree(hint.res_class);
            return current;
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
    return window;
}

std::optional<ActiveWindowInfo> X11ActiveWindow::activeWindow()
{
    const Window window = activeClient();
    if (window == None)
        return std::nullopt;
    Display* display = m_display.get();
    ActiveWindowInfo info;
    info.windowIdentifier = window;
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        info.windowInstance = QString::fromLocal8Bit(hint.res_name);
        info.windowClass = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (const auto pid = cardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL))
            info.processIdentifier = qint32(*pid);
    }
    if (info.processIdentifier) {
        // One paste looks at the window several times: its program's facts
        // are read once while the same window of the same program stays active.
        const bool same = m_facts && m_facts->window == window &&
                          m_facts->processIdentifier == *info.processIdentifier &&
                          !m_facts->age.hasExpired(kFactsKeptMs);
        if (!same) {
            Facts facts;
            facts.window = window;
            facts.processIdentifier = *info.processIdentifier;
            facts.executablePath =
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(*info.processIdentifier)).symLinkTarget();
            facts.drivesPseudoTerminal = drivesPseudoTerminal(*info.processIdentifier);
            facts.age.start();
            m_facts = std::move(facts);
        }
        info.executablePath = m_facts->executablePath;
        info.drivesPseudoTerminal = m_facts->drivesPseudoTerminal;
    }
    return info;
}

namespace {

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

/// Whether a mapped window stacked above `window`'s top-level one covers any
/// of `area` (root coordinates): what shows there is not the window's own.
bool isCovered(Display* display, Window window, const XRectangle& area)
{
    Window root = None, parent = None, topLevel = window;
    Window* children = nullptr;
    unsigned count = 0;
    for (Window current = window; current != None;) {
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return true;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        topLevel = current = parent;
    }
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return true;
    bool covered = false;
    bool above = false; // The children come bottom first.
    for (unsigned i = 0; i < count && !covered; ++i) {
        if (children[i] == topLevel) {
            above = true;
            continue;
        }
        XWindowAttributes attributes{};
        if (!above || !XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly)
            continue;
        covered = attributes.x < area.x + area.width && area.x < attributes.x + attributes.width &&
                  attributes.y < area.y + area.height && area.y < attributes.y + attributes.height;
    }
    if (children)
        XFree(children);
    return covered || !above;
}

} // namespace

std::optional<quint64> X11ActiveWindow::activeWindowLook()
{
    const Window window = activeClient();
    if (window == None)
        return std::nullopt;
    Display* display = m_display.get();
    // A window gone or unmapped meanwhile answers with an error, not a look.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    std::optional<quint64> look;
    XWindowAttributes attributes{};
    Window child = None;
    int x = 0, y = 0;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) {
        // Only the part on the screen can be read.
        const int screenWidth = WidthOfScreen(attributes.screen), screenHeight = HeightOfScreen(attributes.screen);
        const int left = std::max(0, -x), top = std::max(0, -y);
        const int right = std::min(attributes.width, screenWidth - x),
                  bottom = std::min(attributes.height, screenHeight - y);
        const XRectangle area{short(x + left), short(y + top), ushort(right - left), ushort(bottom - top)};
        // A window over it would show its own changes, or hide the field's.
        if (right > left && bottom > top && !isCovered(display, window, area)) {
            if (XImage* image = XGetImage(display, window, left, top, unsigned(right - left), unsigned(bottom - top),
                                          AllPlanes, ZPixmap)) {
                quint64 digest = 1469598103934665603ull; // FNV-1a over the rows
                for (int row = 0; row < image->height; ++row) {
                    const auto* bytes =
                        reinterpret_cast<const unsigned char*>(image->data) + qsizetype(row) * image->bytes_per_line;
                    const int rowBytes = image->width * image->bits_per_pixel / 8;
                    for (int i = 0; i < rowBytes; ++i)
                        digest = (digest ^ bytes[i]) * 1099511628211ull;
                }
                look = digest;
                XDestroyImage(image);
            }
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return look;
}

} // namespace velm
