#pragma once

#include "platform/DesktopSettingsLauncher.h"

#include <QList>

namespace velm {

/// Remembers the panels asked for; `installed` false opens none.
class RecordingSettingsLauncher final : public DesktopSettingsLauncher {
public:
    bool open(Panel panel) override
    {
        opened.append(panel);
        return installed;
    }
    QList<Panel> opened;
    bool installed = true;
};

} // namespace velm
