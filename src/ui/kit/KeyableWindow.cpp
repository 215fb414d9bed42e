/*
 * Clears both focus-refusing settings after construction, so WindowDoesNotAcceptFocus passed in
 * flags has no effect.
 */
#include "ui/kit/KeyableWindow.h"

namespace velm {

KeyableWindow::KeyableWindow(QWidget* parent, Qt::WindowFlags flags) : WidgetBase(parent, flags)
{
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, false);
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace velm
