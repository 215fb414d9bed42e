/*
 * Finds the window the user works in, tells which program owns it, and reduces its visible pixels
 * to one digest per tile so that changes can be noticed. A look runs from the client window
 * through lookOf, which clips it to the screen, gathers the windows above it, grabs the pixels and
 * hashes them. Following a window must come before asking whether it ended, because its
 * destruction is learnt from events selected on the same connection. Program facts, the shared
 * memory image and the set of ended windows are kept between calls.
 */
#include "platform/linux/X11ActiveWindow.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace velm {
namespace {

// Reads a single 32-bit item of the given type. A missing property, another type, an empty value
// or a longer list all give no value, so callers need only one check.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // With True the atom is looked up and not created: None means that nobody on this server has
    // used the name, so no window can carry it.
    const Atom property = XInternAtom(display, name, True);
    if (property == None || XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                                               &count, &remaining, &data) != Success)
        return std::nullopt;
    std::optional<unsigned long> value;
    // Xlib hands back format 32 items as longs, eight bytes wide on 64-bit Linux, hence the read
    // through unsigned long and not a 32-bit type.
    if (data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

} // namespace

// Owns the image header, the mapped segment and the server's attachment to it as one unit. The
// visual and depth are remembered because an image fits another window only when both agree.
struct X11ActiveWindow::SharedImage {
    Display* display = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    Visual* visual = nullptr;
    int depth = 0;

    ~SharedImage()
    {
        // A null image marks a setup that failed and has already undone its own steps, so nothing
        // may be released twice.
        if (!image)
            return;
        // Needs the connection still open. In X11ActiveWindow the image member is declared after
        // the display member and is therefore destroyed before it.
        XShmDetach(display, &segment);
        XDestroyImage(image);
        shmdt(segment.shmaddr);
    }
};

X11ActiveWindow::X11ActiveWindow(const QString& displayName) : m_display(displayName) {}

X11ActiveWindow::~X11ActiveWindow() = default;

// Tries the shared image first and falls back to an ordinary XGetImage whenever a step of that
// fails. `*shared` tells the caller who owns the result: true means m_shared keeps it and the next
// grab may overwrite or free it, false means the caller destroys it.
XImage* X11ActiveWindow::grab(unsigned long window, int x, int y, unsigned width, unsigned height, bool* shared)
{
    Display* display = m_display.get();
    *shared = false;
    // The optional is empty only before the first query, so the server is asked once per object; a
    // "no" is remembered as well.
    if (!m_shmAvailable)
        m_shmAvailable = XShmQueryExtension(display) == True;
    XWindowAttributes attributes{};
    if (*m_shmAvailable && XGetWindowAttributes(display, window, &attributes)) {
        // Size, visual and depth must all match, since the header's row length and pixel layout
        // were computed from them. A window resized from 800 to 801 pixels gets a new segment.
        const bool fits = m_shared && m_shared->visual == attributes.visual && m_shared->depth == attributes.depth &&
                          unsigned(m_shared->image->width) == width && unsigned(m_shared->image->height) == height;
        if (!fits) {
            m_shared.reset();
            auto image = std::make_unique<SharedImage>();
            image->display = display;
            image->visual = attributes.visual;
            image->depth = attributes.depth;
            // Created without data: the header comes first because its bytes_per_line, padding
            // included, decides how large the segment must be. A row of 750 pixels at 4 bytes
            // takes 3000 bytes, so 600 rows need 1800000.
            image->image = XShmCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                                           &image->segment, width, height);
            if (image->image) {
                image->segment.shmid =
                    shmget(IPC_PRIVATE, size_t(image->image->bytes_per_line) * height, IPC_CREAT | 0600);
                // A failed shmget is turned into the same (char*)-1 that shmat returns on failure,
                // so one test below covers both.
                image->segment.shmaddr = image->segment.shmid < 0
                                             ? reinterpret_cast<char*>(-1)
                                             : static_cast<char*>(shmat(image->segment.shmid, nullptr, 0));
                if (image->segment.shmaddr == reinterpret_cast<char*>(-1)) {
                    if (image->segment.shmid >= 0)
                        shmctl(image->segment.shmid, IPC_RMID, nullptr);
                    XDestroyImage(image->image);
                    // Cleared so that the SharedImage destructor does nothing and the image is not
                    // kept in m_shared.
                    image->image = nullptr;
                } else {
                    image->image->data = image->segment.shmaddr;
                    image->segment.readOnly = False;
                    const bool attached = XShmAttach(display, &image->segment);
                    // The server must have handled the attach before the segment is marked for
                    // removal below; otherwise it could look for an identifier that is already
                    // gone.
                    XSync(display, False);
                    // Gone with the last user, the server or us.
                    shmctl(image->segment.shmid, IPC_RMID, nullptr);
                    if (!attached) {
                        shmdt(image->segment.shmaddr);
                        XDestroyImage(image->image);
                        image->image = nullptr;
                    }
                }
            }
            if (image->image)
                m_shared = std::move(image);
        }
        // Also reached when no new image could be made: m_shared is then null after the reset, and
        // the plain request below takes over.
        if (m_shared && XShmGetImage(display, window, m_shared->image, x, y, AllPlanes)) {
            *shared = true;
            return m_shared->image;
        }
    }
    return XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
}

