/*
 * Keeps keyboard focus inside one widget subtree and hands it back afterwards. take() notes where
 * focus came from, unless rememberOpener() already did, then starts watching focus changes and
 * moves focus in. While the trap is held, moveFocus() steps round the stops, which are collected
 * afresh on each call, and release() ends the hold.
 */
#include "ui/kit/KitFocusTrap.h"

#include "ui/kit/KitFocusRing.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace velm {

namespace {

// A widget with a focus proxy is no stop: setFocus() on it would land on the proxy, and
// moveFocus() would then not find the focused widget in its list.
bool takesTab(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !widget->focusProxy();
}

} // namespace

KitFocusTrap::~KitFocusTrap()
{
    // The watch lives as long as the area, which may outlast the trap its lambda points to.
    QObject::disconnect(m_watch);
}

bool KitFocusTrap::contains(const QWidget* widget) const
{
    return m_area && widget && (widget == m_area || m_area->isAncestorOf(widget));
}

QList<QWidget*> KitFocusTrap::stops() const
{
    // In the window's focus chain from the area on: content reparented into
    // the area may sit anywhere in it.
    QList<QWidget*> list;
    if (!m_area)
        return list;
    // The chain is circular, so coming back to the area ends the walk.
    for (QWidget* w = m_area->nextInFocusChain(); w && w != m_area; w = w->nextInFocusChain())
        if (m_area->isAncestorOf(w) && takesTab(w) && !list.contains(w))
            list << w;
    return list;
}

void KitFocusTrap::rememberOpener()
{
    if (!m_area)
        return;
    QWidget* window = m_area->window();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        focus = window->focusWidget();
    if (!focus || focus->window() != window || contains(focus))
        return;
    m_returnFocus = focus;
    const KitFocusRing* ring = KitFocusRing::of(focus);
    // A visible ring means the focus came by Tab; take() and release() choose their focus reason
    // from this.
    m_returnByKeyboard = ring && ring->isShown();
    m_remembered = true;
}

void KitFocusTrap::take()
{
    if (!m_area)
        return;
    if (!m_remembered)
        rememberOpener();
    m_held = true;
    m_pushedOut = false;
    QObject::disconnect(m_watch);
    // A stop that hides or is disabled while it has the focus (the area
    // going away) sends the focus on to whatever follows it in the chain:
    // that is not where the user was.
    m_watch = QObject::connect(qApp, &QApplication::focusChanged, m_area, [this](QWidget* old, QWidget* now) {
        if (m_held && old && contains(old) && (!old->isVisible() || !old->isEnabled()) && !contains(now))
            m_pushedOut = true;
    });
    if (contains(QApplication::focusWidget()))
        return;
    const QList<QWidget*> list = stops();
    if (!list.isEmpty())
        list.constFirst()->setFocus(m_returnByKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    else
        m_area->setFocus(Qt::OtherFocusReason);
}

void KitFocusTrap::release()
{
    if (!m_held) {
        m_remembered = false;
        m_returnFocus.clear();
        return;
    }
    m_held = false;
    m_remembered = false;
    QObject::disconnect(m_watch);
    QWidget* focus = QApplication::focusWidget();
    // Focus that the user moved elsewhere stays there; m_pushedOut marks focus that left only
    // because its widget was hidden or disabled.
    const bool inside = !focus || contains(focus) || std::exchange(m_pushedOut, false);
    if (inside && m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(m_returnByKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    m_returnFocus.clear();
}

bool KitFocusTrap::moveFocus(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    if (!m_held || !contains(focus))
        return false;
    const QList<QWidget*> list = stops();
    // Reporting the key as handled keeps Tab from leaving an area without stops.
    if (list.isEmpty())
        return true;
    const qsizetype at = list.indexOf(focus);
    const qsizetype count = list.size();
    // Adding count - 1 steps back without going negative: with 3 stops, back from 0 gives (0 + 2)
    // % 3 = 2. Focus on the area itself gives at = -1 and enters at the first or last stop.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    list[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace velm
