#pragma once

#include "modes/ModeShortcutConfig.h"
#include "ui/settings/ShortcutCapsule.h"

#include <optional>

namespace velm {

/// The recorder of one mode's own shortcut, "modeShortcut_" + the mode's
/// key. Like the global recorder, but it shows the held keys during every
/// recording, its button always removes the shortcut, and when a capture it
/// started ends it copies the key code and modifiers the manager then holds
/// into the mode. The caps show the shortcut the manager holds for the
/// name (mouse buttons included), which is the one that fires. Main thread
/// only.
class ModeShortcutRecorder : public ShortcutCapsule {
    Q_OBJECT
public:
    ModeShortcutRecorder(ShortcutManager& manager, QString modeKey, std::optional<ModeShortcutConfig> config,
                         QWidget* parent = nullptr);

    std::optional<ModeShortcutConfig> shortcutConfig() const { return m_config; }
    /// The mode changed elsewhere.
    void setShortcutConfig(std::optional<ModeShortcutConfig> config);
    /// The mode took another key (a new mode gets its own from its preset):
    /// its shortcut is recorded under that key from now on.
    void setModeKey(const QString& modeKey);
    bool wasRecording() const { return m_wasRecording; }

    QStringList labels() const override;
    ButtonKind buttonKind() const override;
    void toggleRecording() override;
    void pressButton() override;

signals:
    /// The recorder wrote the mode's shortcut (none: removed).
    void shortcutConfigEdited(std::optional<ModeShortcutConfig> config);

protected:
    bool showsShortcut() const override { return m_config.has_value(); }

private:
    void recordingChanged();
    void writeBack();

    QString m_modeKey;
    std::optional<ModeShortcutConfig> m_config;
    bool m_wasRecording = false;
};

} // namespace velm
