#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace velm {

class AgentComposerField;
class ChatSurfaceSource;
class ChatSurfaceWindowView;
class KeyboardHandOff;
class OptionRowButton;

/// The keyboard's way into the chat surface's panel, which declines the
/// focus: Tab or Shift+Tab in the reply field hands the keyboard to the
/// panel's option rows (to the message when there are none), Tab and
/// Shift+Tab go round them, Escape goes back to the reply field, and
/// Ctrl+A and Ctrl+C select and copy the message while the panel holds it. The
/// panel takes the keyboard only then, and gives it back when an option is
/// chosen or it hides. With a hand-off, Space or Return on a row answers on
/// its press and hands the keyboard back to the window the user came from
/// at that press, so that the keys typed on after it reach that window.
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
    /// Answers by key through `handOff` (none: on the key's release, or a
    /// moment after a Return), handing the keyboard to `source`'s return
    /// window. Both outlive this.
    void handOffWith(KeyboardHandOff* handOff, const ChatSurfaceSource* source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handOver(AgentComposerField& field, bool backwards);
    /// Moves the focus to the row before or after the focused one, round
    /// from either end to the other.
    void step(bool backwards);
    /// Focuses row `index`, scrolled into sight; the message without rows.
    void focusRow(int index, bool backwards);
    /// The row a Space or Return answers now: the focused one, with its ring.
    OptionRowButton* answeringRow() const;
    void answerKeyPressed(quint64 time);

    QWidget& m_panel;
    ChatSurfaceWindowView& m_view;
    QPointer<AgentComposerField> m_field;
    bool m_holds = false;
    /// The row to focus once the panel is the active window.
    int m_pendingRow = -1;
    bool m_pendingBackwards = false;
    KeyboardHandOff* m_handOff = nullptr;
    const ChatSurfaceSource* m_source = nullptr;
};

} // namespace velm
