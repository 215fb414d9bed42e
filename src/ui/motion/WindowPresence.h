#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace velm {

/// Whether a widget can be seen at all: it is shown, and its window is
/// neither hidden, minimised nor unmapped by the window manager. Follows the
/// widget through show, hide, minimise, restore and a move to another
/// window. Per-frame work pauses on it. Main thread only.
class WindowPresence : public QObject {
    Q_OBJECT
public:
    explicit WindowPresence(QWidget& widget, QObject* parent = nullptr);

    bool isPresent() const { return m_present; }

signals:
    void presentChanged(bool present);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void evaluate(bool hiding = false);

    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    bool m_present = false;
};

} // namespace velm
