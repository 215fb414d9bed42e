#pragma once

namespace velm {

/// How a dictation's text reached the user.
enum class PasteDelivery {
    pasted,          ///< The paste keys went out and the text showed in the field.
    typed,           ///< Typed as key presses.
    leftOnClipboard, ///< On the clipboard for the user to paste; the user is told.
    clipboardOnly,   ///< Automatic paste is off: on the clipboard, as asked.
    refused,         ///< The clipboard did not take it; the user is told.
};

/// Why a text was left on the clipboard.
enum class PasteShortfall {
    none,
    unconfirmed,     ///< The field cannot be read back to see the paste.
    missing,         ///< The field did not change, even after the keys went once more.
    keysHeld,        ///< The user held keys down for too long to send ours.
    keysUnavailable, ///< The desktop let no keys be sent.
    noFocusedWindow, ///< No window had the keyboard focus, so no keys were sent.
};

struct PasteOutcome {
    PasteDelivery delivery = PasteDelivery::pasted;
    PasteShortfall shortfall = PasteShortfall::none;
};

} // namespace velm
