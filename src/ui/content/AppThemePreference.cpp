/*
 * Relays theme change notifications from one bus as a Qt signal and reads the preference on demand
 * through a replaceable function. Attachment and detachment both end in one live observer, so
 * current and didChange follow the same source.
 */
#include "ui/content/AppThemePreference.h"

#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

namespace velm {

AppThemePreference& AppThemePreference::shared()
{
    // Until the composition root attaches its own, follow the application's
    // bus, on which the appearance service posts, and its stored preference.
    static AppThemePreference* preference = [] {
        auto* made = new AppThemePreference;
        made->detach();
        return made;
    }();
    return *preference;
}

AppTheme AppThemePreference::current() const
{
    return m_reader ? m_reader() : AppTheme::system;
}

void AppThemePreference::attach(NotificationCenter& bus, std::function<AppTheme()> reader)
{
    // Dropping the earlier observer first keeps one notification from emitting didChange twice.
    // The QPointer is null once its bus is destroyed, which skips the removal.
    if (m_bus)
        m_bus->removeObserver(m_observer);
    m_reader = std::move(reader);
    m_bus = &bus;
    m_observer = bus.addObserver(QString(notifications::appThemeDidChange), &bus,
                                 [this](const Notification&) { emit didChange(); });
}

void AppThemePreference::detach()
{
    if (m_bus)
        m_bus->removeObserver(m_observer);
    // Cleared so that attach does not remove the same observer again.
    m_bus = nullptr;
    m_observer = 0;
    attach(NotificationCenter::defaultCenter(), [] {
        const QString raw = UserDefaults::standard().stringValue(QString::fromLatin1(kAppThemeKey));
        return appThemeFromRawValue(raw).value_or(AppTheme::system);
    });
}

} // namespace velm
