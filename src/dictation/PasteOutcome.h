#pragma once

#include <QString>

namespace velm {

/// How a dictation's text reached the user.
enum class PasteDelivery {
    pasted, ///< The paste keys went out and the text showed in the field.
    /// The paste keys went out with no error to a field that cannot be read
    /// back (a Tk field, a terminal): delivered, as far as anyone can tell.
    sent,
    typed, ///< Typed as key presses.
    /// Typed, but characters that could neither be typed nor pasted are
    /// missing from the field; the user is told.
    incomplete,
    leftOnClipboard, ///< On the clipboard for the user to paste; the user is told.
    clipboardOnly,   ///< Automatic paste is off: on the clipboard, as asked.
    refused,         ///< The clipboard did not take it; the user is told.
};

/// Why a text was left on the clipboard.
enum class PasteShortfall {
    none,
    unconfirmed,       ///< The field cannot be read back to see the paste (with `sent`).
    missing,           ///< The field did not change, even after the keys went once more.
    otherText,         ///< The field changed, but does not hold the text.
    keysHeld,          ///< The user held keys down for too long to send ours.
    keysUnavailable,   ///< The desktop let no keys be sent.
    noFocusedWindow,   ///< No window had the keyboard focus, so no keys were sent.
    ownWindow,         ///< One of the application's own windows had the focus.
    charactersDropped, ///< Characters could not be typed (with `incomplete`).
    /// The terminal pastes the PRIMARY selection, which did not take the
    /// text, so no keys were sent (they would paste what it held).
    selectionRefused,
    /// The keys went to a field that cannot be read back, and nothing in it
    /// changed after them: a read-only field, or a program too busy to show
    /// it yet (the text may still land).
    windowUnchanged,
    /// The desktop's question whether keys may be sent was still open when
    /// the wait for the user's answer ended.
    permissionUnanswered,
    /// The window (or readable field) focused when the recording stopped
    /// lost the focus before the text came: no keys were sent.
    targetLeft,
    /// Another program took the clipboard or the PRIMARY selection just
    /// before the keys and kept it: they would have pasted its text.
    selectionTaken,
};

struct PasteOutcome {
    PasteDelivery delivery = PasteDelivery::pasted;
    PasteShortfall shortfall = PasteShortfall::none;
    /// With a text left for the user: the keys that paste it where it was
    /// meant to go ("Ctrl+V", "Shift+Insert"); empty when that is not known.
    QString pasteKeys;
};

} // namespace velm
