#pragma once

#include <QObject>
#include <QPointer>

class QAbstractAnimation;
class QWidget;
class QWindow;

namespace velm {

/// Runs an animation that never ends by itself (a spinner's turn) only while
/// its widget can be seen: paused while the widget or its window is hidden,
/// minimised, not exposed or wholly covered by other windows, resumed where
/// it stopped when it can be seen again. A hidden spinner then costs no
/// timer ticks at all. Owned by the animation. Main thread only.
class SeenAnimationGate : public QObject {
    Q_OBJECT
public:
    /// Starts or pauses `animation` at once for what `widget` shows now.
    SeenAnimationGate(QAbstractAnimation& animation, QWidget& widget);

    /// Whether the widget can be seen now.
    static bool isSeen(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void apply();

    QAbstractAnimation& m_animation;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
};

} // namespace velm
