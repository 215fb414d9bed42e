/*
 * Forwards the genie's questions and requests to the recorder, which is held by reference and must
 * outlive this object; no state is kept here.
 */
#include "ui/meeting/window/DynamicRecorderGeniePill.h"

#include "ui/pill/DynamicRecorder.h"

namespace velm {

bool DynamicRecorderGeniePill::isReady() const
{
    return m_recorder.isPillAnchorVisible();
}

QRectF DynamicRecorderGeniePill::anchorRect() const
{
    return m_recorder.pillRect();
}

void DynamicRecorderGeniePill::bringForward()
{
    // The recorder's show skips the onboarding itself.
    m_recorder.show();
}

void DynamicRecorderGeniePill::pulseEntrance()
{
    m_recorder.pulseMeetingPillEntrance();
}

} // namespace velm
