/*
 * Reads a selection in several formats at once over its own xcb connection. targets() asks the
 * owner what it offers, and read() converts the selection to the wanted targets, each into a
 * property of the reader's window, then follows the events until every answer is in or the
 * deadline passes. Both rest on two caches, name to atom and atom to name, which save round trips
 * for names already met. The event queue and the properties are shared by successive reads, so
 * reads must not overlap.
 */
#include "platform/linux/XcbSelectionReader.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace velm {
namespace {

// xcb allocates replies and events with malloc, so they go back through free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

/// The next event, or none once `deadline` passed or the connection broke.
XcbPointer<xcb_generic_event_t> nextEvent(xcb_connection_t* connection, const QDeadlineTimer& deadline)
{
    while (true) {
        // The queue is looked at before the deadline, so an event that has already arrived is
        // still returned after time has run out.
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return XcbPointer<xcb_generic_event_t>(event);
        if (xcb_connection_has_error(connection) || deadline.hasExpired())
            return nullptr;
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        // A signal does not end the wait; the next round works out the time left afresh.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return nullptr;
    }
}

} // namespace

XcbSelectionReader::XcbSelectionReader(const QByteArray& display, const QString& selection)
{
    int screenNumber = 0;
    m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // A failed connection object must still be disconnected. The null pointer left behind is what
    // isConnected() and the destructor test.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps to the display's default screen: number 1 of 2 takes one step. Stopping at rem 1 keeps
    // the iterator on a valid screen.
    for (int index = 0; index < screenNumber && screens.rem > 1; ++index)
        xcb_screen_next(&screens);
    // An input-only window that nobody sees: the requestor the owners answer,
    // told about its properties so that large transfers can be followed.
    m_window = xcb_generate_id(m_connection);
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, 0, m_window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    // The order of the names matches the at() calls below; a name the server did not answer for is
    // 0.
    const auto named = atoms({selection, QStringLiteral("TARGETS"), QStringLiteral("INCR")});
    m_clipboard = named.at(0);
    m_targets = named.at(1);
    m_incr = named.at(2);
}

XcbSelectionReader::~XcbSelectionReader()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XcbSelectionReader::isConnected() const
{
    return m_connection && !xcb_connection_has_error(m_connection);
}

// Gives 0 alike for no owner, no connection and a failed request.
std::uint32_t XcbSelectionReader::owner()
{
    if (!isConnected())
        return 0;
    XcbPointer<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
    return reply ? reply->owner : 0;
}

std::uint32_t XcbSelectionReader::atom(const QString& name)
{
    return atoms({name}).front();
}

std::vector<std::uint32_t> XcbSelectionReader::atoms(const QStringList& names)
{
    // Asked together: one round trip to the server for all the unknown ones.
    std::vector<std::uint32_t> result(size_t(names.size()), 0);
    // Each cookie keeps its place in the list, so the replies land beside their names although
    // known names were skipped.
    std::vector<std::pair<size_t, xcb_intern_atom_cookie_t>> asked;
    for (qsizetype index = 0; index < names.size(); ++index) {
        if (const auto known = m_atomByName.constFind(names.at(index)); known != m_atomByName.constEnd()) {
            result[size_t(index)] = *known;
            continue;
        }
        const QByteArray name = names.at(index).toUtf8();
        // The 0 has the server create the atom when it does not exist yet.
        asked.push_back({size_t(index), xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData())});
    }
    for (const auto& [index, cookie] : asked) {
        XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
        // A failed name stays 0 in the result and out of the caches, so the next call asks again.
        if (!reply)
            continue;
        result[index] = reply->atom;
        m_atomByName.insert(names.at(qsizetype(index)), reply->atom);
        m_nameByAtom.insert(reply->atom, names.at(qsizetype(index)));
    }
    return result;
}

