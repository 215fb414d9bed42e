/*
 * Plays the session manager's side of XSMP inside the Qt event loop. The constructor sets up libSM
 * and listens; socket notifiers accept connections and feed their messages to ICE, which calls the
 * callbacks that newClient() installed. Those callbacks share one State, handed to them as a raw
 * pointer, where they keep the connection list and the counters. The public methods send to every
 * connection in that list and return without waiting, so the effects show only after the event
 * loop has run.
 */
#include "XsmpSessionManager.h"

#include <QList>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace velm::test {

// Lives on the heap behind m_state, so the pointer given to libSM stays the same for the manager's
// whole life.
struct XsmpSessionManager::State {
    QString address;
    QString error;
    // Filled when a client opens the protocol, before it registers, and shortened when it closes
    // the connection in order.
    std::vector<SmsConn> clients;
    /// As IceListenForConnections made it: freed by IceFreeListenObjs.
    IceListenObj* listeners = nullptr;
    int listenerCount = 0;
    QList<QSocketNotifier*> notifiers;
    // Only ever goes up: a client that leaves is still counted, and one that comes back counts
    // again.
    int registered = 0;
    // Adds up over all clients and all save rounds and is not reset, so a second round has to be
    // measured against the value before it.
    int savesDone = 0;
    int clientNumber = 0;
};

namespace {

// Every local client is let in: the socket is the test's own.
Bool acceptAnyHost(char*)
{
    return True;
}

// Each client gets a new id, also one that names the id of an earlier session. That earlier string
// belongs to this callback and is freed here. Returning 1 accepts the registration.
Status registerClient(SmsConn connection, SmPointer data, char* previousId)
{
    auto* state = static_cast<XsmpSessionManager::State*>(data);
    if (previousId)
        std::free(previousId);
    // A client id in the form the protocol asks for: version, address, time, process, number.
    const QByteArray id = QByteArrayLiteral("1") + QByteArray(24, 'a') + QByteArray::number(++state->clientNumber);
    // libSM wants a writable, terminated string. The first client's id is 1, twenty-four times a,
    // then 1; the second client's ends in 2.
    std::vector<char> text(id.begin(), id.end());
    text.push_back('\0');
    SmsRegisterClientReply(connection, text.data());
    IceFlush(SmsGetIceConnection(connection));
    ++state->registered;
    return 1;
}

void interactRequest(SmsConn connection, SmPointer, int)
{
    // Permission is given as soon as it is asked for, so a client can show its dialog during the
    // save.
    SmsInteract(connection);
    IceFlush(SmsGetIceConnection(connection));
}

void interactDone(SmsConn, SmPointer, Bool) {}

// A save that a client asks for itself starts nothing here; saves begin in askToSaveForShutdown().
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
    IceFlush(SmsGetIceConnection(connection));
}

// Counts every report, whatever its success flag says.
void saveYourselfDone(SmsConn, SmPointer data, Bool)
{
    ++static_cast<XsmpSessionManager::State*>(data)->savesDone;
}

void closeConnection(SmsConn connection, SmPointer data, int count, char** reasons)
{
    auto* state = static_cast<XsmpSessionManager::State*>(data);
    SmFreeReasons(count, reasons);
    std::erase(state->clients, connection);
    // The ICE connection has to be fetched before SmsCleanUp frees the object that holds it. With
    // shutdown negotiation off, the close does not first ask the other side.
    IceConn ice = SmsGetIceConnection(connection);
    SmsCleanUp(connection);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

// libSM passes ownership of the array and of each property to this callback. Nothing is stored,
// which is why getProperties() answers with an empty list.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

// The names and their array belong to this callback too, and must be freed even though there is
// nothing to delete.
void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
    IceFlush(SmsGetIceConnection(connection));
}

// libSM calls this for each client that opens the protocol. The mask has to name exactly the
// callbacks filled in below, so a callback added here needs its bit as well. Returning 1 accepts
// the client.
Status newClient(SmsConn connection, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    auto* state = static_cast<XsmpSessionManager::State*>(data);
    state->clients.push_back(connection);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {registerClient, data};
    callbacks->interact_request = {interactRequest, data};
    callbacks->interact_done = {interactDone, data};
    callbacks->save_yourself_request = {saveYourselfRequest, data};
    callbacks->save_yourself_phase2_request = {saveYourselfPhase2Request, data};
    callbacks->save_yourself_done = {saveYourselfDone, data};
    callbacks->close_connection = {closeConnection, data};
    callbacks->set_properties = {setProperties, data};
    callbacks->delete_properties = {deleteProperties, data};
    callbacks->get_properties = {getProperties, data};
    return 1;
}

