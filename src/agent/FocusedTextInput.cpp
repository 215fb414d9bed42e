/*
 * Asks the reader for an application's focused element and passes it on only if its accessibility
 * role is one that takes typed text.
 */
#include "agent/FocusedTextInput.h"

#include "platform/FocusedElementReader.h"

namespace velm {

AccessibleElementPtr focusedTextInput(FocusedElementReader& reader, qint32 processIdentifier)
{
    if (processIdentifier <= 0)
        return nullptr;
    auto element = reader.focusedAXElement(processIdentifier);
    if (!element)
        return nullptr;
    // A failed query and an absent role both count as no text input.
    const auto role = element->stringAttribute(kAXRoleAttribute);
    if (role.failed() || !role.value)
        return nullptr;
    // Matched exactly; a role outside this list gives null.
    static const QStringList inputRoles{QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
                                        QStringLiteral("AXComboBox"), QStringLiteral("AXWebArea"),
                                        QStringLiteral("AXTerminal")};
    return inputRoles.contains(*role.value) ? element : nullptr;
}

} // namespace velm
