#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velm {

/// Keeps an embedded window a picture: nothing of it takes the keyboard
/// focus or a text selection, ever, and while the shield is up no mouse,
/// wheel, key, focus or hover event reaches any of its widgets (the events
/// end at the shield, they do not pass to the tour behind). Widgets added
/// later are covered as they arrive. Main thread only.
class ProductSurfaceShield : public QObject {
    Q_OBJECT
public:
    explicit ProductSurfaceShield(QWidget& root, QObject* parent = nullptr);

    bool isRaised() const { return m_raised; }
    void setRaised(bool raised);
    /// Events eaten so far (for tests and the debug log).
    int eatenCount() const { return m_eaten; }

    /// Whether the shield eats events of `type` while raised.
    static bool isShielded(int type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cover(QWidget* widget);
    static void makePassive(QWidget* widget);

    QPointer<QWidget> m_root;
    bool m_raised = true;
    int m_eaten = 0;
    bool m_passivating = false;
};

} // namespace velm
