#pragma once

#include "platform/KeyboardLayout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QKeyEvent;
class QWidget;

namespace velm {

class AgentComposerField;
class ChatSurfaceWindowView;
class ActiveWindow;
class KeyOutput;

/// The keyboard's way into the chat surface's panel, which declines the
/// focus: Tab or Shift+Tab in the reply field hands the keyboard to the
/// panel's option rows, Tab and Shift+Tab go round them, and
/// Ctrl+C copies the message's selection while the panel holds it. The
/// panel takes the keyboard only then, and gives it back when an option is
/// chosen or it hides. Keys typed on after an option was chosen by key
/// still reach our windows until the window manager has moved the keyboard
/// away; they are carried over and posted again once it has, so that they
/// reach the window the user goes on in.
/// Main thread only.
class ChatSurfaceKeyboard : public QObject {
    Q_OBJECT
public:
    ChatSurfaceKeyboard(QWidget& panel, ChatSurfaceWindowView& view);

    /// A key pressed in `target` (a widget of any window): true when it was
    /// taken here.
    bool handleKey(QWidget* target, QKeyEvent* key);
    /// Ends a hand-over; with `toField`, the reply field takes the keyboard again.
    void giveBack(bool toField);
    bool holdsKeyboard() const { return m_holds; }
    /// Where keys typed on after an answer are posted again, and where the
    /// keyboard is; without them those keys stay with our windows.
    void setTypingOn(KeyOutput* keys, ActiveWindow* active)
    {
        m_keyOutput = keys;
        m_activeWindow = active;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handOver(AgentComposerField& field, bool backwards);
    /// Moves the focus to the row before or after the focused one, round
    /// from either end to the other.
    void step(bool backwards);
    void focusRow(int index, bool backwards);
    /// Whether `target` is in the panel or the reply field's window.
    bool isOurs(const QWidget* target) const;
    void startCarrying();
    /// Posts the carried keys once the keyboard is with a window not ours;
    /// with `now`, wherever it is.
    void deliverCarried(bool now);
    bool keyboardIsElsewhere() const;

    QWidget& m_panel;
    ChatSurfaceWindowView& m_view;
    QPointer<AgentComposerField> m_field;
    bool m_holds = false;
    /// The row to focus once the panel is the active window.
    int m_pendingRow = -1;
    bool m_pendingBackwards = false;
    KeyOutput* m_keyOutput = nullptr;
    ActiveWindow* m_activeWindow = nullptr;
    /// Keys pressed in our windows since an option was chosen by key.
    bool m_carrying = false;
    QList<TypingKey> m_carried;
    /// The window manager tells no one when it has moved the keyboard: the
    /// active window is looked at until it is another program's.
    QTimer m_carryWatch;
    /// The keyboard may stay with us (the reply field's window stays): the
    /// carried keys go on in the end wherever it is.
    QTimer m_carryLimit;
};

} // namespace velm
