/*
 * Computes a pill's look purely from time stamps: the setters note when a pulse, scrub, entrance
 * or exit began, and lookAt derives the values for the moment it is given. A negative stamp means
 * that motion is not running, so every call needs times from one non-negative clock. isAnimating
 * tells whether later moments can still look different.
 */
#include "ui/meeting/notes/MeetingPillMotion.h"

#include "ui/kit/TimingCurves.h"

#include <springs/SpringCurve.h>

#include <algorithm>

namespace velm {

namespace {

constexpr double kPulseDown = 0.1;
constexpr double kPulseBack = 0.55;
constexpr double kPulseLow = 0.94;

const springs::SpringCurve& entranceSpring()
{
    static const springs::SpringCurve curve(0.42, 0.82);
    return curve;
}

const springs::SpringCurve& scrubSpring()
{
    static const springs::SpringCurve curve(0.3, 0.85);
    return curve;
}

} // namespace

double MeetingPillMotion::pulseScale(double elapsed)
{
    if (elapsed <= 0 || elapsed >= kPulseDown + kPulseBack)
        return 1;
    if (elapsed < kPulseDown) {
        static const QEasingCurve ease = TimingCurves::cubic(0.42, 0, 0.58, 1);
        // Half way down, at 0.05 s, the symmetric ease gives 0.5, so the scale is 1 - 0.06 * 0.5 =
        // 0.97.
        return 1 - (1 - kPulseLow) * ease.valueForProgress(elapsed / kPulseDown);
    }
    // A spring of 0.5 s with a bounce of 0.3, cut off at the keyframe's end.
    static const springs::SpringCurve back(0.5, 0.7);
    return kPulseLow + (1 - kPulseLow) * back.value(elapsed - kPulseDown);
}

void MeetingPillMotion::setShown(bool shown, double now, bool reduceMotion)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // With both stamps cleared, lookAt shows the resting look or zero opacity at once, and
    // isPresent turns false without an exit.
    if (reduceMotion) {
        m_shownAt = -1;
        m_hiddenAt = -1;
        return;
    }
    // One stamp at most is set, so showing again during an exit starts the entrance from its
    // beginning.
    if (shown) {
        m_shownAt = now + kEntranceDelay;
        m_hiddenAt = -1;
    } else {
        m_hiddenAt = now;
        m_shownAt = -1;
    }
}

void MeetingPillMotion::pulse(double now)
{
    m_pulseAt = now;
}

void MeetingPillMotion::setScrubbing(bool scrubbing, double now, bool reduceMotion)
{
    if (scrubbing == m_scrubbing)
        return;
    m_scrubbing = scrubbing;
    const double target = scrubbing && !reduceMotion ? kScrubScale : 1.0;
    // Read before the target and stamp change: a scrub reversed midway continues from the scale
    // reached instead of jumping.
    m_scrubFrom = reduceMotion ? target : scrubScale(now);
    m_scrubTo = target;
    m_scrubAt = now;
}

double MeetingPillMotion::scrubScale(double now) const
{
    if (m_scrubAt < 0)
        return m_scrubTo;
    return m_scrubFrom + (m_scrubTo - m_scrubFrom) * scrubSpring().value(std::max(0.0, now - m_scrubAt));
}

MeetingPillMotion::Look MeetingPillMotion::lookAt(double now) const
{
    Look look;
    look.scale = (m_pulseAt < 0 ? 1.0 : pulseScale(now - m_pulseAt)) * scrubScale(now);
    if (m_shown && m_shownAt >= 0) {
        const double p = now < m_shownAt ? 0.0 : entranceSpring().value(now - m_shownAt);
        look.blur = 6 * (1 - p);
        look.offsetY = 16 * (1 - p);
        look.entranceScale = 0.9 + 0.1 * p;
        // The spring can pass 1; opacity is clamped, while offset and scale keep the overshoot.
        look.opacity = std::clamp(p, 0.0, 1.0);
    } else if (!m_shown && m_hiddenAt >= 0) {
        static const QEasingCurve quick = TimingCurves::cubic(0.4, 0, 0.6, 1);
        const double q = quick.valueForProgress(std::clamp((now - m_hiddenAt) / kExitSeconds, 0.0, 1.0));
        look.blur = 2 * q;
        look.offsetY = 8 * q;
        look.entranceScale = 1 - 0.04 * q;
        look.opacity = 1 - q;
    } else if (!m_shown) {
        look.opacity = 0;
    }
    return look;
}

bool MeetingPillMotion::isAnimating(double now) const
{
    const bool pulsing = m_pulseAt >= 0 && now - m_pulseAt < kPulseDown + kPulseBack;
    const bool lifting = m_scrubAt >= 0 && now - m_scrubAt < scrubSpring().settlingDuration();
    // During the entrance delay the difference is negative, which still counts as animating, so
    // the wait is covered too.
    const bool entering = m_shown && m_shownAt >= 0 && now - m_shownAt < entranceSpring().settlingDuration();
    const bool leaving = !m_shown && m_hiddenAt >= 0 && now - m_hiddenAt < kExitSeconds;
    return pulsing || lifting || entering || leaving;
}

bool MeetingPillMotion::isPresent(double now) const
{
    return m_shown || (m_hiddenAt >= 0 && now - m_hiddenAt < kExitSeconds);
}

} // namespace velm
