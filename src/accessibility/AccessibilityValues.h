#pragma once

#include "platform/AccessibleElement.h"

#include <QRectF>

namespace velm {

/// One read of several attributes: a value or the error of each, in the
/// order of the names. A backend without a combined read is asked one by one.
std::vector<AccessibilityRead<AccessibilityValue>> multipleAttributeValues(AccessibleElement& element,
                                                                           const QStringList& names);

/// At most `maxCount` elements of a list attribute, from its start; an
/// error, or the empty list when the attribute holds no list. A list that
/// holds something other than elements fails with `failure`.
AccessibilityRead<AccessibleElementList> attributeValues(AccessibleElement& element, const QString& name,
                                                         qsizetype maxCount);

/// The element an attribute names, or null when it is unreadable or no element.
AccessibleElementPtr elementAttribute(AccessibleElement& element, const QString& name);
/// The elements of a list attribute, none when unreadable or not a list.
std::optional<AccessibleElementList> elementsAttribute(AccessibleElement& element, const QString& name);

template <typename T> const T* valueAs(const AccessibilityRead<AccessibilityValue>& read)
{
    return read.failed() || !read.value ? nullptr : std::get_if<T>(&*read.value);
}

} // namespace velm
