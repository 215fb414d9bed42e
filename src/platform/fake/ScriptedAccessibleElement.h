/*
 * Answers attribute reads from tables the test fills. String and boolean reads take the same path:
 * the name is logged, errorOf() may turn the read into a failure, and only then is the value
 * looked up and its type checked. The selection and the timeout are kept apart from the tables and
 * are not logged in `reads`.
 */
#pragma once

#include "platform/AccessibleElement.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

namespace velm {

/// An element whose attributes the test sets; records what was read.
class ScriptedAccessibleElement final : public AccessibleElement {
public:
    ScriptedAccessibleElement() = default;
    /// A text element with a role, a value, and an editable flag.
    ScriptedAccessibleElement(const QString& role, const std::optional<QString>& value, bool editable)
    {
        setAttribute(kAXRoleAttribute, role);
        // Without a value the attribute stays out of the table, so reading it fails with noValue
        // instead of giving an empty string.
        if (value)
            setAttribute(kAXValueAttribute, *value);
        setAttribute(kAXEditableAttribute, editable);
    }

    void setAttribute(const QString& name, const QVariant& value) { m_attributes.insert(name, value); }
    void setError(const QString& name, AccessibilityError error) { m_errors.insert(name, error); }
    void setSelectedTextRange(std::optional<TextRange> range) { m_selection = range; }

    AccessibilityRead<QString> stringAttribute(const QString& name) override
    {
        // Logged before the error check, so failed reads show up as well.
        reads.append(name);
        if (const auto error = errorOf(name); error != AccessibilityError::none)
            return AccessibilityRead<QString>::failure(error);
        const QVariant value = m_attributes.value(name);
        // The stored type must match exactly; nothing is converted, so a stored true does not read
        // as a string.
        if (value.typeId() != QMetaType::QString)
            return {};
        return {value.toString()};
    }

    AccessibilityRead<bool> boolAttribute(const QString& name) override
    {
        reads.append(name);
        if (const auto error = errorOf(name); error != AccessibilityError::none)
            return AccessibilityRead<bool>::failure(error);
        const QVariant value = m_attributes.value(name);
        if (value.typeId() != QMetaType::Bool)
            return {};
        return {value.toBool()};
    }

    std::optional<TextRange> selectedTextRange() override { return m_selection; }
    void setMessagingTimeout(double seconds) override { messagingTimeout = seconds; }

    QStringList reads;
    std::optional<double> messagingTimeout;

private:
    AccessibilityError errorOf(const QString& name) const
    {
        // A set error wins over a stored value, and setting a value later does not remove it.
        if (m_errors.contains(name))
            return m_errors.value(name);
        return m_attributes.contains(name) ? AccessibilityError::none : AccessibilityError::noValue;
    }

    QHash<QString, QVariant> m_attributes;
    QHash<QString, AccessibilityError> m_errors;
    std::optional<TextRange> m_selection;
};

} // namespace velm
