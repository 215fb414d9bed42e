#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace velm {

/// What choosing a menu item does.
enum class StatusMenuAction {
    none,
    toggleRecord,
    transcribeFromFile,
    showHistory,
    showSettings,
    selectMode,
    selectAudioDevice,
    checkForUpdates,
    quit,
};

/// One entry of the tray menu, readable without a tray host. The Qt menu is
/// built from these.
struct StatusMenuItem {
    QString identifier; ///< "status.menu...." or empty.
    QString title;
    StatusMenuAction action = StatusMenuAction::none;
    QString shortcut; ///< Portable key sequence text, for example "Ctrl+,"; empty: none.
    bool isSeparator = false;
    bool enabled = true;
    bool checked = false;
    QString iconName; ///< Symbol name; empty: no image.
    QString accessibilityDescription;
    QVariant representedObject; ///< A mode key or a device's unique id.
    QList<StatusMenuItem> submenu;

    static StatusMenuItem separator()
    {
        StatusMenuItem item;
        item.isSeparator = true;
        return item;
    }
};

} // namespace velm
