#include "ui/agent/ChatSurfaceKeyboard.h"

#include "platform/KeyboardHandOff.h"
#include "ui/agent/ChatSurfaceContent.h"
#include "ui/agent/ChatSurfaceSource.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/agent/OptionButtonsRow.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/recording/AgentComposerField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

namespace velm {

namespace {

bool isTab(const QKeyEvent& key, bool& backwards)
{
    const Qt::KeyboardModifiers others = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier)
        return false;
    backwards = key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier));
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

} // namespace

ChatSurfaceKeyboard::ChatSurfaceKeyboard(QWidget& panel, ChatSurfaceWindowView& view)
    : QObject(&panel), m_panel(panel), m_view(view)
{
    m_panel.installEventFilter(this);
    // Given back before the answer goes out, so that the focus then goes
    // where an answer from the reply field sends it.
    connect(&m_view, &ChatSurfaceWindowView::optionChosen, this, [this] { giveBack(true); });
}

void ChatSurfaceKeyboard::handOffWith(KeyboardHandOff* handOff, const ChatSurfaceSource* source)
{
    if (m_handOff)
        m_handOff->disarm();
    m_handOff = handOff;
    m_source = source;
}

OptionRowButton* ChatSurfaceKeyboard::answeringRow() const
{
    auto* row = qobject_cast<OptionRowButton*>(m_panel.focusWidget());
    const KitFocusRing* ring = row ? KitFocusRing::of(row) : nullptr;
    return ring && ring->isShown() && row->isEnabled() ? row : nullptr;
}

void ChatSurfaceKeyboard::answerKeyPressed(quint64 time)
{
    OptionRowButton* row = m_holds && m_panel.isVisible() ? answeringRow() : nullptr;
    if (!row) {
        // Not for a row: the press goes on as usual.
        m_handOff->letThrough(time);
        return;
    }
    const quint64 target = m_source ? m_source->returnWindow() : 0;
    if (target != 0 && ChatSurfaceContent::optionSends(*m_source, row->option().id)) {
        // The keyboard goes back before anything else happens, so that every
        // key the user typed after this one reaches that window; the reply
        // field must not ask for it in between.
        m_handOff->handTo(target, time);
        giveBack(false);
    } else {
        // A choice that waits for more (a question's, say) keeps the request
        // in front. Chosen here and now: the hold's own focus change may
        // take the panel's activation before the press could reach it.
        m_handOff->take(time);
    }
    row->click();
}

bool ChatSurfaceKeyboard::handleKey(QWidget* target, QKeyEvent* key)
{
    if (!m_panel.isVisible())
        return false;
    bool backwards = false;
    const bool tab = isTab(*key, backwards);
    if (target->window() == &m_panel) {
        if (!m_holds)
            return false;
        if (tab) {
            step(backwards);
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            m_view.copySelection();
            return true;
        }
        if (key->matches(QKeySequence::SelectAll)) {
            m_view.selectAllOfMessage();
            return true;
        }
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Back to where the user tabbed in from, as in the recording window.
            giveBack(true);
            return true;
        }
        return false;
    }
    auto* field = qobject_cast<AgentComposerField*>(target);
    if (!tab || !field || !field->hasFocus() || (m_view.optionRows()->rows().isEmpty() && !m_view.messageFocusTarget()))
        return false;
    handOver(*field, backwards);
    return true;
}

void ChatSurfaceKeyboard::handOver(AgentComposerField& field, bool backwards)
{
    m_field = &field;
    m_holds = true;
    // Without option rows (an agent that stopped), the message is where
    // the keyboard goes, to be read and copied.
    const int rows = int(m_view.optionRows()->rows().size());
    m_pendingRow = rows == 0 ? 0 : backwards ? rows - 1 : 0;
    m_pendingBackwards = backwards;
    if (QWindow* handle = m_panel.windowHandle()) {
        // On the native window only: the widget keeps its own flags, so the
        // window is not made anew (and not unmapped).
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        handle->requestActivate();
    }
    // The field's window too: until the window manager has moved the
    // keyboard to the panel, the keys still come to that window, and the
    // toolkit gives them to the panel it already names active.
    if (m_handOff)
        m_handOff->arm({quint64(m_panel.winId()), quint64(field.window()->winId())},
                       [this](quint64 time) { answerKeyPressed(time); });
    if (m_panel.isActiveWindow())
        focusRow(std::exchange(m_pendingRow, -1), backwards);
}

void ChatSurfaceKeyboard::giveBack(bool toField)
{
    if (!m_holds)
        return;
    // An answering press the server holds came first, and may end the
    // hand-over itself.
    if (m_handOff)
        m_handOff->disarm();
    if (!m_holds)
        return;
    m_holds = false;
    m_pendingRow = -1;
    if (QWidget* focused = m_panel.focusWidget())
        focused->clearFocus();
    if (QWindow* handle = m_panel.windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    if (toField && m_field && m_field->isVisible())
        m_field->takeKeyboard(Qt::TabFocusReason);
}

void ChatSurfaceKeyboard::step(bool backwards)
{
    const QList<OptionRowButton*> rows = m_view.optionRows()->rows();
    const int at = int(rows.indexOf(qobject_cast<OptionRowButton*>(m_panel.focusWidget())));
    if (rows.isEmpty())
        return; // the message is the one place to be
    const int count = int(rows.size());
    const int next = at < 0 ? (backwards ? count - 1 : 0) : (at + (backwards ? count - 1 : 1)) % count;
    focusRow(next, backwards);
}

void ChatSurfaceKeyboard::focusRow(int index, bool backwards)
{
    const QList<OptionRowButton*> rows = m_view.optionRows()->rows();
    QWidget* target = rows.isEmpty() ? m_view.messageFocusTarget() : rows.value(index);
    if (index < 0 || !target)
        return;
    // Short of room the rows scroll: the focused one, ring and all, is in sight.
    if (!rows.isEmpty())
        m_view.optionScroller()->ensureWidgetVisible(target, 0, KitFocusRing::kOutset);
    // A focus the window gave on activation shows no ring: the user's Tab
    // is told as such.
    if (target->hasFocus())
        target->clearFocus();
    target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool ChatSurfaceKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_panel)
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (m_holds) {
            // After the window's own focus on activation has landed.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_holds && m_pendingRow >= 0)
                        focusRow(std::exchange(m_pendingRow, -1), m_pendingBackwards);
                },
                Qt::QueuedConnection);
            // It has the keyboard now, and keeps it until the user goes
            // elsewhere; once they have, no click may give it back.
            if (QWindow* handle = m_panel.windowHandle())
                handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
        }
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        // The user went elsewhere: the panel declines the focus again, so
        // that a later click on it cannot take the keyboard.
        giveBack(false);
        break;
    default: break;
    }
    return false;
}

} // namespace velm
