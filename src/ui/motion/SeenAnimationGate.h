#pragma once

#include <QObject>
#include <QPointer>

class QAbstractAnimation;
class QWidget;

namespace velm {

class OnScreenWatch;

/// Runs an animation that never ends by itself (a spinner's turn, a live
/// dot's pulse) only while its widget can be seen: paused while the widget
/// or its window is hidden, minimised, not exposed or its area wholly
/// covered by other windows, resumed where it stopped when it can be seen
/// again. A hidden spinner then costs no timer ticks at all. Owned by the
/// animation. Main thread only.
class SeenAnimationGate : public QObject {
    Q_OBJECT
public:
    /// Starts or pauses `animation` at once for what `widget` shows now.
    SeenAnimationGate(QAbstractAnimation& animation, QWidget& widget);

    /// Whether the widget can be seen now.
    static bool isSeen(const QWidget& widget);

private:
    void apply();

    QAbstractAnimation& m_animation;
    QPointer<QWidget> m_widget;
    OnScreenWatch* m_watch;
};

} // namespace velm
