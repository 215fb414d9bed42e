/*
 * Draws a small recording pill, a waveform and a running clock in a dark capsule, and animates it
 * from two time sources. The delay scheduler drives the repeating ticks that refresh levels and
 * clock text, while the frame clock drives the springs for the reveal and the width. restart is
 * the common entry: showing the pill or a change in whether it moves leads there, and it sets up
 * either the ticks or the still picture. The frame clock is held only while a spring is under way.
 */
#include "ui/tour/scenes/DemoRecordingPill.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/pill/MeetingDualWaveformPainter.h"
#include "ui/pill/PillViewModel.h"
#include "ui/tour/scenes/TourFrameClock.h"
#include "util/Formatting.h"

#include <springs/SpringCurve.h>

#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// Measured from the capsule's left edge, the waveform starts at 6 + 4.8 = 10.8 and the clock text
// at 10.8 + 30 + 8 = 48.8.
constexpr qreal kWaveformWidth = 30;
constexpr qreal kWaveformHeight = 24;
constexpr qreal kBarMaximum = 21;
constexpr qreal kRowSpacing = 8;
constexpr qreal kLeadingInset = 4.8;
constexpr qreal kRowMargin = 6;

} // namespace

DemoRecordingPill::DemoRecordingPill(TourFrameClock& frames, DelayScheduler& delays, WallClock now, QWidget* parent)
    : WidgetBase(parent), m_frames(frames), m_delays(delays), m_now(std::move(now))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    KitAccessibility::setDecorative(this);
    setFixedSize(int(std::ceil(m_width)), int(kHeight));
    m_reducedMotion = ReducedMotion::shared().isOn();
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this](bool on) {
        // Read before the flag changes, so that only a real flip restarts the pill; when it does
        // not animate anyway, the setting makes no difference.
        const bool was = isMoving();
        m_reducedMotion = on;
        if (was != isMoving())
            restart();
    });
    connect(&frames, &TourFrameClock::frame, this, &DemoRecordingPill::frame);
    // The first levels and clock text come when the pill is shown: a step of
    // the script taken now would be lost before anyone sees it.
}

DemoRecordingPill::~DemoRecordingPill()
{
    // The scheduled ticks capture this and must not outlive it.
    stopTicks();
}

bool DemoRecordingPill::isMoving() const
{
    return m_animates && !m_reducedMotion;
}

void DemoRecordingPill::setStartedAt(const std::optional<QDateTime>& startedAt)
{
    if (startedAt == m_startedAt)
        return;
    m_startedAt = startedAt;
    // Refreshed at once, since the next clock tick may be up to a second away.
    refreshClock();
}

void DemoRecordingPill::setSpeakerIndex(int speakerIndex)
{
    // Only stored; the next refreshLevels picks it up, as it does the speaking flag.
    m_speakerIndex = speakerIndex;
}

void DemoRecordingPill::setSpeaking(bool speaking)
{
    m_speaking = speaking;
}

void DemoRecordingPill::setAnimates(bool animates)
{
    if (animates == m_animates)
        return;
    const bool was = isMoving();
    m_animates = animates;
    if (was != isMoving())
        restart();
}

QSize DemoRecordingPill::sizeHint() const
{
    return {int(std::ceil(m_width)), int(kHeight)};
}

void DemoRecordingPill::stopTicks()
{
    for (auto* tick : {&m_levelTick, &m_clockTick}) {
        if (*tick) {
            (*tick)->cancel();
            tick->reset();
        }
    }
}

void DemoRecordingPill::restart()
{
    // Ends the earlier tick chains first; otherwise each restart would add another pair that
    // reschedules itself.
    stopTicks();
    // A hidden pill needs nothing here, because showEvent restarts it.
    if (!isVisible())
        return;
    refreshClock();
    refreshLevels();
    if (isMoving()) {
        // A finished reveal is not played again when the pill is shown a second time.
        if (m_waveformReveal < 1 || m_timerReveal < 1)
            m_revealStart = m_frames.now();
        m_levelTick = m_delays.schedule(kLevelInterval, [this] { tickLevels(); });
        m_clockTick = m_delays.schedule(1.0, [this] { tickClock(); });
    } else {
        // Both shown at once; the width follows the still clock at once too.
        m_revealStart.reset();
        m_waveformReveal = m_timerReveal = 1;
        m_widthStart.reset();
        m_width = targetWidth();
        setFixedWidth(int(std::ceil(m_width)));
    }
    // Comes after both branches, as it decides by the spring starts they set or clear.
    updateFrameHold();
    update();
}

void DemoRecordingPill::tickLevels()
{
    // Each tick books the next one, so the chain runs until stopTicks cancels the pending handle.
    m_levelTick = m_delays.schedule(kLevelInterval, [this] { tickLevels(); });
    refreshLevels();
}

void DemoRecordingPill::tickClock()
{
    m_clockTick = m_delays.schedule(1.0, [this] { tickClock(); });
    refreshClock();
}

void DemoRecordingPill::refreshLevels()
{
    std::tie(m_microphone, m_system) = m_sampleLevels.levels(m_speakerIndex, isMoving(), m_speaking, m_frames.now());
    update();
}

void DemoRecordingPill::refreshClock()
{
    double seconds = kStillSeconds;
    // Counted anew from the start time on each tick, so late ticks do not add up to an error.
    // Without a start time or a wall clock it reads 0, and a start in the future is raised to 0
    // below.
    if (isMoving())
        seconds = m_startedAt && m_now ? double(m_startedAt->msecsTo(m_now())) / 1000.0 : 0.0;
    m_clockText = formatMeetingDuration(std::max(0.0, seconds));
    setExtraWidth(PillViewModel::meetingTimerExtraWidthFor(m_clockText));
    update();
}