// Asks the window manager's property first and the input focus second, then climbs from that
// window to the nearest one with a class hint. If no ancestor below the root has one, the starting
// window itself is returned.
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
    // PointerRoot means that the focus follows the pointer; it is a constant and no window that
    // could be queried.
    if (window == None || window == PointerRoot)
        return None;
    // The focus may sit on a child of the client window: walk up to the window that carries WM_CLASS.
    for (Window current = window; current != None;) {
        XClassHint hint{};
        if (XGetClassHint(display, current, &hint)) {
            // Both strings are allocated by Xlib even though only their presence matters here, so
            // they are freed before returning.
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
        // The root is never examined: a parent equal to it ends the walk.
        current = parent == root ? None : parent;
    }
    return window;
}

// Fills in what can be learnt and leaves the rest at its default: a window without a class hint
// still returns its identifier, but no process or path.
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
            // The link is resolved through /proc; when it cannot be read the path is empty, and
            // that empty result is kept for the same span.
            facts.executablePath =
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(*info.processIdentifier)).symLinkTarget();
            facts.age.start();
            m_facts = std::move(facts);
        }
        info.executablePath = m_facts->executablePath;
    }
    return info;
}

namespace {

// Replaces Xlib's default handler, which ends the process on any protocol error. Requests that
// name a foreign window can fail at any moment, because its owner may destroy it.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

bool X11ActiveWindow::windowGone(quint64 windowIdentifier)
{
    // X identifiers fit in 32 bits, so a larger value cannot name a window. Such a value, zero or
    // a missing display answers "not gone", as nothing was established.
    if (windowIdentifier == 0 || windowIdentifier > 0xffffffffu || !m_display.isOpen())
        return false;
    Display* display = m_display.get();
    // One request and its reply, no sync before it: the answer rests on the
    // request's own status, whatever errors of earlier requests come with it.
    const XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const Status found =
        XGetGeometry(display, Window(windowIdentifier), &root, &x, &y, &width, &height, &border, &depth);
    XSetErrorHandler(previous);
    return found == 0;
}

// Starts a fresh watch: older events are drained and the remembered end is forgotten before the
// selection, so that a reused identifier does not inherit the end of its predecessor.
void X11ActiveWindow::followWindow(quint64 windowIdentifier)
{
    if (windowIdentifier == 0 || windowIdentifier > 0xffffffffu || !m_display.isOpen())
        return;
    Display* display = m_display.get();
    windowEndedSinceFollowed(windowIdentifier); // an end of an earlier window of that name
    m_endedWindows.remove(windowIdentifier);
    const XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    XSelectInput(display, Window(windowIdentifier), StructureNotifyMask);
    // Forces a possible BadWindow to arrive while the ignoring handler is still installed; after
    // the restore it would reach the previous one.
    XSync(display, False);
    XSetErrorHandler(previous);
}

// Moves queued events into m_endedWindows and answers from that set, so the answer stays true on
// repeated calls although the event itself is consumed once.
bool X11ActiveWindow::windowEndedSinceFollowed(quint64 windowIdentifier)
{
    if (windowIdentifier == 0 || windowIdentifier > 0xffffffffu || !m_display.isOpen())
        return false;
    Display* display = m_display.get();
    // Whatever the server sent so far is in the queue.
    XSync(display, False);
    XEvent event;
    // Only the window's own end counts; its other structure events
    // (moves, maps) are let go.
    while (XCheckWindowEvent(display, Window(windowIdentifier), StructureNotifyMask, &event))
        if (event.type == DestroyNotify)
            m_endedWindows.insert(windowIdentifier);
    return m_endedWindows.contains(windowIdentifier);
}

namespace {

/// The parts of `area` (root coordinates) that mapped windows stacked above
/// `window`'s top-level one cover: what shows there is not the window's own.
/// None when the stacking cannot be read.
std::optional<std::vector<XRectangle>> coveringAreas(Display* display, Window window, const XRectangle& area)
{
    Window root = None, parent = None, topLevel = window;
    Window* children = nullptr;
    unsigned count = 0;
    // Climbs to the child of the root that contains the window, since window managers commonly
    // wrap clients in frames and only the root's children share one stacking order.
    for (Window current = window; current != None;) {
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        topLevel = current = parent;
    }
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return std::nullopt;
    std::vector<XRectangle> covering;
    bool above = false; // The children come bottom first.
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == topLevel) {
            above = true;
            continue;
        }
        XWindowAttributes attributes{};
        // Testing `above` first spares a round trip for each window lower in the stack. Unmapped
        // and input-only windows draw nothing, so they cover nothing.
        if (!above || !XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly)
            continue;
        // Strict comparisons make windows that merely touch not count: an area from x 100 with
        // width 200 ends at 300, and a window starting at 300 does not overlap it.
        if (attributes.x < area.x + area.width && area.x < attributes.x + attributes.width &&
            attributes.y < area.y + area.height && area.y < attributes.y + attributes.height)
            covering.push_back(XRectangle{short(attributes.x), short(attributes.y), ushort(attributes.width),
                                          ushort(attributes.height)});
    }
    if (children)
        XFree(children);
    // The top-level window was not among the root's children, for instance because it vanished
    // between the queries, so nothing is known about what lies over it.
    if (!above)
        return std::nullopt;
    return covering;
}

} // namespace

