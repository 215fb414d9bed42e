#pragma once

namespace velm {

class DesktopNotifications;
class ResultPaster;

/// Tells the user each time the clipboard refused a dictation's text (a
/// compositor that withdrew its clipboard mid-session): the text then is
/// neither in the field nor on the clipboard. Both must outlive the paster's
/// pastes.
void tellRefusedClipboardWrites(ResultPaster& paster, DesktopNotifications& notifications);

} // namespace velm
