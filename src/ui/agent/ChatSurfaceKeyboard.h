#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace velm {

class AgentComposerField;
class ChatSurfaceWindowView;

/// The keyboard's way into the chat surface's panel, which declines the
/// focus: Tab or Shift+Tab in the reply field hands the keyboard to the
/// panel's option rows, Tab and Shift+Tab go round them, and
/// Ctrl+C copies the message's selection while the panel holds it. The
/// panel takes the keyboard only then, and gives it back when an option is
/// chosen or it hides.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handOver(AgentComposerField& field, bool backwards);
    /// Moves the focus to the row before or after the focused one, round
    /// from either end to the other.
    void step(bool backwards);
    void focusRow(int index, bool backwards);

    QWidget& m_panel;
    ChatSurfaceWindowView& m_view;
    QPointer<AgentComposerField> m_field;
    bool m_holds = false;
    /// The row to focus once the panel is the active window.
    int m_pendingRow = -1;
    bool m_pendingBackwards = false;
};

} // namespace velm