void DemoRecordingPill::setExtraWidth(qreal extra)
{
    if (extra == m_timerExtraWidth)
        return;
    m_timerExtraWidth = extra;
    if (isMoving() && isVisible()) {
        // Starts from the width now drawn, even in the middle of an earlier spring, so the capsule
        // does not jump.
        m_widthFrom = m_width;
        m_widthStart = m_frames.now();
    } else {
        m_widthStart.reset();
        m_width = targetWidth();
        setFixedWidth(int(std::ceil(m_width)));
    }
    updateFrameHold();
}

void DemoRecordingPill::frame(double now)
{
    if (!m_revealStart && !m_widthStart)
        return; // another scene's frame
    // The floor keeps the springs' response above zero when the duration scale is 0.
    const double scale = std::max(0.01, OnboardingStepEntrance::durationScale(this));
    if (m_revealStart) {
        const springs::SpringCurve spring(kRevealResponse * scale, 1);
        const double t = now - *m_revealStart;
        // Past the settling time this returns exactly 1, which a spring value may only approach;
        // the test that ends the reveal relies on it.
        const auto reveal = [&](double delay) {
            const double local = t - delay * scale;
            return local <= 0                           ? 0.0
                   : local >= spring.settlingDuration() ? 1.0
                                                        : std::clamp(spring.value(local), 0.0, 1.0);
        };
        // The larger value wins, so a reveal begun again never shrinks: with 0.6 already reached,
        // the new spring shows only once it passes 0.6.
        m_waveformReveal = std::max(m_waveformReveal, reveal(kWaveformDelay));
        m_timerReveal = std::max(m_timerReveal, reveal(kTimerDelay));
        if (m_waveformReveal >= 1 && m_timerReveal >= 1)
            m_revealStart.reset();
    }
    if (m_widthStart) {
        const springs::SpringCurve spring(kWidthResponse * scale, 1);
        const double t = now - *m_widthStart;
        if (t >= spring.settlingDuration()) {
            m_width = targetWidth();
            m_widthStart.reset();
        } else {
            // From 80 to 90, a spring value of 0.4 gives 84. The target is asked for on each
            // frame.
            m_width = m_widthFrom + (targetWidth() - m_widthFrom) * spring.value(std::max(0.0, t));
        }
        setFixedWidth(int(std::ceil(m_width)));
    }
    // Lets go of the frame clock in the same frame in which the last spring ends; the update below
    // still paints the final state.
    updateFrameHold();
    update();
}

void DemoRecordingPill::updateFrameHold()
{
    if ((m_revealStart || m_widthStart) && isVisible())
        m_frames.acquire(this);
    else
        m_frames.release(this);
}

void DemoRecordingPill::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised. Both handlers
    // ignore them, so the ticks go on and the show that follows has nothing to restart.
    if (!event->spontaneous())
        restart();
}

void DemoRecordingPill::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    stopTicks();
    m_frames.release(this);
}

void DemoRecordingPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget has whole-pixel widths and the capsule does not: at 83.2 the widget is 84 wide
    // and the capsule sits 0.4 in from each side.
    const QRectF capsule((width() - m_width) / 2, 0, m_width, kHeight);
    QPainterPath shape;
    shape.addRoundedRect(capsule, kHeight / 2, kHeight / 2);
    // Always the dark look: the thin dark material's tint, black lifted by
    // 7 % white, then 70 % black multiplied in.
    painter.fillPath(shape, QColor(30, 30, 32, 235));
    painter.fillPath(shape, Qt::black);
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.07f));
    // Confines the multiply mode to one fill. Black at 70 % leaves 30 % of what lies below, so the
    // 7 % white ends near 2 %.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.7f));
    painter.restore();

    const qreal rowLeft = capsule.left() + kRowMargin + kLeadingInset;
    const qreal middle = capsule.center().y();
    const QRectF wave(rowLeft, middle - kWaveformHeight / 2, kWaveformWidth, kWaveformHeight);
    // Scales about the centre, which stays in place. It changes the painter's opacity and
    // transform for good, so each caller wraps it in save and restore.
    const auto scaledAbout = [&painter](const QPointF& centre, qreal reveal) {
        painter.setOpacity(reveal);
        painter.translate(centre);
        painter.scale(revealScale(reveal), revealScale(reveal));
        painter.translate(-centre);
    };
    if (m_waveformReveal > 0) {
        painter.save();
        scaledAbout(wave.center(), m_waveformReveal);
        MeetingDualWaveformPainter::paint(painter, wave, m_microphone, m_system, kBarMaximum);
        painter.restore();
    }
    if (m_timerReveal > 0) {
        QFont clock = font();
        clock.setPixelSize(13);
        clock.setWeight(QFont::Medium);
        // Measured with the font that draws the text, so the rectangle fits it and its centre is
        // the right point to scale about.
        const QFontMetricsF metrics(clock);
        const QRectF text(wave.right() + kRowSpacing, middle - metrics.height() / 2,
                          metrics.horizontalAdvance(m_clockText), metrics.height());
        painter.save();
        scaledAbout(text.center(), m_timerReveal);
        painter.setFont(clock);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_clockText);
        painter.restore();
    }
}

} // namespace velm
