/*
 * Works out from three flags when the name and the emphasis show, and announces changes. Closing
 * starts a cancellable timer; opening and closing both cancel the one still running.
 */
#include "ui/modelpickers/MicrophoneButtonState.h"

#include <QPointer>

namespace velm {

MicrophoneButtonState::MicrophoneButtonState(DelayScheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler)
{
}

void MicrophoneButtonState::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit changed();
}

void MicrophoneButtonState::panelOpened()
{
    cancelLinger();
    m_lingering = false;
    m_panelOpen = true;
    emit changed();
}

void MicrophoneButtonState::panelClosed()
{
    cancelLinger();
    m_panelOpen = false;
    m_lingering = true;
    QPointer<MicrophoneButtonState> self(this);
    m_linger = m_scheduler.schedule(kLingerSeconds, [self] {
        // A timer that fires after a new opening cleared the flag, or after this object is gone,
        // does nothing.
        if (!self || !self->m_lingering)
            return;
        self->m_lingering = false;
        self->m_linger.reset();
        emit self->changed();
    });
    emit changed();
}

void MicrophoneButtonState::cancelLinger()
{
    if (m_linger)
        m_linger->cancel();
    m_linger.reset();
}

} // namespace velm
