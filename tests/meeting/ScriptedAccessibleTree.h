/*
 * Builds accessibility elements in memory and answers attribute reads from them, so a tree walk
 * can meet chosen values, failures and shapes. The builder calls return the element itself, so a
 * tree can be written as one chain, and the provider hands out a root by process id. The typed
 * reads pass through the untyped one, which counts the read and settles which scripted answer
 * wins.
 */
#pragma once

// A scripted accessibility tree for the capture walk: elements with
// attributes, failing attributes, children (shared or cyclic on purpose)
// and identities, served per process by a scripted provider.
#include "platform/AccessibleElement.h"
#include "platform/ApplicationElementProvider.h"

#include <QHash>

#include <atomic>

namespace velm::test {

class TreeElement final : public AccessibleElement, public std::enable_shared_from_this<TreeElement> {
public:
    static std::shared_ptr<TreeElement> make(const QString& role, const QString& title = QString())
    {
        // The builder calls use shared_from_this, which needs an owning shared_ptr; on an element
        // without one they throw std::bad_weak_ptr.
        auto element = std::make_shared<TreeElement>();
        element->set(QStringLiteral("AXRole"), role);
        if (!title.isEmpty())
            element->set(QStringLiteral("AXTitle"), title);
        return element;
    }

    TreeElement() : m_identity(QStringLiteral(":1.%1/e").arg(++counter())) {}

    std::shared_ptr<TreeElement> set(const QString& name, AccessibilityValue value)
    {
        m_values.insert(name, std::move(value));
        return shared_from_this();
    }
    std::shared_ptr<TreeElement> fail(const QString& name, AccessibilityError error)
    {
        m_errors.insert(name, error);
        return shared_from_this();
    }
    std::shared_ptr<TreeElement> add(const AccessibleElementPtr& child)
    {
        m_children.push_back(child);
        return shared_from_this();
    }
    /// A child held without ownership (a cycle back to an ancestor).
    std::shared_ptr<TreeElement> addWeak(const std::shared_ptr<TreeElement>& child)
    {
        m_weakChildren.push_back(child);
        return shared_from_this();
    }
    std::shared_ptr<TreeElement> classes(const QStringList& names)
    {
        return set(QStringLiteral("AXDOMClassList"), names);
    }
    /// Every read fails (the element vanished).
    void vanish() { m_vanished = true; }

    // The checks run in a fixed order: a vanished element fails whatever was scripted, and a
    // scripted error hides a value of the same name. An element given both set("AXTitle", ...) and
    // fail("AXTitle", ...) therefore reads as the error, in whichever order they were called.
    AccessibilityRead<AccessibilityValue> attributeValue(const QString& name) override
    {
        ++reads;
        if (m_vanished)
            return AccessibilityRead<AccessibilityValue>::failure(AccessibilityError::invalidElement);
        if (m_errors.contains(name))
            return AccessibilityRead<AccessibilityValue>::failure(m_errors.value(name));
        // Both names give the same children, and a value set under either name is not looked at.
        // An element without children answers with an empty list, not with noValue.
        if (name == QLatin1String("AXChildren") || name == QLatin1String("AXWindows")) {
            // Works on a copy, so m_children does not grow with each read. Weak children come
            // after the owned ones whatever the order of adding, and expired ones are skipped.
            AccessibleElementList list = m_children;
            for (const auto& weak : m_weakChildren)
                if (auto child = weak.lock())
                    list.push_back(child);
            return {AccessibilityValue{list}};
        }
        if (!m_values.contains(name))
            return AccessibilityRead<AccessibilityValue>::failure(AccessibilityError::noValue);
        return {m_values.value(name)};
    }
    AccessibilityRead<QString> stringAttribute(const QString& name) override
    {
        return typedValue<QString>(attributeValue(name));
    }
    AccessibilityRead<bool> boolAttribute(const QString& name) override
    {
        return typedValue<bool>(attributeValue(name));
    }
    std::optional<TextRange> selectedTextRange() override { return std::nullopt; }
    void setMessagingTimeout(double seconds) override { timeout = seconds; }
    QString identity() const override { return m_identity; }

    // Counts failed reads too; identity() and selectedTextRange() leave it alone.
    int reads = 0;
    double timeout = 0;

private:
    static std::atomic<int>& counter()
    {
        static std::atomic<int> value{0};
        return value;
    }
    QString m_identity;
    QHash<QString, AccessibilityValue> m_values;
    QHash<QString, AccessibilityError> m_errors;
    AccessibleElementList m_children;
    // An owning pointer back to an ancestor would close a ring of shared_ptrs that keeps its
    // elements alive for good.
    std::vector<std::weak_ptr<TreeElement>> m_weakChildren;
    bool m_vanished = false;
};

class ScriptedApplicationElements final : public ApplicationElementProvider {
public:
    // An unknown process id gives a null pointer, the default that QHash::value returns.
    AccessibleElementPtr applicationElement(qint32 processIdentifier) override
    {
        return applications.value(processIdentifier);
    }
    QHash<qint32, std::shared_ptr<TreeElement>> applications;
};

} // namespace velm::test
