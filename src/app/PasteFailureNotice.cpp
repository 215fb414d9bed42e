/*
 * Puts the outcome of a failed paste into words and shows them. textNotPastedReason() picks the
 * text by the clipboard's reach first and by the shortfall second. tellTextNotPasted() offers the
 * paste keys to the recording window, posts them on the bus if the window does not take the
 * notice, and sends the desktop notification in both cases. tellRefusedClipboardWrites() stands
 * apart: called once, it connects to the paster and then notifies at each refusal.
 */
#include "app/PasteFailureNotice.h"

#include "app/RecordingWindowController.h"
#include "dictation/ResultPaster.h"
#include "platform/DesktopNotifications.h"
#include "ui/recording/RecordingFailureView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>

namespace velm {

QString textNotPastedReason(PasteShortfall why, const QString& pasteKeys, ClipboardReach reach)
{
    // A free function has no tr() of its own. This one looks texts up under a fixed context, which
    // the translation files must use as well.
    const auto tr = [](const char* text) { return QCoreApplication::translate("PasteFailureNotice", text); };
    // Unknown keys (no window was there to ask): the ones each kind of window takes.
    const QString keys = pasteKeys.isEmpty()
                             ? tr("its paste keys (Ctrl+V; in a terminal Ctrl+Shift+V, or Shift+Insert in xterm)")
                             : pasteKeys;
    // Comes before the switch and so overrides `why`: targetLeft with x11WindowsOnly gives this
    // text, not the one about the lost focus. The other texts say the clipboard has the text
    // without naming this limit.
    if (reach == ClipboardReach::x11WindowsOnly)
        return tr("This desktop lets Velmorandine send no keys, and its clipboard reaches only X11 (XWayland) "
                  "windows: paste it there with %1, or copy your text from the history window.")
            .arg(keys);
    // Has no default label, so a compiler that warns about unhandled enumerators points here when
    // PasteShortfall grows.
    switch (why) {
    case PasteShortfall::missing:
        return tr("The field did not change after the paste. Your text is on the clipboard: press %1 where it "
                  "belongs.")
            .arg(keys);
    case PasteShortfall::otherText:
        return tr("The field got something other than your text. Your text is on the clipboard: press %1 where "
                  "it belongs.")
            .arg(keys);
    case PasteShortfall::windowUnchanged:
        // The program may only have been busy: the text can still arrive,
        // and a paste of the user's would then put it there twice.
        return tr("Nothing changed in the field after the paste: it may be read-only, or the program was busy and "
                  "your text may still arrive. Check the field; if your text is not there, it is on the clipboard "
                  "and in the history window.");
    case PasteShortfall::targetLeft:
        return tr("The window you dictated into lost the keyboard focus before your text came (it closed, or "
                  "another window or field came to the front), so nothing was pasted. Your text is on the "
                  "clipboard: click where it belongs and press %1.")
            .arg(keys);
    // Names no keys on purpose: the clipboard now holds the other program's content, and pressing
    // them would paste that.
    case PasteShortfall::selectionTaken:
        return tr("Another program took the clipboard just before the paste, so nothing was pasted. Your text is "
                  "in the history window.");
    case PasteShortfall::keysHeld:
        return tr("Keys were still held down, so none were sent. Your text is on the clipboard: press %1 where it "
                  "belongs.")
            .arg(keys);
    case PasteShortfall::permissionUnanswered:
        return tr("Your desktop is still asking whether Velmorandine may use the keyboard. Your text is on the "
                  "clipboard: answer the question, then press %1 where it belongs.")
            .arg(keys);
    case PasteShortfall::keysUnavailable:
        return tr("This desktop lets Velmorandine send no keys. Your text is on the clipboard: press %1 where it "
                  "belongs.")
            .arg(keys);
    case PasteShortfall::noFocusedWindow:
        return tr("No window had the keyboard focus. Your text is on the clipboard: click where it belongs and "
                  "press %1.")
            .arg(keys);
    case PasteShortfall::ownWindow:
        return tr("A Velmorandine window had the keyboard focus. Your text is on the clipboard: click where it "
                  "belongs and press %1.")
            .arg(keys);
    case PasteShortfall::charactersDropped:
        return tr("Some characters could not be typed. The whole text is on the clipboard: press %1 to paste it.")
            .arg(keys);
    // Names no keys either: the terminal's chord pastes the selection, which does not hold the
    // text.
    case PasteShortfall::selectionRefused:
        return tr("The terminal pastes the selected text, which did not take your text, so no keys were sent. Your "
                  "text is on the clipboard and in the history window.");
    // These two have no reason to tell and get the general sentence after the switch.
    case PasteShortfall::unconfirmed:
    case PasteShortfall::none: break;
    }
    return tr("Your text is on the clipboard: press %1 where it belongs.").arg(keys);
}

void tellTextNotPasted(PasteShortfall why, const QString& pasteKeys, RecordingWindowController& window,
                       NotificationCenter& bus, DesktopNotifications& notifications, ClipboardReach reach)
{
    // For windowUnchanged a marker takes the place of the chord, so the window and the bus
    // listeners learn of the uncertain case through the same argument. They must compare with
    // kMayHaveLanded before showing the value as keys. The notification's text below still gets
    // the real `pasteKeys`.
    const QString shownKeys = why == PasteShortfall::windowUnchanged ? RecordingFailureView::kMayHaveLanded : pasteKeys;
    // False means that the window did not take the notice; only then does the bus carry it, so
    // that it is not shown twice.
    if (!window.showClipboardNotice(shownKeys))
        bus.post(QString(notifications::dictationNotPasted), {}, {{QStringLiteral("pasteKeys"), shownKeys}});
    // Only chosen here and translated below. The uncertain case gets a title of its own, because
    // the text can still arrive and "was not pasted" would then be untrue.
    const char* title =
        why == PasteShortfall::windowUnchanged ? "Your text may not have landed" : "Your text was not pasted";
    notifications.show(
        {QCoreApplication::translate("PasteFailureNotice", title), textNotPastedReason(why, pasteKeys, reach), {}});
}

void tellRefusedClipboardWrites(ResultPaster& paster, DesktopNotifications& notifications)
{
    // The paster is also the context, so the connection ends with it. A second call for the same
    // paster would connect again and show every notice twice.
    QObject::connect(&paster, &ResultPaster::clipboardRefusedText, &paster, [&notifications] {
        notifications.show({QStringLiteral("Your text was not pasted"),
                            QStringLiteral("The clipboard did not take your dictated text. Copy it from the "
                                           "history window."),
                            {}});
    });
}

} // namespace velm
