#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>

class QWidget;

namespace velm {

/// The keyboard of a sheet or a modal that covers the rest of its window:
/// while it is held, the focus sits inside `area` and Tab goes round the
/// area's stops only; released, the focus goes back to where it was when
/// the area took it (by keyboard again if it came by keyboard). The area's
/// owner calls `take`, `release` and, from its focusNextPrevChild,
/// `moveFocus`. Main thread only.
class KitFocusTrap {
public:
    explicit KitFocusTrap(QWidget* area) : m_area(area) {}
    ~KitFocusTrap();
    KitFocusTrap(const KitFocusTrap&) = delete;
    KitFocusTrap& operator=(const KitFocusTrap&) = delete;

    /// Remembers where the focus is, to give it back there: the focus
    /// widget, or the window's last focused one when the focus is in a popup.
    /// For areas whose content takes the focus as it is built; `take` does it
    /// otherwise.
    void rememberOpener();
    /// Moves the focus into the area (its first stop, else the area itself)
    /// unless it is there already.
    void take();
    /// Gives the focus back, if it is still inside the area (or nowhere), or
    /// if it left the area only because what had it inside went away.
    void release();
    bool isHeld() const { return m_held; }
    /// Tab and Shift+Tab while held and the focus is in the area: the next
    /// or previous stop, round. False when the trap has nothing to say.
    bool moveFocus(bool next);
    /// The area's Tab stops in focus-chain order.
    QList<QWidget*> stops() const;
    bool contains(const QWidget* widget) const;

private:
    QPointer<QWidget> m_area;
    QPointer<QWidget> m_returnFocus;
    bool m_returnByKeyboard = false;
    bool m_held = false;
    bool m_remembered = false;
    bool m_pushedOut = false;
    QMetaObject::Connection m_watch;
};

} // namespace velm
