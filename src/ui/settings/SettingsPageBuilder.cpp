#include "ui/settings/SettingsPageBuilder.h"

#include "ui/settings/SettingsPlaceholderPages.h"

namespace velm {

void SettingsPageBuilder::add(SettingsViewTab tab, Factory factory)
{
    m_factories.insert(int(tab), std::move(factory));
}

SettingsPage* SettingsPageBuilder::build(const QString& tabID, QWidget* parent) const
{
    const std::optional<SettingsViewTab> tab = settingsViewTabFromRawValue(tabID);
    if (!tab || *tab == SettingsViewTab::about)
        return new FallbackSettingsPage(parent);
    // An empty factory, or one that returns null, ends at the placeholder below, which keeps the
    // result non-null.
    if (const auto found = m_factories.constFind(int(*tab)); found != m_factories.constEnd() && *found) {
        if (SettingsPage* page = (*found)(parent))
            return page;
    }
    return new PlaceholderSettingsPage(*tab, parent);
}

} // namespace velm
