#pragma once

#include "dictation/PasteOutcome.h"

#include <QString>

namespace velm {

class DesktopNotifications;
class NotificationCenter;
class RecordingWindowController;
class ResultPaster;

/// Where the text left for the user is.
enum class ClipboardReach {
    everyWindow,
    /// XWayland without a Wayland connection of ours: only X11 windows see it.
    x11WindowsOnly,
};

/// Why a dictation was not pasted, as the user reads it; `pasteKeys` names
/// the chord the focused window pastes with.
QString textNotPastedReason(PasteShortfall why, const QString& pasteKeys,
                            ClipboardReach reach = ClipboardReach::everyWindow);

/// Tells the user that a dictation's text was not pasted and waits on the
/// clipboard: the recording window says so until it is dismissed or the next
/// dictation takes the window back (shown even when the user keeps only the
/// recorder pill, as nothing else would say it there) or, while the
/// onboarding's practice shows the recording, the practice says it (through
/// `bus`); a desktop notification gives the reason where a notification
/// server runs.
void tellTextNotPasted(PasteShortfall why, const QString& pasteKeys, RecordingWindowController& window,
                       NotificationCenter& bus, DesktopNotifications& notifications,
                       ClipboardReach reach = ClipboardReach::everyWindow);

/// Tells the user each time the clipboard refused a dictation's text (a
/// compositor that withdrew its clipboard mid-session): the text then is
/// neither in the field nor on the clipboard. Both must outlive the paster's
/// pastes.
void tellRefusedClipboardWrites(ResultPaster& paster, DesktopNotifications& notifications);

} // namespace velm
