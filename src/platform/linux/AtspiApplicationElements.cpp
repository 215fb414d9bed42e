#include "platform/linux/AtspiApplicationElements.h"

#include "platform/linux/AtspiAccessibleElement.h"

namespace velm {

AtspiApplicationElements::AtspiApplicationElements(std::shared_ptr<AtspiConnection> connection)
    : m_connection(std::move(connection))
{
}

AtspiApplicationElements::~AtspiApplicationElements() = default;

AccessibleElementPtr AtspiApplicationElements::applicationElement(qint32 processIdentifier)
{
    if (!m_connection || !m_connection->bus().isConnected())
        m_connection = AtspiConnection::open(1000);
    return AtspiAccessibleElement::application(m_connection, processIdentifier, kTimeoutMs);
}

} // namespace velm
