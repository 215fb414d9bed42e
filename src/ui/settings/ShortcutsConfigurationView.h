#pragma once

#include "input/VLKeyboardShortcut.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ConfigurationDivider;
class GlobeKeyActionTip;
class GlobeKeyActions;
class SettingsCard;
class ShortcutCapsule;
class ShortcutManager;

/// "Keyboard Shortcuts": one row per global shortcut that starts, stops or
/// steers a dictation (title, help, recorder), the change-mode row only
/// while two or more modes exist, and the Fn key tip under the card.
class ShortcutsConfigurationView : public WidgetBase {
    Q_OBJECT
public:
    struct Row {
        QWidget* row = nullptr;
        ConfigurationDivider* dividerBefore = nullptr;
        ShortcutCapsule* capsule = nullptr;
    };

    ShortcutsConfigurationView(ShortcutManager& shortcuts, GlobeKeyActions& globeKey, int modeCount,
                               QWidget* parent = nullptr);

    /// The rows in their order, hidden ones included.
    const QList<Row>& rows() const { return m_rows; }
    int visibleRowCount() const;
    ShortcutCapsule* capsule(const VLKeyboardShortcutName& name) const;
    GlobeKeyActionTip* globeKeyTip() const { return m_tip; }
    SettingsCard* card() const { return m_card; }

public slots:
    /// The change-mode row shows only with two or more modes.
    void setModeCount(int count);

private:
    SettingsCard* m_card;
    QList<Row> m_rows;
    GlobeKeyActionTip* m_tip;
};

} // namespace velm
