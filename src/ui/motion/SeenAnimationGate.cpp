/*
 * Ties an animation's running state to its widget's visibility: each change the watch reports
 * leads to apply(), which compares the two.
 */
#include "ui/motion/SeenAnimationGate.h"

#include "ui/kit/OnScreenWatch.h"

#include <QAbstractAnimation>
#include <QWidget>

namespace velm {

// As the animation's child the gate is deleted with it; the widget may go earlier, hence the
// guarded pointer.
SeenAnimationGate::SeenAnimationGate(QAbstractAnimation& animation, QWidget& widget)
    : QObject(&animation), m_animation(animation), m_widget(&widget), m_watch(new OnScreenWatch(widget, this))
{
    connect(m_watch, &OnScreenWatch::mayHaveChanged, this, &SeenAnimationGate::apply);
    apply();
}

bool SeenAnimationGate::isSeen(const QWidget& widget)
{
    return OnScreenWatch::isOnScreen(widget);
}

void SeenAnimationGate::apply()
{
    if (!m_widget)
        return;
    // A pause or stop made elsewhere is undone the next time this runs with the widget seen.
    const bool seen = isSeen(*m_widget);
    if (seen && m_animation.state() == QAbstractAnimation::Paused)
        m_animation.resume();
    else if (seen && m_animation.state() == QAbstractAnimation::Stopped)
        m_animation.start();
    else if (!seen && m_animation.state() == QAbstractAnimation::Running)
        m_animation.pause();
}

} // namespace velm
