/*
 * Paints the dimming as the window colour laid over the pane, and the flash as white above it.
 * `setLocked` and `pulse` just note when something began; the strengths are worked out from the
 * clock at each paint. The timer merely asks for repaints while either runs.
 */
#include "ui/meeting/notes/MeetingLockOverlay.h"

#include "ui/meeting/notes/MeetingLockLook.h"
#include "ui/motion/MotionClock.h"

#include <QPainter>

#include <algorithm>

namespace velm {

namespace {

/// Ease-out: fast at first, settling at the end.
double easeOut(double t)
{
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

} // namespace

MeetingLockOverlay::MeetingLockOverlay(QWidget* parent, Clock clock)
    : WidgetBase(parent)
    , m_clock(clock ? std::move(clock) : Clock(motionClockNow))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &MeetingLockOverlay::tick);
}

double MeetingLockOverlay::now() const
{
    return m_clock();
}

void MeetingLockOverlay::setLocked(bool locked, bool animated)
{
    const double target = MeetingLockLook::opacity(locked);
    // Asking again for the state already aimed at does not restart a dimming under way.
    if (target == m_toOpacity)
        return;
    // Read before the target changes: a dimming turned round half way goes on from the opacity now
    // shown, without a jump. Unanimated, both ends are equal and the target holds at once.
    m_fromOpacity = animated ? paneOpacity() : target;
    m_toOpacity = target;
    m_dimStart = now();
    if (animated)
        m_timer.start();
    update();
}

void MeetingLockOverlay::pulse()
{
    m_flashStart = now();
    m_timer.start();
    update();
}

double MeetingLockOverlay::paneOpacity() const
{
    if (m_dimStart < 0 || m_fromOpacity == m_toOpacity)
        return m_toOpacity;
    const double t = (now() - m_dimStart) / kDimSeconds;
    return m_fromOpacity + (m_toOpacity - m_fromOpacity) * easeOut(t);
}

double MeetingLockOverlay::flashStrength() const
{
    return m_flashStart < 0 ? 0 : MeetingLockLook::flash(now() - m_flashStart);
}

void MeetingLockOverlay::tick()
{
    const double t = now();
    const bool dimming = m_dimStart >= 0 && t - m_dimStart < kDimSeconds && m_fromOpacity != m_toOpacity;
    const bool flashing = m_flashStart >= 0 && t - m_flashStart < MeetingLockLook::flashDuration();
    if (!dimming && !flashing)
        m_timer.stop();
    // Also repaints on the step that stops the timer, so the last frame shows the end values.
    update();
}

void MeetingLockOverlay::paintEvent(QPaintEvent*)
{
    const double dim = 1 - paneOpacity();
    const double flash = flashStrength();
    if (dim <= 0 && flash <= 0)
        return;
    QPainter painter(this);
    if (dim > 0) {
        QColor under = palette().color(QPalette::Window);
        under.setAlphaF(static_cast<float>(dim));
        painter.fillRect(rect(), under);
    }
    // The added 0.5 rounds to the nearest step: the peak, 0.32 × 255 = 81.6, becomes 82.
    if (flash > 0)
        painter.fillRect(rect(), QColor(255, 255, 255, static_cast<int>(flash * 255 + 0.5)));
}

} // namespace velm
