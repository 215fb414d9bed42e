#include "accessibility/BuildVLUITree.h"

#include "accessibility/AccessibilityValues.h"
#include "util/Logger.h"

namespace velm {

bool isJetBrainsIDE(const RunningApplication& app)
{
    return app.bundleIdentifier.startsWith(QLatin1String("com.jetbrains.")) ||
           app.windowClass.startsWith(QLatin1String("jetbrains-"), Qt::CaseInsensitive);
}

BuildVLUITree::BuildVLUITree(bool useSearchPredicate, TreeWalkBudget budget)
    : useSearchPredicate(useSearchPredicate), m_budget(budget)
{
}

std::unique_ptr<VLUITree> BuildVLUITree::build(const VLUIElementPtr& window, const RunningApplication& app)
{
    m_allowance = std::make_unique<TreeWalkAllowance>(m_budget);
    m_truncated = false;
    auto tree = std::make_unique<VLUITree>(window);
    struct Pending {
        VLUIElementPtr element;
        QString parentId;
    };
    QList<Pending> stack;
    const auto pushChildren = [&](const VLUIElement& parent) {
        const QList<VLUIElementPtr> children = childElements(parent, app);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append({*it, parent.id});
    };
    pushChildren(*window);
    while (!stack.isEmpty()) {
        if (!m_allowance->take()) {
            m_truncated = true;
            break;
        }
        const Pending next = stack.takeLast();
        const VLUIElementPtr& element = next.element;
        if (!tree->add(element, next.parentId))
            continue;
        if (!tree->isVisible(element->id))
            continue;
        element->ref->setMessagingTimeout(m_allowance->messageSeconds());
        element->loadTextAttributes();
        if (element->role == QLatin1String("AXImage"))
            continue;
        if (useSearchPredicate && element->role == QLatin1String("AXWebArea")) {
            if (const auto found = searchElements(*element)) {
                for (const VLUIElementPtr& result : *found)
                    tree->add(result, element->id);
                continue;
            }
        }
        pushChildren(*element);
    }
    m_truncated = m_truncated || m_allowance->isExhausted();
    m_visited = m_allowance->nodes();
    if (m_truncated)
        logMessage("UI tree walk stopped at its budget after ", m_visited, " elements");
    return tree;
}

QList<VLUIElementPtr> BuildVLUITree::childElements(const VLUIElement& element, const RunningApplication& app)
{
    QStringList attributes;
    const bool jetBrains = isJetBrainsIDE(app);
    if (element.role == QLatin1String("AXTable") || element.role == QLatin1String("AXOutline"))
        attributes = {jetBrains ? QStringLiteral("AXChildren") : QStringLiteral("AXVisibleRows")};
    else if (element.role == QLatin1String("AXTabGroup") && jetBrains)
        attributes = {QStringLiteral("AXVisibleChildren")};
    attributes << QStringLiteral("AXChildrenInNavigationOrder") << QStringLiteral("AXChildren");

    if (!element.ref || (m_allowance && m_allowance->isExhausted()))
        return {};
    if (m_allowance)
        element.ref->setMessagingTimeout(m_allowance->messageSeconds());
    for (const QString& attribute : attributes) {
        // Children beyond the nodes left could never enter the tree.
        const int nodesLeft = m_allowance ? m_allowance->remainingNodes() : kMaxChildren;
        const int limit = std::min(kMaxChildren, nodesLeft);
        auto read = attributeValues(*element.ref, attribute, limit + 1);
        if (!read.failed() && int(read.value->size()) > limit) {
            read.value->resize(size_t(limit));
            if (limit == nodesLeft)
                m_truncated = true;
        }
        if (read.failed()) {
            if (read.error == AccessibilityError::attributeUnsupported)
                continue;
            return {};
        }
        // Ask for every child's attributes at once, then collect the answers.
        for (const AccessibleElementPtr& child : *read.value) {
            if (!child)
                return {};
            if (m_allowance)
                child->setMessagingTimeout(m_allowance->messageSeconds());
            child->prefetchAttributes(VLUIElement::kBasicAttributes + QStringList{QStringLiteral("actions")});
        }
        QList<VLUIElementPtr> children;
        for (const AccessibleElementPtr& child : *read.value) {
            if (!child)
                return {};
            if (m_allowance) {
                if (m_allowance->isExhausted())
                    break;
                child->setMessagingTimeout(m_allowance->messageSeconds());
            }
            if (auto snapshot = VLUIElement::makeBasic(child))
                children.append(std::move(snapshot));
        }
        // Most children are visible: their texts and children are asked for
        // now, so the answers travel together instead of one by one.
        for (const VLUIElementPtr& child : children)
            child->ref->prefetchAttributes(VLUIElement::kTextAttributes + QStringList{QStringLiteral("AXChildren")});
        return children;
    }
    return {};
}

std::optional<QList<VLUIElementPtr>> BuildVLUITree::searchElements(const VLUIElement& webArea)
{
    if (!webArea.ref)
        return QList<VLUIElementPtr>{};
    const auto found = webArea.ref->searchVisibleControls(m_budget.maxNodes);
    if (found.failed()) {
        if (found.error == AccessibilityError::attributeUnsupported)
            return std::nullopt;
        return QList<VLUIElementPtr>{};
    }
    QList<VLUIElementPtr> results;
    for (const AccessibleElementPtr& element : *found.value) {
        if (m_allowance && !m_allowance->take()) {
            m_truncated = true;
            break;
        }
        if (m_allowance)
            element->setMessagingTimeout(m_allowance->messageSeconds());
        if (auto snapshot = VLUIElement::make(element))
            results.append(std::move(snapshot));
    }
    return results;
}

} // namespace velm
