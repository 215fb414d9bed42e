/*
 * Holds one warning with the actions of its two buttons, and emits configChanged when the warning
 * differs from the one before. present() stores the actions first, so a slot on that signal
 * already finds the new ones.
 */
#include "ui/dialogs/WarningState.h"

#include "audio/AlertSound.h"

namespace velm {

WarningState::WarningState(AlertSound* alert, QObject* parent) : QObject(parent), m_alert(alert) {}

void WarningState::setConfig(std::optional<WarningConfig> config)
{
    // Compared before the move and announced after it, so slots that read config() get the new
    // value.
    const bool changed = config != m_config;
    m_config = std::move(config);
    if (changed)
        emit configChanged();
}

void WarningState::present(const WarningConfig& config, bool beep, Action onPrimary, Action onSecondary)
{
    QMetaObject::invokeMethod(
        this,
        [this, config, beep, onPrimary = std::move(onPrimary), onSecondary = std::move(onSecondary)]() mutable {
            if (beep && m_alert)
                m_alert->play();
            m_onPrimary = std::move(onPrimary);
            m_onSecondary = std::move(onSecondary);
            setConfig(config);
        },
        Qt::QueuedConnection);
}

void WarningState::runPrimary() const
{
    if (m_onPrimary)
        m_onPrimary();
}

void WarningState::runSecondary() const
{
    if (m_onSecondary)
        m_onSecondary();
}

} // namespace velm
