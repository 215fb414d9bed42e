#pragma once

#include <QObject>
#include <QPointer>

class QAbstractAnimation;
class QWidget;

namespace velm {

/// Ends a one-off animation (an entrance, a fade) at once when `widget` is
/// hidden or its window minimised, rather than ticking where nobody sees
/// it: a running animation jumps to its end (its `finished` is emitted), and
/// one that starts while the widget is away does the same. Only a hide the
/// widget was actually told of counts, so a widget never shown (one a test
/// grabs off screen) animates as usual. Owned by the animation. Main thread
/// only.
class EndWhenHidden : public QObject {
    Q_OBJECT
public:
    static void attach(QAbstractAnimation* animation, QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EndWhenHidden(QAbstractAnimation* animation, QWidget* widget);
    void end();

    QAbstractAnimation* m_animation;
    QPointer<QWidget> m_widget;
    bool m_away = false;
};

} // namespace velm
