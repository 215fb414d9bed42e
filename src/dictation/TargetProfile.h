#pragma once

#include "input/CommandKeystrokes.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velm {

/// What tells the window with the keyboard focus from another without
/// reading its field: the desktop's name for the window where it says, else
/// the program in front as the desktop last told it. Cheap to take.
struct FocusAnchor {
    std::optional<quint64> window;
    std::optional<qint32> processIdentifier;

    bool known() const { return window || processIdentifier; }
    bool operator==(const FocusAnchor&) const = default;
};

/// What a dictation's target is, read once when the recording stops and
/// handed to every step that fits, pastes and judges the text: no step asks
/// the desktop again what kind of field it is.
struct TargetProfile {
    /// How a new text meets what is before the caret.
    enum class Join {
        /// Starts as it is: a terminal's line starts fresh after Return, and
        /// an unreadable field that may have changed since is not guessed at.
        never,
        /// By the text before the caret, read from the field.
        byFieldText,
        /// By the last text pasted there: the window shows exactly what it
        /// showed right after that paste.
        byLastPaste,
    };

    /// The window with the keyboard focus; none where the desktop does not say.
    std::optional<quint64> window;
    /// The focused field's accessible identity; empty where none can be read.
    QString field;
    /// The paste chord of the focused window or widget; its `terminal` says
    /// that what it gets reaches a program (a shell) as input.
    CommandKeystrokes::PasteChord chord;
    /// A line break would show as a glyph or run a line there.
    bool oneLine = false;
    /// The text before the caret can be read.
    bool readable = false;
    Join join = Join::never;
    /// The focus left the stop key's window before its field was read: no
    /// keys go, wherever the focus is by then.
    bool leftBeforeRead = false;

    bool terminal() const { return chord.terminal; }
};

} // namespace velm