namespace {

/// FNV-1a over each of the image's tiles that no window in `covering`
/// touches; none when every tile is covered.
std::optional<WindowTiles> tilesOf(XImage* image, const XRectangle& area, const std::vector<XRectangle>& covering)
{
    constexpr int kTile = X11ActiveWindow::kLookTilePixels;
    WindowTiles look;
    // Rounds up so that a partial tile at the edge counts: 100 by 40 pixels give 4 columns and 2
    // rows, the last column 4 pixels wide and the last row 8 high.
    look.columns = (image->width + kTile - 1) / kTile;
    look.rows = (image->height + kTile - 1) / kTile;
    look.tiles.reserve(size_t(look.columns) * size_t(look.rows));
    bool any = false;
    const int bytesPerPixel = image->bits_per_pixel / 8;
    for (int top = 0; top < image->height; top += kTile) {
        for (int left = 0; left < image->width; left += kTile) {
            const int width = std::min(kTile, image->width - left), height = std::min(kTile, image->height - top);
            // The image starts at zero while the covering rectangles are in root coordinates, so
            // the tile is shifted by the area's origin before they are compared.
            const int x = area.x + left, y = area.y + top;
            const bool covered = std::any_of(covering.cbegin(), covering.cend(), [&](const XRectangle& r) {
                return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
            });
            if (covered) {
                // An empty entry keeps the row-by-row order intact, so a tile's index still tells
                // its place.
                look.tiles.emplace_back();
                continue;
            }
            any = true;
            quint64 digest = 1469598103934665603ull;
            for (int row = top; row < top + height; ++row) {
                // Rows are stepped by bytes_per_line, not by width times pixel size, because they
                // may end in padding.
                const auto* bytes = reinterpret_cast<const unsigned char*>(image->data) +
                                    qsizetype(row) * image->bytes_per_line + qsizetype(left) * bytesPerPixel;
                const int count = width * bytesPerPixel;
                int i = 0;
                // Eight bytes a step: a look of a large window stays a few milliseconds.
                for (; i + 8 <= count; i += 8) {
                    quint64 word;
                    std::memcpy(&word, bytes + i, sizeof word);
                    digest = (digest ^ word) * 1099511628211ull;
                    // Multiplying carries differences only towards higher bits; the shift brings
                    // them back down, so that changes in the upper bytes of a word reach the whole
                    // digest.
                    digest ^= digest >> 29;
                }
                // Takes the bytes left over when a tile's row is no multiple of eight: one pixel
                // of 4 bytes is hashed entirely here.
                for (; i < count; ++i)
                    digest = (digest ^ bytes[i]) * 1099511628211ull;
            }
            look.tiles.emplace_back(digest);
        }
    }
    return any ? std::optional(std::move(look)) : std::nullopt;
}

} // namespace

