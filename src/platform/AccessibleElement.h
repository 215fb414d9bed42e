#pragma once

#include "util/TextRange.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace velm {

// The accessibility vocabulary the application speaks. Backends map their own
// roles and attributes onto these names.
inline const QString kAXRoleAttribute = QStringLiteral("AXRole");
inline const QString kAXValueAttribute = QStringLiteral("AXValue");
inline const QString kAXEditableAttribute = QStringLiteral("AXEditable");
/// True for a text field that holds one line (the toolkit says so).
inline const QString kAXSingleLineAttribute = QStringLiteral("AXSingleLine");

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

class AccessibleElement;
using AccessibleElementPtr = std::shared_ptr<AccessibleElement>;
using AccessibleElementList = std::vector<AccessibleElementPtr>;

/// An attribute value, unpacked: nothing, a text, a flag, a number, a point,
/// a size, a UTF-16 range, an element, a list of elements or a list of texts.
using AccessibilityValue = std::variant<std::monostate, QString, bool, qint64, QPointF, QSizeF, TextRange,
                                        AccessibleElementPtr, AccessibleElementList, QStringList>;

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

    // The richer reads below answer "unsupported" unless a backend offers
    // them; the tree readers and the Edit-menu search use them.

    /// Any attribute, unpacked. The default serves texts and flags through
    /// the two typed reads above.
    virtual AccessibilityRead<AccessibilityValue> attributeValue(const QString& name)
    {
        if (auto text = stringAttribute(name); !text.failed() && text.value)
            return {AccessibilityValue{*text.value}};
        auto flag = boolAttribute(name);
        if (flag.failed())
            return AccessibilityRead<AccessibilityValue>::failure(flag.error);
        if (flag.value)
            return {AccessibilityValue{*flag.value}};
        return {AccessibilityValue{}};
    }
    /// The action names the element offers ("AXPress", ...).
    virtual AccessibilityRead<QStringList> actionNames()
    {
        return AccessibilityRead<QStringList>::failure(AccessibilityError::attributeUnsupported);
    }
    /// Performs one of `actionNames()`.
    virtual AccessibilityError performAction(const QString& /*action*/)
    {
        return AccessibilityError::attributeUnsupported;
    }
    /// Gives the element the keyboard focus within its window; the focus
    /// shows once the window is active.
    virtual AccessibilityError grabFocus() { return AccessibilityError::attributeUnsupported; }
    /// The element at a screen point inside this (application) element.
    virtual AccessibilityRead<AccessibleElementPtr> elementAtPosition(QPointF /*point*/)
    {
        return AccessibilityRead<AccessibleElementPtr>::failure(AccessibilityError::attributeUnsupported);
    }
    /// The visible controls, links, graphics, text fields and focusable
    /// elements below this one, found by the backend's search in one query
    /// (at most `maxCount`); "unsupported" when the backend cannot search.
    virtual AccessibilityRead<AccessibleElementList> searchVisibleControls(int /*maxCount*/)
    {
        return AccessibilityRead<AccessibleElementList>::failure(AccessibilityError::attributeUnsupported);
    }
    /// Starts reading `names` (and the action names with "actions") ahead,
    /// so that reads of several elements overlap; later reads of those
    /// attributes within a moment take the answers. Never blocks.
    virtual void prefetchAttributes(const QStringList& /*names*/) {}
    /// Equal for two handles of the same element of the same application.
    virtual QString identity() const { return QString::number(quintptr(this), 16); }

    /// Several attributes at once, in the order of `names`: the backend sends
    /// the requests together and then collects the answers, so one element
    /// costs about one round trip. Each answer keeps its own error.
    std::vector<AccessibilityRead<AccessibilityValue>> attributeValues(const QStringList& names)
    {
        prefetchAttributes(names);
        std::vector<AccessibilityRead<AccessibilityValue>> values;
        values.reserve(size_t(names.size()));
        for (const QString& name : names)
            values.push_back(attributeValue(name));
        return values;
    }

    // Typed reads that keep the error: a value of another type is a success
    // without a value, never a failure.

    AccessibilityRead<AccessibleElementList> elementsAttribute(const QString& name)
    {
        return typedAttribute<AccessibleElementList>(name);
    }
    AccessibilityRead<AccessibleElementPtr> elementAttribute(const QString& name)
    {
        return typedAttribute<AccessibleElementPtr>(name);
    }
    AccessibilityRead<AccessibilityValue> valueAttribute(const QString& name) { return attributeValue(name); }

    template <typename T> static AccessibilityRead<T> typedValue(const AccessibilityRead<AccessibilityValue>& read)
    {
        if (read.failed())
            return AccessibilityRead<T>::failure(read.error);
        if (const T* value = read.value ? std::get_if<T>(&*read.value) : nullptr)
            return {*value};
        return {};
    }

private:
    template <typename T> AccessibilityRead<T> typedAttribute(const QString& name)
    {
        return typedValue<T>(attributeValue(name));
    }
};

} // namespace velm
