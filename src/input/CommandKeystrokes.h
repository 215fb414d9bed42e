#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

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
        /// The window is a terminal emulator, or the focused widget a
        /// terminal: what it is sent reaches a program (a shell) as input,
        /// where a line break would run the line before it.
        bool terminal = false;
        QString name; ///< As the user would press it: "Ctrl+V", "Shift+Insert".
    };

    CommandKeystrokes(KeyOutput& output, KeyboardLayoutCache& layout, ActiveWindow& activeWindow);

    /// Posts the command chord of `keyCode` (a virtual key code); false when
    /// it could not be posted.
    bool postCommandKeystroke(quint16 keyCode);
    /// The active window's paste chord; false when it could not be posted.
    bool postPaste();
    /// Posts `keyCode` (a virtual key code) with no modifier.
    bool postPlainKey(quint16 keyCode);
    /// Posts `chord` as it is; false when it could not be posted.
    bool postChord(const PasteChord& chord);
    /// False, with nothing sent, where the copy chord would reach the
    /// program inside a terminal as a control character.
    bool postCopy();
    /// The active window's chord; with `terminalWidget`, the focused widget
    /// is a terminal (an editor's or IDE's terminal pane) in a window that
    /// is no terminal emulator: it gets a terminal widget's stock chord.
    PasteChord pasteChord(bool terminalWidget = false);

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
    /// The active window's name on the desktop; none where it does not say.
    std::optional<quint64> activeWindowIdentifier();
    /// The desktop's window of that name no longer exists; false where it
    /// cannot be told. One round trip.
    bool windowGone(quint64 windowIdentifier);
    /// ActiveWindow::followWindow and windowEndedSinceFollowed.
    void followWindow(quint64 windowIdentifier);
    bool windowEndedSinceFollowed(quint64 windowIdentifier);

private:
    TerminalPaste activeTerminal();

    KeyOutput& m_output;
    KeyboardLayoutCache& m_layout;
    ActiveWindow& m_activeWindow;
};

} // namespace velm