std::optional<WindowTiles> X11ActiveWindow::activeWindowLook()
{
    const Window window = activeClient();
    if (window == None)
        return std::nullopt;
    return lookOf(window);
}

std::optional<WindowTiles> X11ActiveWindow::windowLook(quint64 windowIdentifier)
{
    if (!m_display.isOpen() || windowIdentifier == 0)
        return std::nullopt;
    return lookOf(Window(windowIdentifier));
}

// Clips the window to the screen, since reading pixels outside it is an error. Any failing step
// leaves the look empty, and the previous error handler is restored on the single way out.
std::optional<WindowTiles> X11ActiveWindow::lookOf(unsigned long window)
{
    Display* display = m_display.get();
    // A window gone or unmapped meanwhile answers with an error, not a look.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    std::optional<WindowTiles> look;
    XWindowAttributes attributes{};
    Window child = None;
    int x = 0, y = 0;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) {
        // Only the part on the screen can be read.
        const int screenWidth = WidthOfScreen(attributes.screen), screenHeight = HeightOfScreen(attributes.screen);
        // These four are relative to the window. At x -50 with width 800 on a 1920 pixel screen,
        // left is 50 and right 800, so the area starts at root x 0 and is 750 wide.
        const int left = std::max(0, -x), top = std::max(0, -y);
        const int right = std::min(attributes.width, screenWidth - x),
                  bottom = std::min(attributes.height, screenHeight - y);
        const XRectangle area{short(x + left), short(y + top), ushort(right - left), ushort(bottom - top)};
        // A window over part of it (ours, showing the recording) would show
        // its own changes there: only the tiles no other window covers count.
        const auto covering = coveringAreas(display, window, area);
        if (right > left && bottom > top && covering) {
            bool shared = false;
            if (XImage* image = grab(window, left, top, unsigned(right - left), unsigned(bottom - top), &shared)) {
                look = tilesOf(image, area, *covering);
                if (!shared)
                    XDestroyImage(image);
            }
        }
    }
    // Errors of requests still under way must come in before the old handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    return look;
}

} // namespace velm
