/*
 * Stores the shared navigation state; each setter ignores an equal value, which ends the echo when
 * two sides mirror each other, and stores before it signals.
 */
#include "ui/settings/SettingsNavigation.h"

namespace velm {

bool SettingsNavigation::collapsedFromStored(const QVariant& stored)
{
    // The type is checked first because toBool() would also accept the number 1 or the text
    // "true".
    return stored.typeId() == QMetaType::Bool && stored.toBool();
}

void SettingsNavigation::setPendingTab(const QString& tab)
{
    if (tab == m_pendingTab)
        return;
    m_pendingTab = tab;
    emit pendingTabChanged();
}

void SettingsNavigation::setCurrentTab(const QString& tab)
{
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    emit currentTabChanged();
}

void SettingsNavigation::setSidebarCollapsed(bool collapsed)
{
    if (collapsed == m_sidebarCollapsed)
        return;
    m_sidebarCollapsed = collapsed;
    emit sidebarCollapsedChanged();
}

} // namespace velm
