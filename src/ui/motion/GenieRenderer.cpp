/*
 * Works out a run's progress from its start time and the motion clock, so a late frame jumps ahead
 * instead of stretching the run.
 */
#include "ui/motion/GenieRenderer.h"

#include "ui/motion/MotionClock.h"

#include <cstdio>
#include <cstdlib>

namespace velm {

namespace {

bool pacingEnabled()
{
    static const bool enabled = genie::geniePacingEnabled(std::getenv("GENIE_PACING"));
    return enabled;
}

} // namespace

GenieRenderer::GenieRenderer(GenieRenderInputs inputs) : m_inputs(std::move(inputs)), m_pacing(pacingEnabled()) {}

double GenieRenderer::currentProgress() const
{
    return genie::genieProgress(m_startTime, motionClockNow(), m_inputs.duration, m_inputs.reverse);
}

double GenieRenderer::beginFrame()
{
    // Frames drawn before the clock starts, such as those of a waiting overlay, are left out of
    // the pacing samples.
    if (m_startTime)
        m_pacing.frame(motionClockNow());
    const double progress = currentProgress();
    if (onFrame)
        onFrame(progress);
    return progress;
}

void GenieRenderer::reportPacing()
{
    const std::string line = m_pacing.takeReport(m_inputs.reverse);
    if (!line.empty()) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
}

} // namespace velm
