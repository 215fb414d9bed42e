#include "app/PasteFailureNotice.h"

#include "app/RecordingWindowController.h"
#include "dictation/ResultPaster.h"
#include "platform/DesktopNotifications.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>

namespace velm {

QString textNotPastedReason(PasteShortfall why, const QString& pasteKeys, ClipboardReach reach)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("PasteFailureNotice", text); };
    // Unknown keys (no window was there to ask): the ones each kind of window takes.
    const QString keys = pasteKeys.isEmpty()
                             ? tr("its paste keys (Ctrl+V; in a terminal Ctrl+Shift+V, or Shift+Insert in xterm)")
                             : pasteKeys;
    if (reach == ClipboardReach::x11WindowsOnly)
        return tr("This desktop lets Velmorandine send no keys, and its clipboard reaches only X11 (XWayland) "
                  "windows: paste it there with %1, or copy your text from the history window.")
            .arg(keys);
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
        return tr("Nothing changed in the window after the paste: the field may be read-only. Your text is on the "
                  "clipboard: press %1 where it belongs.")
            .arg(keys);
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
    case PasteShortfall::selectionRefused:
        return tr("The terminal pastes the selected text, which did not take your text, so no keys were sent. Your "
                  "text is on the clipboard and in the history window.");
    case PasteShortfall::mayNotHavePasted:
        return tr("The paste keys went to a program that runs a terminal Velmorandine does not know, which may "
                  "have taken them as a key. If your text did not arrive, it is on the clipboard: paste it with "
                  "that terminal's paste keys.");
    case PasteShortfall::unconfirmed:
    case PasteShortfall::none: break;
    }
    return tr("Your text is on the clipboard: press %1 where it belongs.").arg(keys);
}

void tellTextNotPasted(PasteShortfall why, const QString& pasteKeys, RecordingWindowController& window,
                       NotificationCenter& bus, DesktopNotifications& notifications, ClipboardReach reach)
{
    if (!window.showClipboardNotice(pasteKeys))
        bus.post(QString(notifications::dictationNotPasted), {}, {{QStringLiteral("pasteKeys"), pasteKeys}});
    notifications.show({QCoreApplication::translate("PasteFailureNotice", "Your text was not pasted"),
                        textNotPastedReason(why, pasteKeys, reach),
                        {}});
}

void tellRefusedClipboardWrites(ResultPaster& paster, DesktopNotifications& notifications)
{
    QObject::connect(&paster, &ResultPaster::clipboardRefusedText, &paster, [&notifications] {
        notifications.show({QStringLiteral("Your text was not pasted"),
                            QStringLiteral("The clipboard did not take your dictated text. Copy it from the "
                                           "history window."),
                            {}});
    });
}

} // namespace velm