// A client that went away (its display ended under it) is no reason to end
// the test: its connection is closed where the message processing fails.
void ignoreLostConnection(IceConn) {}

} // namespace

XsmpSessionManager::XsmpSessionManager() : m_state(std::make_unique<State>())
{
    // ICE's default handler ends the process when a connection breaks. The setting holds for the
    // whole process, not just for this object.
    IceSetIOErrorHandler(ignoreLostConnection);
    char error[256] = {};
    // Has to come before any connection is accepted, since it registers XSMP and newClient() with
    // ICE.
    if (!SmsInitialize(const_cast<char*>("velm-test"), const_cast<char*>("1.0"), newClient, m_state.get(),
                       acceptAnyHost, sizeof error, error)) {
        m_state->error = QString::fromLocal8Bit(error);
        return;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        m_state->error = QString::fromLocal8Bit(error);
        return;
    }
    m_state->listeners = listeners;
    m_state->listenerCount = count;
    // The list joins the addresses of all listeners with commas, the form SESSION_MANAGER takes.
    // The string is the caller's to free.
    char* ids = IceComposeNetworkIdList(count, listeners);
    m_state->address = QString::fromLocal8Bit(ids);
    std::free(ids);
    for (int i = 0; i < count; ++i) {
        IceListenObj listener = listeners[i];
        IceSetHostBasedAuthProc(listener, acceptAnyHost);
        auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(listener), QSocketNotifier::Read, this);
        m_state->notifiers << notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, listener] {
            IceAcceptStatus accepted = IceAcceptFailure;
            IceConn connection = IceAcceptConnection(listener, &accepted);
            if (!connection || accepted != IceAcceptSuccess)
                return;
            // The connection's setup and every message after it.
            auto* reader = new QSocketNotifier(IceConnectionNumber(connection), QSocketNotifier::Read, this);
            m_state->notifiers << reader;
            connect(reader, &QSocketNotifier::activated, this, [connection, reader] {
                // The setup takes several messages, so reading goes on until ICE has accepted or
                // rejected the connection, or reading fails.
                while (IceConnectionStatus(connection) == IceConnectPending) {
                    if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError)
                        break;
                }
                // The notifier is switched off because a socket at its end stays readable and
                // would fire again and again.
                if (IceConnectionStatus(connection) != IceConnectAccepted) {
                    reader->setEnabled(false);
                    return;
                }
                if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError) {
                    // Switched off before the close, so Qt no longer watches the descriptor when
                    // it is closed.
                    reader->setEnabled(false);
                    IceSetShutdownNegotiation(connection, False);
                    IceCloseConnection(connection);
                }
            });
        });
    }
}

XsmpSessionManager::~XsmpSessionManager()
{
    // As children of this object the notifiers would otherwise be deleted after this body, when
    // the listening sockets they watch are already gone. Deleting them here also removes them from
    // their parent.
    qDeleteAll(m_state->notifiers);
    if (m_state->listeners)
        IceFreeListenObjs(m_state->listenerCount, m_state->listeners);
}

QString XsmpSessionManager::address() const
{
    return m_state->address;
}

QString XsmpSessionManager::error() const
{
    return m_state->error;
}

int XsmpSessionManager::clients() const
{
    return m_state->registered;
}

// Goes by open connections, not by the registered count. The arguments ask for a full save with
// shutdown set, any interaction allowed and no hurry. The answers come in later through
// saveYourselfDone().
bool XsmpSessionManager::askToSaveForShutdown()
{
    if (m_state->clients.empty())
        return false;
    for (SmsConn connection : m_state->clients) {
        SmsSaveYourself(connection, SmSaveBoth, True, SmInteractStyleAny, False);
        // ICE keeps what is sent outside its message processing until flushed.
        IceFlush(SmsGetIceConnection(connection));
    }
    return true;
}

int XsmpSessionManager::savesDone() const
{
    return m_state->savesDone;
}

bool XsmpSessionManager::tellToDie()
{
    if (m_state->clients.empty())
        return false;
    // The list is not changed here; a client leaves it when its own close message is processed.
    for (SmsConn connection : m_state->clients) {
        SmsDie(connection);
        IceFlush(SmsGetIceConnection(connection));
    }
    return true;
}

// Reaches the same connections as the save request did and leaves savesDone as it is.
bool XsmpSessionManager::cancelShutdown()
{
    if (m_state->clients.empty())
        return false;
    for (SmsConn connection : m_state->clients) {
        SmsShutdownCancelled(connection);
        IceFlush(SmsGetIceConnection(connection));
    }
    return true;
}

} // namespace velm::test
