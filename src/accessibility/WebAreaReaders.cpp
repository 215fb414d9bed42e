/*
 * Finds web areas near an accessibility element and reads their text and selection. Downward
 * searches recurse with one budget passed by reference, so the limit covers the whole search and
 * not each level. webAreaText and webAreaAncestor try the direct route first and fall back to a
 * wider one.
 */
#include "accessibility/WebAreaReaders.h"

#include "accessibility/AccessibilityValues.h"

#include <functional>

namespace velm {

namespace {

const QString kRole = QStringLiteral("AXRole");
const QString kWebArea = QStringLiteral("AXWebArea");

/// Static text below `element`, counting visited elements against `budget`.
std::optional<QString> staticTextWithin(AccessibleElement& element, int& budget)
{
    const auto children = elementsAttribute(element, QStringLiteral("AXChildren"));
    if (!children || children->empty())
        return std::nullopt;
    QString text;
    for (const AccessibleElementPtr& child : *children) {
        // Once the budget is spent, each level stops in turn and the text gathered so far is still
        // returned.
        if (--budget < 0)
            break;
        const auto role = child->stringAttribute(kRole);
        // Static text is taken whole and not descended into, so its own children cannot add the
        // same words again. Pieces are joined without a separator: "Hello" and "World" give
        // "HelloWorld".
        if (!role.failed() && role.value == QStringLiteral("AXStaticText")) {
            const auto value = child->stringAttribute(QStringLiteral("AXValue"));
            if (!value.failed() && value.value)
                text += *value.value;
            continue;
        }
        if (const auto inner = staticTextWithin(*child, budget))
            text += *inner;
    }
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

AccessibleElementPtr firstWebAreaWithin(const AccessibleElementPtr& element, int& budget)
{
    // Counts the starting element as well, unlike staticTextWithin, which counts only what lies
    // below it.
    if (--budget < 0)
        return nullptr;
    if (isWebArea(*element))
        return element;
    const auto children = elementsAttribute(*element, QStringLiteral("AXChildren"));
    if (!children)
        return nullptr;
    for (const AccessibleElementPtr& child : *children)
        if (auto found = firstWebAreaWithin(child, budget))
            return found;
    return nullptr;
}

} // namespace

bool isWebArea(AccessibleElement& element)
{
    const auto role = element.stringAttribute(kRole);
    return !role.failed() && role.value == kWebArea;
}

AccessibleElementPtr webAreaAncestor(const AccessibleElementPtr& element)
{
    if (!element)
        return nullptr;
    if (isWebArea(*element))
        return element;
    AccessibleElementPtr current = element;
    // Step 0 is the element itself, so nine ancestors are examined. The limit also ends the walk
    // if the parent links form a loop.
    for (int step = 0; step < 10 && current; ++step) {
        if (isWebArea(*current))
            return current;
        current = elementAttribute(*current, QStringLiteral("AXParent"));
    }
    // The fallback searches below the original element, not below the last ancestor reached.
    return firstWebArea(element);
}

AccessibleElementPtr firstWebArea(const AccessibleElementPtr& element)
{
    int budget = kWebAreaSearchLimit;
    return element ? firstWebAreaWithin(element, budget) : nullptr;
}

std::optional<QString> staticText(AccessibleElement& element)
{
    int budget = kWebAreaSearchLimit;
    return staticTextWithin(element, budget);
}

std::optional<QString> webAreaText(AccessibleElement& webArea, WebAreaError* error)
{
    if (auto text = staticText(webArea); text && !text->isEmpty())
        return text;
    const auto value = webArea.stringAttribute(QStringLiteral("AXValue"));
    if (!value.failed() && value.value && !value.value->isEmpty())
        return value.value;
    // Written only on failure; on success the caller's variable keeps its earlier value.
    if (error)
        *error = WebAreaError::noTextFound;
    return std::nullopt;
}

std::optional<TextRange> selectedTextRange(AccessibleElement& element)
{
    const auto range = element.attributeValue(QStringLiteral("AXSelectedTextRange"));
    if (const auto* value = valueAs<TextRange>(range))
        return *value;
    // The fallback knows the length but not the position: a selection of "abc" gives location 0
    // and length 3, and an empty one gives 0 and 0.
    const auto text = element.stringAttribute(QStringLiteral("AXSelectedText"));
    if (!text.failed() && text.value)
        return TextRange{0, text.value->size()};
    return std::nullopt;
}

} // namespace velm