QString XcbSelectionReader::atomName(std::uint32_t atom)
{
    if (const auto known = m_nameByAtom.constFind(atom); known != m_nameByAtom.constEnd())
        return *known;
    XcbPointer<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    // An atom the server cannot name gives an empty string, which is not cached.
    if (!reply)
        return {};
    const QString name =
        QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    m_nameByAtom.insert(atom, name);
    m_atomByName.insert(name, atom);
    return name;
}

// Throws away answers left queued by an earlier read that ran out of time. Property names are used
// again, so such an answer could pass for one to the new read.
void XcbSelectionReader::dropStaleEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
}

std::optional<QStringList> XcbSelectionReader::targets(const QDeadlineTimer& deadline)
{
    // The list of formats is itself a conversion, to TARGETS, and so goes through read() with a
    // limit of 1 MiB.
    const Result answer = read({QStringLiteral("TARGETS")}, deadline, 1024 * 1024);
    // Silence or a lost connection gives nullopt, while an owner that refuses TARGETS gives an
    // empty list. The connection is checked as well because read() returns an empty result, with
    // nothing unanswered, when there is none.
    if (answer.unanswered > 0 || !isConnected())
        return std::nullopt;
    if (answer.formats.isEmpty())
        return QStringList();
    const QByteArray& list = answer.formats.front().second;
    // Atoms are four bytes each and only whole ones are taken: 10 bytes give 2.
    std::vector<std::uint32_t> offered(size_t(list.size()) / sizeof(std::uint32_t));
    std::memcpy(offered.data(), list.constData(), offered.size() * sizeof(std::uint32_t));
    // The unknown names asked together, then read as they come.
    std::vector<std::pair<std::uint32_t, xcb_get_atom_name_cookie_t>> asked;
    for (std::uint32_t atom : offered)
        if (!m_nameByAtom.contains(atom))
            asked.push_back({atom, xcb_get_atom_name(m_connection, atom)});
    for (const auto& [atom, cookie] : asked) {
        XcbPointer<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        if (!reply)
            continue;
        const QString name =
            QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        m_nameByAtom.insert(atom, name);
        m_atomByName.insert(name, atom);
    }
    QStringList names;
    // Keeps the owner's order, names each format once and skips atoms without a name.
    for (std::uint32_t atom : offered)
        if (const QString name = atomName(atom); !name.isEmpty() && !names.contains(name))
            names.append(name);
    return names;
}

