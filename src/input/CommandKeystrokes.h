#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

#include "input/TerminalEmulators.h"

namespace velm {

class ActiveWindow;
class KeyOutput;
class KeyboardLayoutCache;

/// The paste and copy chords sent to the focused window. The data model's
/// Command+V and Command+C become Control+V and Control+C on this desktop,
/// with Shift added in terminal emulators; a terminal whose stock bindings
/// paste only with Shift+Insert gets that. Main thread only.
class CommandKeystrokes {
public:
    /// The virtual key code of Insert (the Help key's place).
    static constexpr quint16 kInsertKey = 114;

    /// The chord that pastes into the active window.
    struct PasteChord {
        quint16 keyCode = 0;
        int modifiers = 0;
        /// It pastes the PRIMARY selection, not the clipboard.
        bool readsPrimarySelection = false;
        /// The window is a terminal emulator: what it is sent reaches a
        /// program (a shell) as input.
        bool terminal = false;
        /// The window is no terminal we know, but its program runs one
        /// (an unlisted terminal, an editor's shell): the chord may reach
        /// the program inside as a key instead of pasting.
        bool mayNotPaste = false;
        QString name; ///< As the user would press it: "Ctrl+V", "Shift+Insert".
        /// The program drives a pseudo-terminal, listed or not: a line break
        /// would reach a shell as Return and run the line before it.
        bool oneLine() const { return terminal || mayNotPaste; }
    };

    CommandKeystrokes(KeyOutput& output, KeyboardLayoutCache& layout, ActiveWindow& activeWindow);

    /// Posts the command chord of `keyCode` (a virtual key code); false when
    /// it could not be posted.
    bool postCommandKeystroke(quint16 keyCode);
    /// The active window's paste chord; false when it could not be posted.
    bool postPaste();
    /// Posts `keyCode` (a virtual key code) with no modifier.
    bool postPlainKey(quint16 keyCode);
    /// False, with nothing sent, where the copy chord would reach the
    /// program inside a terminal as a control character.
    bool postCopy();
    PasteChord pasteChord();

    /// The Carbon modifiers of the command chord for the active window.
    int commandModifiers();
    /// The paste chord the active window takes, as the user would press it
    /// ("Ctrl+V", "Ctrl+Shift+V" or "Shift+Insert" in a terminal emulator).
    QString pasteChordName();
    /// False where no key can reach another window on this desktop.
    bool reachesOtherWindows() const;
    /// The key output's: the desktop is asking whether keys may be sent.
    bool awaitsPermission() const;
    QCoro::Task<void> untilPermissionAnswered(std::chrono::milliseconds timeout);

private:
    TerminalPaste activeTerminal();

    KeyOutput& m_output;
    KeyboardLayoutCache& m_layout;
    ActiveWindow& m_activeWindow;
};

} // namespace velm
