#pragma once

#include "ui/dialogs/WarningConfig.h"

#include <QObject>

#include <functional>
#include <optional>

namespace velm {

class AlertSound;

/// The warning that the in-window overlays show, shared by every window that
/// carries one, with the actions of its two buttons. Main thread only unless
/// said otherwise.
class WarningState : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    /// `alert` (may be null: no beep) must outlive this.
    explicit WarningState(AlertSound* alert, QObject* parent = nullptr);

    const std::optional<WarningConfig>& config() const { return m_config; }
    /// Sets the warning; an equal one publishes nothing.
    void setConfig(std::optional<WarningConfig> config);
    /// Takes the warning away in every overlay.
    void dismiss() { setConfig(std::nullopt); }

    /// Beeps when asked, replaces the actions, then shows `config`. Any
    /// thread; non-blocking: all of it happens on the main thread after the
    /// caller returns, also when called there.
    void present(const WarningConfig& config, bool beep, Action onPrimary, Action onSecondary);

    /// Run the actions of the last present (they stay until the next one).
    void runPrimary() const;
    void runSecondary() const;

signals:
    void configChanged();

private:
    AlertSound* m_alert;
    std::optional<WarningConfig> m_config;
    Action m_onPrimary;
    Action m_onSecondary;
};

} // namespace velm
