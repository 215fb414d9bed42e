/*
 * Hands out application elements over one kept connection, opening another, with a limit of 1000
 * ms, whenever the kept one is absent or no longer connected.
 */
#include "platform/linux/AtspiApplicationElements.h"

#include "platform/linux/AtspiAccessibleElement.h"
#include "platform/linux/AtspiConnection.h"

namespace velm {

AtspiApplicationElements::AtspiApplicationElements(std::shared_ptr<AtspiConnection> connection, TextMemory memory)
    : m_connection(std::move(connection)), m_memory(memory)
{
    if (m_connection && m_memory == TextMemory::betweenLooks)
        m_connection->rememberTextsBetweenLooks();
}

AtspiApplicationElements::~AtspiApplicationElements() = default;

AccessibleElementPtr AtspiApplicationElements::applicationElement(qint32 processIdentifier)
{
    if (!m_connection || !m_connection->bus().isConnected()) {
        m_connection = AtspiConnection::open(1000);
        // Text memory is switched on per connection, so a newly opened one has to be told again.
        if (m_connection && m_memory == TextMemory::betweenLooks)
            m_connection->rememberTextsBetweenLooks();
    }
    return AtspiAccessibleElement::application(m_connection, processIdentifier, kTimeoutMs);
}

} // namespace velm
