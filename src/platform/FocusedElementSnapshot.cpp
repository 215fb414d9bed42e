/*
 * Turns the focused element into a paste-confirmation snapshot, and an element's value and
 * selection into a cursor context. Without a role there is no snapshot, while a failed value or
 * editable read only leaves its field absent or false.
 */
#include "platform/FocusedElementSnapshot.h"

namespace velm {

namespace {
constexpr double kMessagingTimeoutSeconds = 0.25;
}

std::optional<PasteConfirmationSnapshot> focusedElementSnapshot(FocusedElementReader& reader, qint32 processIdentifier)
{
    const std::shared_ptr<AccessibleElement> element = reader.focusedAXElement(processIdentifier);
    if (!element)
        return std::nullopt;
    const auto role = element->stringAttribute(kAXRoleAttribute);
    if (role.failed() || !role.value)
        return std::nullopt;
    // Bounds the two reads below; the role was already read under whatever timeout the element
    // came with.
    element->setMessagingTimeout(kMessagingTimeoutSeconds);
    const auto value = element->stringAttribute(kAXValueAttribute);
    const auto editable = element->boolAttribute(kAXEditableAttribute);
    return PasteConfirmationSnapshot{
        *role.value,
        value.failed() ? std::nullopt : value.value,
        !editable.failed() && editable.value.value_or(false),
    };
}

PasteConfirmationMonitor::SnapshotProvider focusedElementSnapshotProvider(FocusedElementReader& reader)
{
    return [&reader](qint32 processIdentifier) { return focusedElementSnapshot(reader, processIdentifier); };
}

CursorContext cursorContextOf(AccessibleElement& element)
{
    const auto value = element.stringAttribute(kAXValueAttribute);
    // Without a value the selection is not even asked for, and the caller gets a default context.
    if (value.failed() || !value.value)
        return {};
    return CursorContext::make(value.value, element.selectedTextRange());
}

} // namespace velm
