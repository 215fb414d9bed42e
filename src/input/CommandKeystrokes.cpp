/*
 * Chooses the chord that pastes or copies in the active window and posts it through the key
 * output. The active window is asked anew for each choice, and its terminal kind decides the
 * modifiers and, for pasting, the key. A caller that must prepare for a chord, such as filling the
 * PRIMARY selection, gets it from pasteChord and hands that same chord to postChord, since a
 * second query could meet another window.
 */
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
    // Without a known active window the plain Control chords apply.
    const auto window = m_activeWindow.activeWindow();
    return window ? terminalPaste(*window) : TerminalPaste::notTerminal;
}

int CommandKeystrokes::commandModifiers()
{
    // Shift is added for both kinds of terminal, also the one that pastes with Shift+Insert;
    // postCopy turns that kind away before it gets here.
    const bool terminal = activeTerminal() != TerminalPaste::notTerminal;
    return CarbonModifiers::control | (terminal ? CarbonModifiers::shift : 0);
}

CommandKeystrokes::PasteChord CommandKeystrokes::pasteChord(bool terminalWidget)
{
    const auto window = m_activeWindow.activeWindow();
    TerminalPaste paste = window ? terminalPaste(*window) : TerminalPaste::notTerminal;
    // A terminal widget (VTE's, in an editor or IDE) takes no toolkit chord:
    // Ctrl+V reaches the program inside as a key. Shift+Insert is its stock
    // paste of the PRIMARY selection.
    if (paste == TerminalPaste::notTerminal && terminalWidget)
        paste = TerminalPaste::shiftInsertPrimary;
    // The widget flag matters only in a window that is no terminal: an editor's terminal pane gets
    // Shift+Insert, while a terminal emulator that takes Ctrl+Shift+V keeps it.
    switch (paste) {
    case TerminalPaste::shiftInsertPrimary:
        // This chord pastes the PRIMARY selection, so the text has to be there before it is
        // posted; text on the clipboard alone would not arrive.
        return {kInsertKey, CarbonModifiers::shift, true, true, QStringLiteral("Shift+Insert")};
    case TerminalPaste::controlShiftV:
        return {m_layout.pasteKeyCode(), CarbonModifiers::control | CarbonModifiers::shift, false, true,
                QStringLiteral("Ctrl+Shift+V")};
    case TerminalPaste::notTerminal: break;
    }
    return {m_layout.pasteKeyCode(), CarbonModifiers::control, false, false, QStringLiteral("Ctrl+V")};
}

QString CommandKeystrokes::pasteChordName()
{
    // Asks without the widget flag, so the name is the window's own chord even when a terminal
    // pane has the focus.
    return pasteChord().name;
}

bool CommandKeystrokes::postCommandKeystroke(quint16 keyCode)
{
    return m_output.postKeystroke(keyCode, commandModifiers());
}

std::optional<quint64> CommandKeystrokes::activeWindowIdentifier()
{
    const auto window = m_activeWindow.activeWindow();
    // An identifier of 0 is treated as no name at all, so callers never get 0 as a window to
    // follow or test.
    if (!window || window->windowIdentifier == 0)
        return std::nullopt;
    return window->windowIdentifier;
}

bool CommandKeystrokes::windowGone(quint64 windowIdentifier)
{
    return m_activeWindow.windowGone(windowIdentifier);
}

void CommandKeystrokes::followWindow(quint64 windowIdentifier)
{
    m_activeWindow.followWindow(windowIdentifier);
}

bool CommandKeystrokes::windowEndedSinceFollowed(quint64 windowIdentifier)
{
    return m_activeWindow.windowEndedSinceFollowed(windowIdentifier);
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
    return postChord(pasteChord());
}

bool CommandKeystrokes::postChord(const PasteChord& chord)
{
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
    // Sends Ctrl+Shift+C to the remaining terminals and Ctrl+C to other windows, with the key code
    // taken from the layout.
    return postCommandKeystroke(m_layout.copyKeyCode());
}

} // namespace velm
