/*
 * Mimics the accessibility calls a screen reader makes in answer to events, and counts them.
 * handlePending() takes the listener's batch, reads each source through learn() and walks to the
 * root when focus is gained. learn() fills a cache keyed by object path, so repeated events cost
 * fewer calls, and the path left by the last walk decides which added children are read.
 */
#include "EventDrivenScreenReader.h"

namespace velm::test {

EventDrivenScreenReader::EventDrivenScreenReader(const QString& sessionBusAddress)
    : m_listener(sessionBusAddress), m_client(sessionBusAddress)
{
}

bool EventDrivenScreenReader::start()
{
    return m_client.isConnected() &&
           m_listener.listen({QStringLiteral("object:"), QStringLiteral("window:"), QStringLiteral("focus:")});
}

EventDrivenScreenReader::Known& EventDrivenScreenReader::learn(const AtspiNode& node, bool renamed)
{
    Known& known = m_known[node.path];
    // A role or name that is still unset is asked for again on the next visit.
    if (!known.role) {
        known.role = m_client.role(node);
        ++m_calls;
    }
    if (!known.name || renamed) {
        known.name = m_client.name(node);
        ++m_calls;
    }
    return known;
}

void EventDrivenScreenReader::walkFocusPath(const AtspiNode& focus)
{
    ++m_focusWalks;
    m_focusPath.clear();
    std::optional<AtspiNode> at = focus;
    // The depth limit ends the walk even if the reported parents form a loop.
    for (int depth = 0; at && depth < 64; ++depth) {
        m_focusPath.insert(at->path);
        Known& known = learn(*at, false);
        // A separate flag remembers that the parent was asked for, so a root without one is not
        // queried again.
        if (!known.parentKnown) {
            known.parent = m_client.parent(*at);
            known.parentKnown = true;
            ++m_calls;
        }
        // Copies the parent out before the next learn(), whose insertion into the hash may
        // invalidate the reference.
        at = known.parent;
    }
}

void EventDrivenScreenReader::focusOn(const AtspiNode& focus)
{
    walkFocusPath(focus);
    (void)m_client.hasState(focus, AtspiClient::State::focused);
    ++m_calls;
}

void EventDrivenScreenReader::handlePending()
{
    const QList<AtspiEventListener::Event> events = m_listener.events();
    // Cleared before the calls below, so that an event arriving during the loop stays for the next
    // round.
    m_listener.clear();
    for (const AtspiEventListener::Event& event : events) {
        ++m_eventsHeard;
        ++m_kinds[event.kind];
        ++m_sources[{event.kind, event.source.path}];
        m_eventBus = event.source.busName;
        const bool renamed = event.kind == QStringLiteral("object:property-change:accessible-name");
        learn(event.source, renamed);
        // What the event's object is now, as a reader checks before it speaks.
        (void)m_client.hasState(event.source, AtspiClient::State::showing);
        ++m_calls;
        // detail1 is the start and detail2 the length: 5 and 3 read the range from 5 to 8.
        if (event.kind.startsWith(QStringLiteral("object:text-changed:insert")) && event.detail2 > 0) {
            (void)m_client.text(event.source, event.detail1, event.detail1 + event.detail2);
            ++m_calls;
        }
        // A focused change with detail1 of 0 is a loss of focus and starts no walk.
        if ((event.kind == QStringLiteral("object:state-changed:focused") && event.detail1 == 1) ||
            event.kind == QStringLiteral("focus:"))
            walkFocusPath(event.source);
        if (event.kind.startsWith(QStringLiteral("object:children-changed")) && event.object) {
            if (event.kind.startsWith(QStringLiteral("object:children-changed:remove")))
                m_known.remove(event.object->path);
            else if (m_focusPath.contains(event.source.path))
                learn(*event.object, false);
        }
        // Comes last because learn() above has just cached the source again; a later object at the
        // same path must be read afresh.
        if (event.kind.startsWith(QStringLiteral("object:state-changed:defunct")))
            m_known.remove(event.source.path);
    }
}

} // namespace velm::test
