#include "accessibility/AxManager.h"

#include "accessibility/AccessibilityValues.h"
#include "platform/AccessibilityStatus.h"
#include "platform/ApplicationElementProvider.h"
#include "util/Logger.h"

namespace velm {

namespace {
/// A menu bar search reads at most this many elements.
constexpr int kMenuSearchLimit = 4000;
} // namespace

MenuItemSearch AxManager::findMenuItem(SystemMenuItem item, bool requireEnabled)
{
    // Linux keeps no per-application permission: accessibility is usable
    // when the desktop's accessibility is on.
    if (m_status && m_status->isEnabled() != true) {
        logErrorMessage("Process is not trusted for accessibility");
        return {nullptr, MenuItemError::apiDisabled};
    }
    const auto front = m_frontmost.frontmostApplication();
    logMessage(QStringLiteral("Checking ") + caseName(item) + QStringLiteral(" item in frontmost app: ") +
               (front ? front->bundleIdentifier : QString()));
    const AccessibleElementPtr app = front ? m_applications.applicationElement(front->processIdentifier) : nullptr;
    if (!app)
        return {nullptr, MenuItemError::menuItemNotFound};
    const AccessibleElementPtr element = searchMenuBar(*app, item);
    if (!element)
        return {nullptr, MenuItemError::menuItemNotFound};
    if (!requireEnabled)
        return {element, std::nullopt};
    const auto enabled = element->boolAttribute(QStringLiteral("AXEnabled"));
    if (enabled.failed())
        return {nullptr, std::nullopt, enabled.error};
    if (enabled.value.value_or(false)) {
        logMessage(QStringLiteral("Found enabled ") + caseName(item) +
                   QStringLiteral(" item in frontmost application menu"));
        return {element, std::nullopt};
    }
    logErrorMessage(caseName(item) + QStringLiteral(" item not enabled"));
    return {nullptr, MenuItemError::menuItemNotEnabled};
}

AccessibleElementPtr AxManager::searchMenuBar(AccessibleElement& application, SystemMenuItem item)
{
    const auto failedRead = [&](AccessibilityError error) -> AccessibleElementPtr {
        logErrorMessage(QStringLiteral("Error finding menu item ") + caseName(item) + QStringLiteral(": ") +
                        QString::number(int(error)));
        return nullptr;
    };
    const auto menuBarRead = application.attributeValue(QStringLiteral("AXMenuBar"));
    if (menuBarRead.failed() && menuBarRead.error != AccessibilityError::noValue)
        return failedRead(menuBarRead.error);
    const auto* menuBar = valueAs<AccessibleElementPtr>(menuBarRead);
    if (!menuBar) {
        logErrorMessage("Menu children not found");
        return nullptr;
    }
    const auto menusRead = (*menuBar)->attributeValue(QStringLiteral("AXChildren"));
    if (menusRead.failed() && menusRead.error != AccessibilityError::noValue)
        return failedRead(menusRead.error);
    const auto* menus = valueAs<AccessibleElementList>(menusRead);
    if (!menus) {
        logErrorMessage("Menu children not found");
        return nullptr;
    }
    bool failed = false;
    int budget = kMenuSearchLimit;
    const int count = int(menus->size());
    if (count > kEditMenuIndex) {
        logMessage(QStringLiteral("Checking the Edit menu for ") + caseName(item) + QStringLiteral(", index: ") +
                   QString::number(kEditMenuIndex));
        if (auto found = searchMenu(menus->at(kEditMenuIndex), item, failed, budget))
            return found;
        if (failed)
            return failedRead(AccessibilityError::failure);
        for (int distance = 1; kEditMenuIndex - distance >= 0 || kEditMenuIndex + distance < count; ++distance) {
            for (const int index : {kEditMenuIndex - distance, kEditMenuIndex + distance}) {
                if (index < 0 || index >= count)
                    continue;
                logMessage(QStringLiteral("Checking menu at index ") + QString::number(index) +
                           QStringLiteral(" for ") + caseName(item));
                if (auto found = searchMenu(menus->at(size_t(index)), item, failed, budget))
                    return found;
                if (failed)
                    return failedRead(AccessibilityError::failure);
            }
        }
    }
    logMessage(caseName(item) + QStringLiteral(" not found in adjacent menus, searching entire menu"));
    auto found = searchMenu(*menuBar, item, failed, budget);
    if (failed)
        return failedRead(AccessibilityError::failure);
    return found;
}

AccessibleElementPtr AxManager::searchMenu(const AccessibleElementPtr& element, SystemMenuItem item, bool& failed,
                                           int& budget)
{
    if (--budget < 0)
        return nullptr;
    if (matchesMenuItem(*element, item))
        return element;
    const auto children = element->attributeValue(QStringLiteral("AXChildren"));
    if (children.failed()) {
        if (children.error == AccessibilityError::noValue)
            return nullptr;
        failed = true;
        return nullptr;
    }
    const auto* list = valueAs<AccessibleElementList>(children);
    if (!list)
        return nullptr;
    for (const AccessibleElementPtr& child : *list) {
        if (auto found = searchMenu(child, item, failed, budget))
            return found;
        if (failed || budget < 0)
            return nullptr;
    }
    return nullptr;
}

bool AxManager::matchesMenuItem(AccessibleElement& element, SystemMenuItem item)
{
    const auto identifier = element.stringAttribute(QStringLiteral("AXIdentifier"));
    const bool hasIdentifier = !identifier.failed() && identifier.value && !identifier.value->isEmpty();
    if (hasIdentifier && *identifier.value == rawValue(item)) {
        logMessage(QStringLiteral("Found ") + caseName(item) + QStringLiteral(" item by identifier: ") +
                   *identifier.value);
        return true;
    }
    // Linux toolkits give menu items no selector-style identifiers, so an
    // item without one is judged by its command letter and title alone.
    const auto key = element.stringAttribute(QStringLiteral("AXMenuItemCmdChar"));
    if (key.failed() || !key.value || *key.value != commandCharacter(item))
        return false;
    const auto title = element.stringAttribute(QStringLiteral("AXTitle"));
    if (title.failed() || !title.value)
        return false;
    if (!isLocalizedTitle(item, *title.value))
        return false;
    logMessage(QStringLiteral("Found ") + caseName(item) + QStringLiteral(" title item in menu: ") + *title.value +
               QStringLiteral(", identifier: ") + (hasIdentifier ? *identifier.value : QString()));
    return true;
}

} // namespace velm
