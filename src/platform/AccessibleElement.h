#pragma once

#include "util/TextRange.h"

#include <QString>

#include <optional>

namespace velm {

// The accessibility vocabulary the application speaks. Backends map their own
// roles and attributes onto these names.
inline const QString kAXRoleAttribute = QStringLiteral("AXRole");
inline const QString kAXValueAttribute = QStringLiteral("AXValue");
inline const QString kAXEditableAttribute = QStringLiteral("AXEditable");

/// Why reading an attribute failed.
enum class AccessibilityError {
    none,
    failure,        ///< Any other failure of the accessibility service.
    cannotComplete, ///< The application did not answer in time or at all.
    noValue,        ///< The attribute exists but holds nothing.
    attributeUnsupported,
    invalidElement, ///< The element is gone.
    apiDisabled,    ///< Accessibility is off for this session.
};

/// The outcome of reading one attribute: an error, or a value that is absent
/// when the attribute holds another type.
template <typename T> struct AccessibilityRead {
    std::optional<T> value;
    AccessibilityError error = AccessibilityError::none;

    bool failed() const { return error != AccessibilityError::none; }
    static AccessibilityRead failure(AccessibilityError error) { return AccessibilityRead{std::nullopt, error}; }
};

/// One element of another application's accessibility tree. Reads are
/// synchronous messages to that application; each is bounded by the
/// element's messaging timeout. Main thread only.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;

    virtual AccessibilityRead<QString> stringAttribute(const QString& name) = 0;
    virtual AccessibilityRead<bool> boolAttribute(const QString& name) = 0;
    /// The selection in UTF-16 units of the element's value (a caret is an
    /// empty range); absent when the element has no text selection.
    virtual std::optional<TextRange> selectedTextRange() = 0;
    /// Bounds every later message to this element.
    virtual void setMessagingTimeout(double seconds) = 0;
};

} // namespace velm
