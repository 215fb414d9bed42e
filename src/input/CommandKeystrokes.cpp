#include "input/CommandKeystrokes.h"

#include "input/KeyboardLayoutManager.h"
#include "input/ModifierFlags.h"
#include "input/TerminalEmulators.h"
#include "platform/ActiveWindow.h"
#include "platform/KeyOutput.h"

namespace velm {

CommandKeystrokes::CommandKeystrokes(KeyOutput& output, KeyboardLayoutCache& layout, ActiveWindow& activeWindow)
    : m_output(output), m_layout(layout), m_activeWindow(activeWindow)
{
}

int CommandKeystrokes::commandModifiers()
{
    const auto window = m_activeWindow.activeWindow();
    const bool terminal = window && isTerminalEmulatorWindow(*window);
    return CarbonModifiers::control | (terminal ? CarbonModifiers::shift : 0);
}

QString CommandKeystrokes::pasteChordName()
{
    return (commandModifiers() & CarbonModifiers::shift) ? QStringLiteral("Ctrl+Shift+V") : QStringLiteral("Ctrl+V");
}

bool CommandKeystrokes::postCommandKeystroke(quint16 keyCode)
{
    return m_output.postKeystroke(keyCode, commandModifiers());
}

bool CommandKeystrokes::reachesOtherWindows() const
{
    return m_output.reachesOtherWindows();
}

bool CommandKeystrokes::postPaste()
{
    return postCommandKeystroke(m_layout.pasteKeyCode());
}

bool CommandKeystrokes::postCopy()
{
    return postCommandKeystroke(m_layout.copyKeyCode());
}

} // namespace velm
