#pragma once

#include <QObject>
#include <QPointer>

class QScrollArea;
class QWidget;

namespace velm {

/// Keeps what has the keyboard in sight inside a scroll area: when the focus
/// moves to a widget inside it (by Tab, or set by the program), and as the
/// caret of a focused text field inside it moves, the area scrolls so that
/// the caret (or, for any other control, the control) shows. Owned by the
/// area. Main thread only.
class FocusFollowingScroll final : public QObject {
    Q_OBJECT
public:
    static FocusFollowingScroll* attach(QScrollArea* area);

private:
    explicit FocusFollowingScroll(QScrollArea* area);
    void follow(QWidget* focus);
    void reveal();

    QScrollArea* m_area;
    QPointer<QWidget> m_followed;
    QMetaObject::Connection m_caret;
};

} // namespace velm
