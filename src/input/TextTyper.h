#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace velm {

class ClipboardOwnWrites;
class CommandKeystrokes;
class KeyOutput;
class KeyboardLayout;
class PrimarySelection;

/// How a typing went.
struct TypingResult {
    /// Characters went through the clipboard.
    bool wroteClipboard = false;
    /// Characters that could neither be typed nor pasted (the clipboard or
    /// the paste chord refused them): the text arrived incomplete.
    int droppedCharacters = 0;
};

/// Types a text into the focused window. Characters the current layout can
/// produce (alone or with Shift) go as their real keys; a line feed as
/// Shift+Return; every other character goes as a key the output lends it
/// (a spare key mapped to it while the typing lasts) where the output can, else
/// (and a tab always) is inserted through the clipboard with the paste chord
/// (through the PRIMARY selection where the chord pastes that, as in xterm),
/// so nothing is typed as the wrong key.
/// Control characters other than tab and line feed are never sent; into a
/// terminal (any program that drives a pseudo-terminal) the text goes as one
/// line, so no line runs by itself. Unless the
/// caller owns the clipboard's restore, the clipboard found before the first write is put back afterwards
/// while it still holds our write; the PRIMARY selection always is. Main thread only; suspends between keys
/// instead of blocking.
class TextTyper {
public:
    /// Who puts the clipboard back after characters went through it.
    enum class ClipboardRestore {
        byTyper,  ///< The typer, to what it found before its first write.
        byCaller, ///< The caller, which saved the user's clipboard itself.
    };

    struct Timing {
        std::chrono::milliseconds perKey{2};
        /// After a clipboard paste, before the next key or write: the target
        /// reads the clipboard asynchronously.
        std::chrono::milliseconds pasteSettle{150};
        /// The longest a lent key waits to be given back or lent again for
        /// the focused program to read the keys typed with it.
        std::chrono::milliseconds keysRead{5000};
    };

    TextTyper(KeyboardLayout& layout, KeyOutput& output, CommandKeystrokes& keystrokes, ClipboardOwnWrites& ownWrites);
    TextTyper(KeyboardLayout& layout, KeyOutput& output, CommandKeystrokes& keystrokes, ClipboardOwnWrites& ownWrites,
              Timing timing);

    /// Where the desktop has a PRIMARY selection; without one, characters for
    /// a chord that pastes it cannot be inserted.
    void setPrimarySelection(PrimarySelection* primary) { m_primary = primary; }

    QCoro::Task<TypingResult> typeText(QString text, ClipboardRestore restore = ClipboardRestore::byTyper);

private:
    KeyboardLayout& m_layout;
    KeyOutput& m_output;
    CommandKeystrokes& m_keystrokes;
    ClipboardOwnWrites& m_ownWrites;
    Timing m_timing;
    PrimarySelection* m_primary = nullptr;
};

} // namespace velm
