#include "ui/content/AppThemePreference.h"

#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

namespace velm {

AppThemePreference& AppThemePreference::shared()
{
    static AppThemePreference* preference = new AppThemePreference;
    return *preference;
}

AppTheme AppThemePreference::current() const
{
    return m_reader ? m_reader() : AppTheme::system;
}

void AppThemePreference::attach(NotificationCenter& bus, std::function<AppTheme()> reader)
{
    detach();
    m_reader = std::move(reader);
    m_bus = &bus;
    m_observer = bus.addObserver(QString(notifications::appThemeDidChange), &bus,
                                 [this](const Notification&) { emit didChange(); });
}

void AppThemePreference::detach()
{
    if (m_bus)
        m_bus->removeObserver(m_observer);
    m_bus = nullptr;
    m_observer = 0;
    m_reader = nullptr;
}

} // namespace velm
