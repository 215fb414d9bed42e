/*
 * Builds a tool window and then clears both focus-refusing settings, even if extraFlags asked for
 * one.
 */
#include "ui/kit/KeyablePanel.h"

namespace velm {

KeyablePanel::KeyablePanel(QWidget* parent, Qt::WindowFlags extraFlags) : WidgetBase(parent, Qt::Tool | extraFlags)
{
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, false);
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace velm
