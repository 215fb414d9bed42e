#include "input/CommandKeystrokes.h"

#include "input/KeyboardLayoutManager.h"
#include "input/ModifierFlags.h"
#include "platform/ActiveWindow.h"
#include "platform/KeyOutput.h"

namespace velm {

CommandKeystrokes::CommandKeystrokes(KeyOutput& output, KeyboardLayoutCache& layout, ActiveWindow& activeWindow)
    : m_output(output), m_layout(layout), m_activeWindow(activeWindow)
{
}

TerminalPaste CommandKeystrokes::activeTerminal()
{
    const auto window = m_activeWindow.activeWindow();
    return window ? terminalPaste(*window) : TerminalPaste::notTerminal;
}

int CommandKeystrokes::commandModifiers()
{
    const bool terminal = activeTerminal() != TerminalPaste::notTerminal;
    return CarbonModifiers::control | (terminal ? CarbonModifiers::shift : 0);
}

CommandKeystrokes::PasteChord CommandKeystrokes::pasteChord()
{
    const auto window = m_activeWindow.activeWindow();
    switch (window ? terminalPaste(*window) : TerminalPaste::notTerminal) {
    case TerminalPaste::shiftInsertPrimary:
        return {kInsertKey, CarbonModifiers::shift, true, true, false, QStringLiteral("Shift+Insert")};
    case TerminalPaste::controlShiftV:
        return {m_layout.pasteKeyCode(),       CarbonModifiers::control | CarbonModifiers::shift, false, true, false,
                QStringLiteral("Ctrl+Shift+V")};
    case TerminalPaste::notTerminal: break;
    }
    // A program that runs a terminal of its own may hand Ctrl+V to the
    // program inside as a key.
    const bool uncertain = window && window->drivesPseudoTerminal;
    return {m_layout.pasteKeyCode(), CarbonModifiers::control, false, false, uncertain, QStringLiteral("Ctrl+V")};
}

QString CommandKeystrokes::pasteChordName()
{
    return pasteChord().name;
}

bool CommandKeystrokes::postCommandKeystroke(quint16 keyCode)
{
    return m_output.postKeystroke(keyCode, commandModifiers());
}

bool CommandKeystrokes::reachesOtherWindows() const
{
    return m_output.reachesOtherWindows();
}

bool CommandKeystrokes::awaitsPermission() const
{
    return m_output.awaitsPermission();
}

QCoro::Task<void> CommandKeystrokes::untilPermissionAnswered(std::chrono::milliseconds timeout)
{
    auto answered = m_output.untilPermissionAnswered(timeout);
    co_await answered;
}

bool CommandKeystrokes::postPaste()
{
    const PasteChord chord = pasteChord();
    return m_output.postKeystroke(chord.keyCode, chord.modifiers);
}

bool CommandKeystrokes::postPlainKey(quint16 keyCode)
{
    return m_output.postKeystroke(keyCode, 0);
}

bool CommandKeystrokes::postCopy()
{
    // Control+Shift+C in a stock xterm is ^C: it would interrupt the program.
    if (activeTerminal() == TerminalPaste::shiftInsertPrimary)
        return false;
    return postCommandKeystroke(m_layout.copyKeyCode());
}

} // namespace velm
