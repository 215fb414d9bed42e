#pragma once

#include "shell/StatusMenuItem.h"

#include <optional>

namespace velm {

class StatusMenuAudioDevices;
class StatusMenuModes;
struct Mode;

/// Builds the tray menu's items from the modes, the input devices, the
/// version and the update item (none: no update check offered). Pure: every call builds a fresh list.
class StatusMenuModel {
public:
    StatusMenuModel(StatusMenuModes& modes, StatusMenuAudioDevices& devices, QString version,
                    std::optional<StatusMenuItem> checkForUpdatesItem);

    QList<StatusMenuItem> menuItems() const;
    StatusMenuItem inputDeviceMenuItem() const;
    StatusMenuItem modeMenuItem() const;

    /// A mode's symbol: its own icon name, else its type's.
    static QString modeSymbolName(const Mode& mode);

private:
    StatusMenuModes& m_modes;
    StatusMenuAudioDevices& m_devices;
    QString m_version;
    std::optional<StatusMenuItem> m_checkForUpdatesItem;
};

} // namespace velm
