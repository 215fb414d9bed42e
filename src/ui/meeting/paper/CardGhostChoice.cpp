/*
 * Picks the drag's ghost: without X11 and compositing OpenGL is not consulted, and a failed Paper
 * becomes Legacy.
 */
#include "ui/meeting/paper/CardGhostChoice.h"

namespace velm {

CardGhostKind chooseCardGhost(const CardGhostConditions& conditions)
{
    if (!conditions.x11 || !conditions.composited)
        return CardGhostKind::DragPixmap;
    if (conditions.openGl && conditions.paperLoaded)
        return CardGhostKind::Paper;
    return CardGhostKind::Legacy;
}

} // namespace velm
