/*
 * Lists the viewable, not minimised windows of an X display from front to back, with frame, layer,
 * process and title. onScreenWindows() opens its own connection for each call and gathers the
 * values of each window into a map, which fromInfo() checks and turns into an entry. A window
 * lacking a required value, such as its process id, is logged and left out, and the rest of the
 * list goes on. A failed request gives a null reply, which the helpers turn into an empty value.
 */
#include "app/WindowList.h"

#include "util/Logger.h"

#include <QFile>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace velm {

namespace {

// Tests the stored type rather than whether a conversion would work, so a text such as "12" is
// refused although QVariant could turn it into a number.
bool isNumber(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
           type == QMetaType::ULongLong || type == QMetaType::Double;
}

// The xcb library allocates replies with malloc and leaves freeing them to the caller. A null
// reply is fine here, as the deleter is not run for it.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> XcbReply<T> own(T* reply)
{
    return XcbReply<T>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE comes back
    // only when the request itself fails.
    auto reply = own(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length is counted in units of four bytes, so up to 65536 * 4 = 262144 bytes are read. A
    // property that exists with another type than the one asked for arrives without a value, and
    // so also ends up empty.
    auto reply = own(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QString processName(qint32 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends the name with a newline, which trimming removes, and cuts long names to 15
    // characters. A process that has already ended gives an empty name.
    return QString::fromUtf8(comm.readAll()).trimmed();
}

} // namespace

std::optional<WindowListEntry> WindowListEntry::fromInfo(const QVariantMap& info)
{
    const QVariant bounds = info.value(QLatin1String(kBoundsKey));
    const QVariantMap box = bounds.toMap();
    const QVariant layer = info.value(QLatin1String(kLayerKey));
    const QVariant pid = info.value(QLatin1String(kPidKey));
    const QVariant owner = info.value(QLatin1String(kOwnerNameKey));
    // The bounds, layer, process id and owner name are all required. An empty owner name still
    // passes, since only its type is tested.
    const bool complete = bounds.typeId() == QMetaType::QVariantMap && isNumber(box.value(QStringLiteral("X"))) &&
                          isNumber(box.value(QStringLiteral("Y"))) && isNumber(box.value(QStringLiteral("Width"))) &&
                          isNumber(box.value(QStringLiteral("Height"))) && isNumber(layer) && isNumber(pid) &&
                          owner.typeId() == QMetaType::QString;
    if (!complete) {
        logErrorMessage("Failed to build a Window because of missing properties.");
        return std::nullopt;
    }
    WindowListEntry entry;
    entry.frame = QRect(box.value(QStringLiteral("X")).toInt(), box.value(QStringLiteral("Y")).toInt(),
                        box.value(QStringLiteral("Width")).toInt(), box.value(QStringLiteral("Height")).toInt());
    entry.layer = layer.toInt();
    entry.pid = pid.toInt();
    entry.ownerName = owner.toString();
    // The title is optional: without one the entry is still made and windowName keeps its default.
    const QVariant name = info.value(QLatin1String(kWindowNameKey));
    if (name.typeId() == QMetaType::QString)
        entry.windowName = name.toString();
    entry.rawInfo = info;
    return entry;
}

QList<WindowListEntry> WindowListEntry::onScreenWindows(const QString& display)
{
    const QByteArray displayName = display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // xcb_connect returns a connection object even on failure, and that too must be released, so
    // the guard is set before the error check.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> guard(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection))
        return {};
    // Windows are looked up, and their positions measured, against the root of the first screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t stacking = atom(connection, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t stateAtom = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(connection, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t above = atom(connection, "_NET_WM_STATE_ABOVE");

    const QByteArray list = property(connection, root, stacking, XCB_ATOM_WINDOW);
    const auto* windows = reinterpret_cast<const xcb_window_t*>(list.constData());
    // The property is a packed array of 32-bit window ids: 12 bytes make 3 windows, visited below
    // as 2, 1, 0. An empty property gives 0 and the loop does not run.
    const qsizetype count = list.size() / qsizetype(sizeof(xcb_window_t));

    QList<WindowListEntry> entries;
    // The stacking list runs bottom to top; callers want front to back.
    for (qsizetype index = count - 1; index >= 0; --index) {
        const xcb_window_t window = windows[index];
        auto attributes =
            own(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
        // A window can close between reading the list and asking about it; its reply is then null
        // and it is skipped like an unmapped one.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QByteArray states = property(connection, window, stateAtom, XCB_ATOM_ATOM);
        const auto* stateList = reinterpret_cast<const xcb_atom_t*>(states.constData());
        int layer = 0;
        bool minimised = false;
        // The states come in no fixed order, so the whole list is read before deciding. A window
        // kept above the others gets layer 3, the rest stay at 0.
        for (qsizetype s = 0; s < states.size() / qsizetype(sizeof(xcb_atom_t)); ++s) {
            minimised = minimised || stateList[s] == hidden;
            if (stateList[s] == above)
                layer = 3;
        }
        if (minimised)
            continue;
        auto geometry = own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        // A window's own geometry is relative to its parent, which may be a frame added by the
        // window manager. Translating its corner (0, 0) to the root gives the position on the
        // screen, while the size comes from the geometry.
        auto origin = own(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
        if (!geometry || !origin)
            continue;
        QVariantMap info;
        info.insert(QLatin1String(kBoundsKey), QVariantMap{{QStringLiteral("X"), int(origin->dst_x)},
                                                           {QStringLiteral("Y"), int(origin->dst_y)},
                                                           {QStringLiteral("Width"), int(geometry->width)},
                                                           {QStringLiteral("Height"), int(geometry->height)}});
        info.insert(QLatin1String(kLayerKey), layer);
        const QByteArray pid = property(connection, window, pidAtom, XCB_ATOM_CARDINAL);
        // Fewer than four bytes cannot hold the id. Both the id and the owner name then stay out
        // of the map, and fromInfo() rejects the window.
        if (pid.size() >= 4) {
            const qint32 pidValue = *reinterpret_cast<const quint32*>(pid.constData());
            info.insert(QLatin1String(kPidKey), pidValue);
            info.insert(QLatin1String(kOwnerNameKey), processName(pidValue));
        }
        // The UTF-8 title is preferred; the older WM_NAME serves windows that set no other. With
        // neither, the key is left out.
        QByteArray name = property(connection, window, nameAtom, utf8);
        if (name.isEmpty())
            name = property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (!name.isEmpty())
            info.insert(QLatin1String(kWindowNameKey), QString::fromUtf8(name));
        if (auto entry = fromInfo(info))
            entries.append(*entry);
    }
    return entries;
}

} // namespace velm
