#pragma once

#include <QString>

namespace velm {

class ActiveWindow;
class KeyOutput;
class KeyboardLayoutCache;

/// The paste and copy chords sent to the focused window. The data model's
/// Command+V and Command+C become Control+V and Control+C on this desktop,
/// with Shift added in terminal emulators. Main thread only.
class CommandKeystrokes {
public:
    CommandKeystrokes(KeyOutput& output, KeyboardLayoutCache& layout, ActiveWindow& activeWindow);

    /// Posts the command chord of `keyCode` (a virtual key code); false when
    /// it could not be posted.
    bool postCommandKeystroke(quint16 keyCode);
    bool postPaste();
    bool postCopy();

    /// The Carbon modifiers of the command chord for the active window.
    int commandModifiers();
    /// The paste chord the active window takes, as the user would press it
    /// ("Ctrl+V", or "Ctrl+Shift+V" in a terminal emulator).
    QString pasteChordName();
    /// False where no key can reach another window on this desktop.
    bool reachesOtherWindows() const;

private:
    KeyOutput& m_output;
    KeyboardLayoutCache& m_layout;
    ActiveWindow& m_activeWindow;
};

} // namespace velm
