/*
 * Tells which X11 window is active, which windows are open and what application each belongs to,
 * by reading properties over one xcb connection. frontmostApplication() and runningApplications()
 * take window ids from the root window and pass them to applicationOfWindow(), which joins
 * process, class, title and desktop entry. Atom numbers and desktop file lookups are cached in the
 * object. Without a connection m_connection stays null and the queries return empty results.
 * Change events arrive only once setChangeHandler() has selected them on the root window.
 */
#include "platform/linux/EwmhFrontmostApplication.h"

#include "platform/ApplicationIdentity.h"
#include "platform/linux/DesktopFileApplications.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velm {

EwmhFrontmostApplication::EwmhFrontmostApplication(const QString& display, QStringList applicationFolders)
    : m_applicationFolders(applicationFolders.isEmpty() ? DesktopFileApplications::defaultSearchFolders()
                                                        : std::move(applicationFolders))
{
    const QByteArray name = display.toLocal8Bit();
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, and that object still has to be released
    // with xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The screen number comes from the display name; the iterator has to be stepped that many
    // times to reach the matching root window.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    // Stored only now that a screen was found, so a non-null m_connection implies a valid m_root.
    m_connection = connection;
    m_root = screens.data->root;
}

EwmhFrontmostApplication::~EwmhFrontmostApplication()
{
    // The notifier watches the connection's descriptor, so it has to go before xcb_disconnect
    // closes that descriptor.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

quint32 EwmhFrontmostApplication::atom(const char* name)
{
    // Each name costs one round trip to the server; a failed lookup is remembered as XCB_ATOM_NONE
    // as well.
    if (const auto it = m_atoms.constFind(name); it != m_atoms.constEnd())
        return *it;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
    const quint32 value = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    free(reply);
    m_atoms.insert(name, value);
    return value;
}

QByteArray EwmhFrontmostApplication::windowProperty(quint32 window, quint32 property, quint32 type, quint32 maxWords)
{
    // Waits for the server's reply. A property that is absent or of another type gives an empty
    // value, so callers test the size before they read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, maxWords), nullptr);
    if (!reply)
        return {};
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

std::optional<RunningApplication> EwmhFrontmostApplication::frontmostApplication()
{
    if (!m_connection)
        return std::nullopt;
    const QByteArray active = windowProperty(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // A window id takes four bytes; anything shorter means the window manager has not published
    // one.
    if (active.size() < 4)
        return std::nullopt;
    const quint32 window = *reinterpret_cast<const quint32*>(active.constData());
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    return applicationOfWindow(window);
}

QList<RunningApplication> EwmhFrontmostApplication::runningApplications()
{
    QList<RunningApplication> applications;
    if (!m_connection)
        return applications;
    const QByteArray list = windowProperty(m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // One entry per window, so an application with two windows appears twice. The bound leaves out
    // a trailing group of fewer than four bytes.
    for (qsizetype offset = 0; offset + 4 <= list.size(); offset += 4) {
        const quint32 window = *reinterpret_cast<const quint32*>(list.constData() + offset);
        if (window != XCB_WINDOW_NONE)
            applications.append(applicationOfWindow(window));
    }
    return applications;
}

RunningApplication EwmhFrontmostApplication::applicationOfWindow(quint32 window)
{
    RunningApplication application;
    application.windowIdentifier = window;
    const QByteArray pid = windowProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // Without _NET_WM_PID the identifier keeps its default value.
    if (pid.size() >= 4)
        application.processIdentifier = qint32(*reinterpret_cast<const quint32*>(pid.constData()));
    // WM_CLASS holds two strings, each ended by a zero byte: "editor\0Editor\0" splits into
    // "editor", "Editor" and an empty part. value() gives an empty string for a part that is not
    // there.
    const QList<QByteArray> classParts = windowProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    const QString instance = QString::fromLocal8Bit(classParts.value(0));
    application.windowClass = QString::fromLocal8Bit(classParts.value(1));
    QByteArray title = windowProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (title.isEmpty())
        title = windowProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    application.windowTitle = QString::fromUtf8(title);

    application.desktopFilePath = desktopFileFor(application.windowClass, instance);
    if (!application.desktopFilePath.isEmpty()) {
        // completeBaseName cuts only the last suffix: "org.example.Editor.desktop" becomes
        // "org.example.Editor", where baseName would stop at "org".
        application.desktopFileId = QFileInfo(application.desktopFilePath).completeBaseName();
        application.localizedName = DesktopFileApplications::entryName(application.desktopFilePath);
    }
    if (application.localizedName.isEmpty())
        application.localizedName = application.windowClass;
    application.bundleIdentifier =
        ApplicationIdentity::bundleIdentifier(application.desktopFileId, application.windowClass).value_or(QString());
    return application;
}

std::optional<WindowIconPixels> EwmhFrontmostApplication::windowIcon(quint64 windowIdentifier, int side)
{
    // X11 window ids have 32 bits; a larger number would be cut by the cast below and name a
    // different window.
    if (!m_connection || windowIdentifier == 0 || windowIdentifier > 0xffffffffu)
        return std::nullopt;
    // Up to 4 MB: room for a 1024-pixel icon beside its smaller sizes.
    constexpr quint32 kMaxWords = 1u << 20;
    return pickWindowIcon(windowProperty(quint32(windowIdentifier), atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, kMaxWords),
                          side);
}

std::optional<WindowIconPixels> EwmhFrontmostApplication::pickWindowIcon(const QByteArray& property, int side)
{
    const qsizetype words = property.size() / 4;
    // Copies the word out, since the bytes of the property need not be aligned for a quint32.
    const auto word = [&property](qsizetype index) {
        quint32 value = 0;
        std::memcpy(&value, property.constData() + index * 4, 4);
        return value;
    };
    std::optional<WindowIconPixels> best;
    // An icon that reaches `side` beats one that does not; among those that reach it the narrower
    // wins, among the others the wider. For side 48 and widths 16, 32, 64, 128 the choice moves
    // from 16 to 32 to 64 and stays there.
    const auto better = [side](int width, const WindowIconPixels& than) {
        const bool fits = width >= side;
        const bool thanFits = than.width >= side;
        if (fits != thanFits)
            return fits;
        return fits ? width < than.width : width > than.width;
    };
    qsizetype at = 0;
    while (at + 2 <= words) {
        const quint32 width = word(at);
        const quint32 height = word(at + 1);
        // Without a usable size the start of the next icon is unknown, so the walk ends and keeps
        // the best so far. The limit also bounds the pixel count at 4096 * 4096.
        if (width == 0 || height == 0 || width > 4096 || height > 4096)
            break;
        const qsizetype count = qsizetype(width) * qsizetype(height);
        // Compares with the words left after the two size words; the loop condition keeps that
        // number from going negative.
        if (count > words - at - 2)
            break;
        if (!best || better(int(width), *best)) {
            WindowIconPixels icon{int(width), int(height), {}};
            icon.argb.resize(size_t(count));
            std::memcpy(icon.argb.data(), property.constData() + (at + 2) * 4, size_t(count) * 4);
            best = std::move(icon);
        }
        // Steps over the size words and the pixels: a 16 by 16 icon takes 2 + 256 = 258 words.
        at += 2 + count;
    }
    return best;
}

QString EwmhFrontmostApplication::desktopFileFor(const QString& windowClass, const QString& instance)
{
    if (windowClass.isEmpty() && instance.isEmpty())
        return {};
    // The line feed keeps the two parts apart, so "ab" with "c" and "a" with "bc" get different
    // keys.
    const QString key = windowClass + QLatin1Char('\n') + instance;
    if (const auto it = m_desktopFileByClass.constFind(key); it != m_desktopFileByClass.constEnd())
        return *it;
    QString found;
    // The common case first: the entry is named after the class or instance.
    for (const QString& folder : std::as_const(m_applicationFolders)) {
        // Folder order counts before name order: any match in an earlier folder wins over one in a
        // later folder.
        for (const QString& name : {windowClass, instance, windowClass.toLower(), instance.toLower()}) {
            const QString path = QDir(folder).filePath(name + QStringLiteral(".desktop"));
            if (!name.isEmpty() && QFileInfo::exists(path)) {
                found = path;
                break;
            }
        }
        if (!found.isEmpty())
            break;
    }
    // Runs only when no file name matched, because it opens the entries one after another to
    // compare their StartupWMClass.
    for (int i = 0; found.isEmpty() && i < m_applicationFolders.size(); ++i) {
        const QDir folder(m_applicationFolders.at(i));
        for (const QString& file : folder.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            const QSettings entry(folder.filePath(file), QSettings::IniFormat);
            const QString startupClass = entry.value(QStringLiteral("Desktop Entry/StartupWMClass")).toString();
            if (!startupClass.isEmpty() && (startupClass.compare(windowClass, Qt::CaseInsensitive) == 0 ||
                                            startupClass.compare(instance, Qt::CaseInsensitive) == 0)) {
                found = folder.filePath(file);
                break;
            }
        }
    }
    // An empty result is stored too, so a class without an entry does not cause the folder scan
    // again at each query.
    m_desktopFileByClass.insert(key, found);
    return found;
}

void EwmhFrontmostApplication::setChangeHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
    // A later call only replaces the handler; the event selection and the notifier are set up
    // once.
    if (!m_connection || m_notifier)
        return;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // No reply is awaited here, so the request would otherwise stay in xcb's output buffer.
    xcb_flush(m_connection);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

void EwmhFrontmostApplication::readEvents()
{
    bool changed = false;
    const quint32 activeWindow = atom("_NET_ACTIVE_WINDOW");
    // Empties the queue before the handler runs, so several changes waiting together give one
    // call.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit of response_type marks events sent by another client; the mask lets both
        // kinds match.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeWindow)
            changed = true;
        free(event);
    }
    if (changed && m_handler)
        m_handler();
}

} // namespace velm
