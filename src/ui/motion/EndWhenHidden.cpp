/*
 * Filters a widget's hide and show events into m_away and cuts the animation short, both at the
 * moment of hiding and when it starts while the widget is away.
 */
#include "ui/motion/EndWhenHidden.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QWidget>

namespace velm {

void EndWhenHidden::attach(QAbstractAnimation* animation, QWidget* widget)
{
    if (animation && widget)
        new EndWhenHidden(animation, widget);
}

EndWhenHidden::EndWhenHidden(QAbstractAnimation* animation, QWidget* widget)
    : QObject(animation), m_animation(animation), m_widget(widget)
{
    widget->installEventFilter(this);
    connect(animation, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Running && m_away)
            end();
    });
}

// A total duration of -1 means there is no end to jump to, and a paused animation is not running;
// both are just stopped.
void EndWhenHidden::end()
{
    // Reaching the end while running stops it and emits finished.
    if (m_animation->state() == QAbstractAnimation::Running && m_animation->totalDuration() >= 0)
        m_animation->setCurrentTime(m_animation->totalDuration());
    else
        m_animation->stop();
}

bool EndWhenHidden::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        if (event->type() == QEvent::Hide) {
            m_away = true;
            if (m_animation->state() != QAbstractAnimation::Stopped)
                end();
        } else if (event->type() == QEvent::Show) {
            m_away = false;
        }
    }
    // The filter only watches; the event still reaches the widget.
    return QObject::eventFilter(watched, event);
}

} // namespace velm
