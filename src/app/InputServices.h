#pragma once

#include "accessibility/AxManager.h"
#include "app/DesktopSessionBackends.h"
#include "dictation/InputPasteKeys.h"
#include "dictation/ResultPaster.h"
#include "input/ClipboardManager.h"
#include "input/CommandKeystrokes.h"
#include "input/FieldEditKeys.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteConfirmation.h"
#include "input/PasteboardItems.h"
#include "input/PasteboardManager.h"
#include "input/ShortcutManager.h"
#include "input/TextTyper.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "platform/linux/DbusAccessibilityStatus.h"
#include "platform/linux/X11GlobalClickMonitor.h"
#include "platform/linux/X11GlobalKeyMonitor.h"
#include "platform/linux/X11SelectionOwners.h"
#include "platform/linux/X11UserActivity.h"
#include "platform/linux/XkbKeyboardLayout.h"

#include <memory>

namespace velm {

struct CoreServices;
struct ModeServices;

/// Input and paste: the keyboard and its layout, the global shortcuts, the
/// focused application and element (accessibility), the clipboard and the
/// paste of a dictation's text. Main thread only.
struct InputServices {
    InputServices(CoreServices& core, ModeServices& modes);
    ~InputServices();
    InputServices(const InputServices&) = delete;
    InputServices& operator=(const InputServices&) = delete;

    /// Builds the shortcut manager, which grabs its keys as it is made: its
    /// handlers must be registered in the same turn of the event loop, so
    /// that no press is lost. Once, at launch.
    void grabShortcuts(CoreServices& core);

    // The display session and the key output and hot keys chosen for it.
    DesktopSession desktopSession;
    SessionInputBackends sessionInput;

    // Keyboard and shortcuts.
    XkbKeyboardLayout keyboardLayout;
    std::unique_ptr<KeyboardLayoutManager> keyboard;
    std::unique_ptr<KeyboardLayoutCache> keyboardCache;
    GlobalHotKeys& globalHotKeys;
    X11GlobalKeyMonitor keyMonitor;
    KeyOutput& keyOutput;
    std::unique_ptr<ShortcutManager> shortcuts;

    // The focused application and element.
    ActiveWindow& activeWindow;
    X11UserActivity userActivity;
    FrontmostApplicationSource& frontmost;
    std::unique_ptr<AtspiFocusedElementReader> focusedElements;
    DbusAccessibilityStatus accessibilityStatus;
    std::unique_ptr<AxManager> accessibility;

    // Clipboard and paste.
    Pasteboard& pasteboard;
    std::unique_ptr<ClipboardOwnWrites> ownWrites;
    std::unique_ptr<ClipboardManager> clipboard;
    std::unique_ptr<CommandKeystrokes> keystrokes;
    std::unique_ptr<PasteboardManager> pasteboardManager;
    std::unique_ptr<TextTyper> typer;
    ChromiumStyleProbe chromiumProbe;
    std::unique_ptr<PasteConfirmation> pasteConfirmation;
    /// Asked only where our clipboard is the X server's (Qt on xcb).
    std::unique_ptr<X11SelectionOwners> selectionOwners;
    std::unique_ptr<InputPasteKeys> pasteKeys;
    std::unique_ptr<ResultPaster> paster;
    /// The user's typing, which ends the join with the last paste.
    std::unique_ptr<FieldEditKeys> fieldEdits;
    /// The user's clicks, which end a join with the last paste; X11 only.
    std::unique_ptr<X11GlobalClickMonitor> pasteClicks;
};

} // namespace velm
