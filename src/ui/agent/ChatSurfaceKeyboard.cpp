#include "ui/agent/ChatSurfaceKeyboard.h"

#include "platform/ActiveWindow.h"
#include "platform/KeyOutput.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/agent/OptionButtonsRow.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/recording/AgentComposerField.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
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

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

/// The key as the key output posts it: the X keycode with Carbon modifiers.
TypingKey typingKeyOf(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers held = key.modifiers();
    int carbon = 0;
    if (held & Qt::ShiftModifier)
        carbon |= 512;
    if (held & Qt::ControlModifier)
        carbon |= 4096;
    if (held & Qt::AltModifier)
        carbon |= 2048;
    if (held & Qt::MetaModifier)
        carbon |= 256;
    return TypingKey{key.nativeScanCode(), carbon};
}

bool isAnswerKey(const QKeyEvent& key)
{
    const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && !key.isAutoRepeat() &&
           (key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

/// A row that the key answers: one the user moved to, with its ring.
bool answersRow(QWidget* target)
{
    auto* row = qobject_cast<OptionRowButton*>(target);
    const KitFocusRing* ring = row ? KitFocusRing::of(row) : nullptr;
    return ring && ring->isShown() && row->isEnabled();
}

/// More would be a held key's repeats, not typing.
constexpr qsizetype kMostCarried = 256;
/// Long enough for a window manager under load to move the keyboard.
constexpr int kCarryLimitMs = 1500;
constexpr int kCarryWatchMs = 10;

} // namespace

ChatSurfaceKeyboard::ChatSurfaceKeyboard(QWidget& panel, ChatSurfaceWindowView& view)
    : QObject(&panel), m_panel(panel), m_view(view)
{
    m_panel.installEventFilter(this);
    // Given back before the answer goes out, so that the focus then goes
    // where an answer from the reply field sends it.
    connect(&m_view, &ChatSurfaceWindowView::optionChosen, this, [this] {
        const bool byKey = m_holds;
        giveBack(true);
        if (byKey)
            startCarrying();
    });
    m_carryLimit.setSingleShot(true);
    m_carryLimit.setInterval(kCarryLimitMs);
    connect(&m_carryLimit, &QTimer::timeout, this, [this] { deliverCarried(true); });
    m_carryWatch.setInterval(kCarryWatchMs);
    connect(&m_carryWatch, &QTimer::timeout, this, [this] { deliverCarried(false); });
}

bool ChatSurfaceKeyboard::isOurs(const QWidget* target) const
{
    return target->window() == &m_panel || (m_field && target->window() == m_field->window());
}

void ChatSurfaceKeyboard::startCarrying()
{
    if (!m_keyOutput || !m_activeWindow)
        return;
    m_carrying = true;
    m_carryWatch.start();
    m_carryLimit.start();
}

bool ChatSurfaceKeyboard::keyboardIsElsewhere() const
{
    const std::optional<ActiveWindowInfo> active = m_activeWindow->activeWindow();
    if (!active)
        return false;
    if (active->processIdentifier)
        return *active->processIdentifier != QCoreApplication::applicationPid();
    const QWidget* fieldWindow = m_field ? m_field->window() : nullptr;
    return active->windowIdentifier != 0 && active->windowIdentifier != quint64(m_panel.winId()) &&
           !(fieldWindow && active->windowIdentifier == quint64(fieldWindow->winId()));
}

void ChatSurfaceKeyboard::deliverCarried(bool now)
{
    if (!m_carrying || (!now && !keyboardIsElsewhere()))
        return;
    m_carrying = false;
    m_carryWatch.stop();
    m_carryLimit.stop();
    // Posted afresh, they go where the X server has the keyboard now, after
    // any key the user typed there already.
    for (const TypingKey& key : std::exchange(m_carried, {}))
        m_keyOutput->postTypingKey(key);
}

bool ChatSurfaceKeyboard::handleKey(QWidget* target, QKeyEvent* key)
{
    if (m_carrying && isOurs(target)) {
        if (!isModifierKey(key->key()) && key->nativeScanCode() != 0 && m_carried.size() < kMostCarried)
            m_carried.append(typingKeyOf(*key));
        return true;
    }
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
        if (isAnswerKey(*key) && answersRow(target))
            // The row is chosen on the key's release, or a moment after a
            // Return: what the user types meanwhile is already meant for
            // the window they go on in.
            startCarrying();
        if (key->matches(QKeySequence::Copy)) {
            m_view.copySelection();
            return true;
        }
        return false;
    }
    auto* field = qobject_cast<AgentComposerField*>(target);
    if (!tab || !field || !field->hasFocus() || m_view.optionRows()->rows().isEmpty())
        return false;
    handOver(*field, backwards);
    return true;
}

void ChatSurfaceKeyboard::handOver(AgentComposerField& field, bool backwards)
{
    m_field = &field;
    m_holds = true;
    const int rows = int(m_view.optionRows()->rows().size());
    m_pendingRow = backwards ? rows - 1 : 0;
    m_pendingBackwards = backwards;
    if (QWindow* handle = m_panel.windowHandle()) {
        // On the native window only: the widget keeps its own flags, so the
        // window is not made anew (and not unmapped).
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        handle->requestActivate();
    }
    if (m_panel.isActiveWindow())
        focusRow(std::exchange(m_pendingRow, -1), backwards);
}

void ChatSurfaceKeyboard::giveBack(bool toField)
{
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
        return;
    const int count = int(rows.size());
    const int next = at < 0 ? (backwards ? count - 1 : 0) : (at + (backwards ? count - 1 : 1)) % count;
    focusRow(next, backwards);
}

void ChatSurfaceKeyboard::focusRow(int index, bool backwards)
{
    const QList<OptionRowButton*> rows = m_view.optionRows()->rows();
    if (index < 0 || index >= rows.size())
        return;
    OptionRowButton* row = rows.at(index);
    // A focus the window gave on activation shows no ring: the user's Tab
    // is told as such.
    if (row->hasFocus())
        row->clearFocus();
    row->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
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
