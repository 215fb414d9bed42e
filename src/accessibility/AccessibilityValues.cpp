/*
 * Wraps attribute reads of an accessible element so that callers get typed results and need not
 * unpack the variant themselves. The two list and element getters drop the error, while the other
 * two functions pass it on.
 */
#include "accessibility/AccessibilityValues.h"

namespace velm {

std::vector<AccessibilityRead<AccessibilityValue>> multipleAttributeValues(AccessibleElement& element,
                                                                           const QStringList& names)
{
    std::vector<AccessibilityRead<AccessibilityValue>> values;
    values.reserve(names.size());
    for (const QString& name : names) {
        values.push_back(element.attributeValue(name));
        // An application that does not answer will not answer the next read
        // either: the remaining slots take the same error at once.
        if (values.back().error == AccessibilityError::cannotComplete ||
            values.back().error == AccessibilityError::invalidElement) {
            // Keeps one slot per name. With five names and cannotComplete on the second, slots
            // three to five repeat that error without being read.
            while (values.size() < size_t(names.size()))
                values.push_back(AccessibilityRead<AccessibilityValue>::failure(values.back().error));
            break;
        }
    }
    return values;
}

AccessibilityRead<AccessibleElementList> attributeValues(AccessibleElement& element, const QString& name,
                                                         qsizetype maxCount)
{
    const auto read = element.attributeValue(name);
    if (read.failed())
        return AccessibilityRead<AccessibleElementList>::failure(read.error);
    if (const auto* list = std::get_if<AccessibleElementList>(&*read.value)) {
        // Copies at most maxCount entries: 12 elements with a limit of 5 give 5, and 3 elements
        // give 3. The limit must not be negative, or the end would lie before the start.
        AccessibleElementList slice(list->begin(), list->begin() + std::min<qsizetype>(maxCount, list->size()));
        return {std::move(slice)};
    }
    if (std::holds_alternative<std::monostate>(*read.value))
        return {AccessibleElementList{}};
    return AccessibilityRead<AccessibleElementList>::failure(AccessibilityError::failure);
}

AccessibleElementPtr elementAttribute(AccessibleElement& element, const QString& name)
{
    const auto read = element.attributeValue(name);
    // The pointer leads into the local read, so the element is copied out before that goes away.
    if (const auto* value = valueAs<AccessibleElementPtr>(read))
        return *value;
    return nullptr;
}

std::optional<AccessibleElementList> elementsAttribute(AccessibleElement& element, const QString& name)
{
    const auto read = element.attributeValue(name);
    if (const auto* value = valueAs<AccessibleElementList>(read))
        return *value;
    return std::nullopt;
}

} // namespace velm