// Formats come back in the order of `targets`, whatever order the answers arrive in. Refused,
// failed or oversized ones are counted in leftOut, and those still open at the end in unanswered.
XcbSelectionReader::Result XcbSelectionReader::read(const QStringList& targets, const QDeadlineTimer& deadline,
                                                    qsizetype maxTotalBytes)
{
    Result result;
    if (!isConnected() || targets.isEmpty())
        return result;
    dropStaleEvents();
    const std::vector<std::uint32_t> targetAtoms = atoms(targets);
    // Each target needs a property of its own so that its answer can be told apart. The list only
    // grows: after a read of one target, a read of three adds numbers 1 and 2.
    if (m_properties.size() < size_t(targets.size())) {
        QStringList names;
        for (size_t index = m_properties.size(); index < size_t(targets.size()); ++index)
            names.append(QStringLiteral("VELM_SELECTION_%1").arg(index));
        const auto added = atoms(names);
        m_properties.insert(m_properties.end(), added.begin(), added.end());
    }

    // A slot starts waiting and ends kept or leftOut, passing through incremental when the owner
    // sends in pieces. The first two states are the open ones.
    enum class State { waiting, incremental, kept, leftOut };
    struct Slot {
        State state = State::waiting;
        QByteArray bytes;
    };
    // One index ties together a slot, its target atom and its property.
    std::vector<Slot> requests(size_t(targets.size()));
    for (size_t index = 0; index < requests.size(); ++index)
        xcb_convert_selection(m_connection, m_window, m_clipboard, targetAtoms[index], m_properties[index],
                              XCB_CURRENT_TIME);
    // Without the flush the requests could stay in the output buffer while the loop waits for
    // their answers.
    xcb_flush(m_connection);

    qsizetype total = 0;
    auto slotOfProperty = [&](std::uint32_t property) -> Slot* {
        for (size_t index = 0; index < requests.size(); ++index)
            if (m_properties[index] == property)
                return &requests[index];
        return nullptr;
    };
    // Reads and deletes a property of our window (the deletion is what asks
    // an incremental owner for its next piece).
    auto take = [&](std::uint32_t property, std::uint32_t* type) -> std::optional<QByteArray> {
        // The length is counted in four-byte units, so this limit takes in the whole property; the
        // server deletes a property only when it has been read to its end.
        XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr));
        if (!reply)
            return std::nullopt;
        if (type)
            *type = reply->type;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    auto append = [&](Slot& slot, const QByteArray& bytes) {
        // The limit covers all formats together. Going over it drops this format alone and returns
        // its bytes to the budget: with a limit of 100, 80 held and 30 of them here, a piece of 40
        // leaves 50 held.
        if (total + bytes.size() > maxTotalBytes) {
            total -= slot.bytes.size();
            slot.bytes.clear();
            slot.state = State::leftOut;
            return;
        }
        total += bytes.size();
        slot.bytes.append(bytes);
    };
    auto open = [&] {
        return std::any_of(requests.cbegin(), requests.cend(), [](const Slot& slot) {
            return slot.state == State::waiting || slot.state == State::incremental;
        });
    };

    while (open()) {
        const XcbPointer<xcb_generic_event_t> event = nextEvent(m_connection, deadline);
        // Formats already complete are still returned; the open ones count as unanswered.
        if (!event)
            break;
        // The top bit marks events sent by another client, as an owner's SelectionNotify is; left
        // in, the type would match neither case.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_NOTIFY) {
            const auto* notice = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notice->requestor != m_window || notice->selection != m_clipboard)
                continue;
            if (notice->property == XCB_NONE) {
                // Refused: the owner answered, it has no such target after all.
                for (size_t index = 0; index < requests.size(); ++index)
                    if (requests[index].state == State::waiting && targetAtoms[index] == notice->target) {
                        // A refusal carries the target but no property, so it settles the first
                        // slot waiting for that target. A target asked for twice is settled by two
                        // refusals.
                        requests[index].state = State::leftOut;
                        break;
                    }
                continue;
            }
            Slot* slot = slotOfProperty(notice->property);
            if (!slot || slot->state != State::waiting)
                continue;
            std::uint32_t valueType = 0;
            const std::optional<QByteArray> value = take(notice->property, &valueType);
            if (!value) {
                slot->state = State::leftOut;
            } else if (valueType == m_incr) {
                // The value read here is no part of the data. Its deletion in take() has already
                // told the owner to begin.
                slot->state = State::incremental;
            } else {
                append(*slot, *value);
                // append() may just have left the slot out for its size, and that must stand.
                if (slot->state == State::waiting)
                    slot->state = State::kept;
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            // The deletions made by take() raise this event too, with another state.
            if (notice->window != m_window || notice->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            Slot* slot = slotOfProperty(notice->atom);
            // A plain value also raises this event when the owner writes it; its slot is still
            // waiting then and is read at the SelectionNotify. Pieces for a slot already left out
            // are not taken, so the owner is not asked for more.
            if (!slot || slot->state != State::incremental)
                continue;
            const std::optional<QByteArray> piece = take(notice->atom, nullptr);
            if (!piece)
                slot->state = State::leftOut;
            else if (piece->isEmpty())
                slot->state = State::kept; // The empty piece ends the transfer.
            else
                append(*slot, *piece);
        }
    }

    for (size_t index = 0; index < requests.size(); ++index) {
        switch (requests[index].state) {
        case State::kept:
            result.formats.append({targets.at(qsizetype(index)), std::move(requests[index].bytes)});
            break;
        case State::leftOut: ++result.leftOut; break;
        case State::waiting:
        // Pieces of an unfinished transfer are dropped, so a cut-off value never appears among the
        // formats.
        case State::incremental: ++result.unanswered; break;
        }
    }
    return result;
}

} // namespace velm
