#include "platform/linux/AtspiFocusedElementReader.h"

#include "platform/linux/AtspiAccessibleElement.h"

namespace velm {

namespace {
constexpr int kMessagingTimeoutMs = 250;
}

AtspiFocusedElementReader::AtspiFocusedElementReader(FrontmostApplicationSource& frontmost,
                                                     std::shared_ptr<AtspiConnection> connection)
    : m_frontmost(frontmost), m_connection(std::move(connection))
{
}

std::shared_ptr<AtspiConnection> AtspiFocusedElementReader::connection()
{
    if (!m_connection || !m_connection->bus().isConnected())
        m_connection = AtspiConnection::open(kMessagingTimeoutMs);
    return m_connection;
}

AccessibleElementPtr AtspiFocusedElementReader::applicationElement(qint32 processIdentifier)
{
    return AtspiAccessibleElement::application(connection(), processIdentifier);
}

std::shared_ptr<AccessibleElement> AtspiFocusedElementReader::focusedAXElement(std::optional<qint32> processIdentifier)
{
    if (!processIdentifier) {
        const auto front = m_frontmost.frontmostApplication();
        if (!front || front->processIdentifier <= 0)
            return nullptr;
        processIdentifier = front->processIdentifier;
    }
    const auto application = AtspiAccessibleElement::application(connection(), *processIdentifier, kMessagingTimeoutMs);
    if (!application)
        return nullptr;
    const auto focused = application->attributeValue(QStringLiteral("AXFocusedUIElement"));
    if (!focused.failed()) {
        if (const auto* element = std::get_if<AccessibleElementPtr>(&*focused.value))
            return *element;
        return nullptr;
    }
    if (focused.error != AccessibilityError::noValue && focused.error != AccessibilityError::cannotComplete)
        return nullptr;
    // Like an application that cannot name its focus: the first window's
    // focused element, else the first window, else the application itself.
    // A Qt program whose window lost the focus to a keyboard grab (the held
    // stop chord) may name neither its focus nor any window. It answers on
    // the bus all the same: its focus is read again once the keys are up,
    // not taken from whatever field has it when the text comes.
    const auto windows = application->attributeValue(QStringLiteral("AXWindows"));
    if (windows.failed())
        return nullptr;
    const auto* list = std::get_if<AccessibleElementList>(&*windows.value);
    if (!list || list->empty())
        return application;
    const AccessibleElementPtr& window = list->front();
    const auto inWindow = window->attributeValue(QStringLiteral("AXFocusedUIElement"));
    if (!inWindow.failed())
        if (const auto* element = std::get_if<AccessibleElementPtr>(&*inWindow.value))
            return *element;
    return window;
}

} // namespace velm
