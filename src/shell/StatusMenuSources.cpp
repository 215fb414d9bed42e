#include "shell/StatusMenuSources.h"

#include "modes/ModeManager.h"

namespace velm {

QList<Mode> ModeManagerMenuModes::modes() const
{
    return m_modes.modes();
}

Mode ModeManagerMenuModes::activeMode() const
{
    return m_modes.activeMode();
}

} // namespace velm
