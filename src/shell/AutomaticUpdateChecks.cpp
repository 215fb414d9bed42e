/*
 * Runs a supplied check on a repeating timer whose running state doubles as the enabled state; the
 * stored preference is read once, during construction, and the first check comes a full interval
 * after starting.
 */
#include "shell/AutomaticUpdateChecks.h"

#include "util/UserDefaults.h"

namespace velm {

AutomaticUpdateChecks::AutomaticUpdateChecks(UserDefaults& defaults, std::function<void()> check, QObject* parent)
    : QObject(parent), m_check(std::move(check))
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_check)
            m_check();
    });
    const QVariant stored = defaults.value(QLatin1String(kEnabledKey));
    // Only a stored "off" turns the checks off; anything unreadable keeps the default.
    const bool off = (stored.typeId() == QMetaType::Bool && !stored.toBool()) ||
                     (stored.typeId() == QMetaType::QString && stored.toString() == QLatin1String("false"));
    setEnabled(!off);
}

void AutomaticUpdateChecks::setEnabled(bool enabled)
{
    // Starting an active QTimer restarts its interval, so enabling twice must not postpone the
    // pending check.
    if (enabled && !m_timer.isActive())
        m_timer.start();
    else if (!enabled)
        m_timer.stop();
}

} // namespace velm
