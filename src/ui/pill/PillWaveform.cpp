/*
 * Turns microphone levels, or a moving sine while none are read, into bar heights and animates
 * them with two timers. The slow timer runs sample(), which picks values by recording state, maps
 * them to target heights and starts the fast timer. That one runs stepFrame(), which moves one
 * shared progress value from the old heights to the new. Painting notes what it drew in m_painted,
 * and later steps compare against that to skip repaints too small to see.
 */
#include "ui/pill/PillWaveform.h"

#include "ui/pill/RecorderPillState.h"
#include "util/AudioFileHelpers.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velm {

namespace PillWaveformBars {

std::vector<int> idleSine(int barCount, double& phase, bool initializing)
{
    if (barCount <= 0)
        return {};
    const double pi = std::numbers::pi;
    // Fewer than 11 bars span half a wave, more span two full waves: 6 bars are pi/6 apart, 12
    // bars pi/3.
    const double step = barCount < 11 ? pi / barCount : 4 * pi / barCount;
    phase += pi / 4;
    if (phase >= 2 * pi)
        phase -= 2 * pi;
    // Values run from -5 to 15, or 0 to 10 while initializing; barHeight() flattens those below 3
    // into dots.
    const double amplitude = initializing ? 5 : 10;
    std::vector<int> values;
    values.reserve(std::size_t(barCount));
    for (int i = 0; i < barCount; ++i)
        values.push_back(int(std::sin(i * step + phase) * amplitude + 5));
    return values;
}

// A short row keeps at least 0.6 of the height at its ends, while a row above 9 bars tapers to 0
// at index 0. With 6 bars, maxHeight 18 and value 15, the curve gives about 9.8, so bar 0 is about
// 6.9 high and bar 2 about 9.7.
qreal barHeight(int index, int value, int count, int maxHeight)
{
    const double pi = std::numbers::pi;
    const double envelope = count > 9 ? std::sin(pi * index / count) : 0.6 + 0.4 * std::sin(pi * (index + 0.5) / count);
    if (value < 3)
        return 2;
    const double curve = std::tanh(double(value) / maxHeight) * 0.8 * maxHeight;
    if (curve >= 2)
        return std::max(0.0, std::min(double(maxHeight), envelope * curve));
    return std::max(0.0, std::min(double(maxHeight), 2 * envelope));
}

std::vector<int> samplesFromLevels(const std::vector<int>& levels, int barCount, int maxHeight)
{
    std::vector<int> values = downsampleLevels(levels, barCount, maxHeight);
    // Doubled in 64 bits so a large level cannot overflow; the clamp brings it back into int
    // range.
    for (int& value : values)
        value = int(std::clamp<qint64>(qint64(value) * 2, -1000000, 1000000));
    return values;
}

bool movedVisibly(const std::vector<qreal>& from, const std::vector<qreal>& to, qreal devicePixelRatio)
{
    // Lists of different length count as moved, so an emptied m_painted forces a repaint.
    if (from.size() != to.size())
        return true;
    for (std::size_t i = 0; i < from.size(); ++i)
        if (std::abs(to[i] - from[i]) * devicePixelRatio >= kVisibleStepPixels)
            return true;
    return false;
}

} // namespace PillWaveformBars

PillWaveform::PillWaveform(RecorderPillState& state, QWidget* parent) : WidgetBase(parent), m_state(state)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tick.setInterval(PillWaveformBars::kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &PillWaveform::sample);
    m_frames.setInterval(PillWaveformBars::kFrameMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &PillWaveform::stepFrame);
    connect(&m_state, &RecorderPillState::recordingStateChanged, this, &PillWaveform::updateSampling);
    configure(6, 18, {40, 30});
}

void PillWaveform::updateSampling()
{
    const RecordingState recording = m_state.recordingState();
    const bool frozen = recording == RecordingState::ready || recording == RecordingState::complete;
    if (isVisible() && !frozen) {
        // Starting a running timer would restart its interval, so state changes in quick
        // succession would keep postponing the next sample.
        if (!m_tick.isActive())
            m_tick.start();
    } else {
        m_tick.stop(); // a move under way ends on its own frames
    }
}

void PillWaveform::configure(int barCount, int maxHeight, QSize size)
{
    barCount = std::max(0, barCount);
    // The constructor passes the members' default values, so on that call only the size test gets
    // the height lists filled. A call that changes just the widget size leaves a move in progress
    // alone.
    if (barCount != m_barCount || maxHeight != m_maxHeight || m_to.size() != std::size_t(barCount)) {
        m_barCount = barCount;
        m_maxHeight = maxHeight;
        m_from.assign(std::size_t(m_barCount), 1);
        m_to = m_from;
        m_painted.clear();
        m_drawn = false;
    }
    setFixedSize(size);
    update();
}

std::vector<qreal> PillWaveform::shownHeights() const
{
    std::vector<qreal> heights(m_to.size());
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = m_from[i] + (m_to[i] - m_from[i]) * m_progress;
    return heights;
}

void PillWaveform::sample()
{
    const RecordingState recording = m_state.recordingState();
    if (recording == RecordingState::recording)
        m_samples = PillWaveformBars::samplesFromLevels(m_state.levels(), m_barCount, m_maxHeight);
    else if (recording == RecordingState::ready || recording == RecordingState::complete)
        return; // the bars freeze
    else
        m_samples = PillWaveformBars::idleSine(m_barCount, m_phase, recording == RecordingState::initializing);
    // Must run before m_to is overwritten: a move cut short continues from the heights reached so
    // far instead of jumping.
    m_from = shownHeights();
    const int count = int(m_samples.size());
    for (int i = 0; i < m_barCount && i < count; ++i)
        m_to[std::size_t(i)] = PillWaveformBars::barHeight(i, m_samples[std::size_t(i)], count, m_maxHeight);
    if (!m_drawn) {
        m_drawn = true;
        update(); // the dim dots light up
    }
    if (!PillWaveformBars::movedVisibly(m_painted, m_to, devicePixelRatioF())) {
        // Levels that stay put (against what is on screen, so small moves
        // cannot add up unseen): no frames at all until they move.
        m_from = m_to;
        m_progress = 1;
        m_frame = PillWaveformBars::kFramesPerTick;
        m_frames.stop();
        return;
    }
    m_progress = 0;
    m_frame = 0;
    m_frames.start();
}

void PillWaveform::stepFrame()
{
    m_frame = std::min(m_frame + 1, PillWaveformBars::kFramesPerTick);
    m_progress = qreal(m_frame) / PillWaveformBars::kFramesPerTick;
    if (m_frame >= PillWaveformBars::kFramesPerTick)
        m_frames.stop();
    updateIfMoved();
}

void PillWaveform::updateIfMoved()
{
    if (PillWaveformBars::movedVisibly(m_painted, shownHeights(), devicePixelRatioF()))
        update();
}

// In the frozen states sample() returns early, and the bars settle on their previous targets.
void PillWaveform::sampleAndSettle()
{
    sample();
    m_frames.stop();
    m_frame = PillWaveformBars::kFramesPerTick;
    m_progress = 1;
    update();
}

void PillWaveform::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSampling();
}

void PillWaveform::hideEvent(QHideEvent* event)
{
    m_tick.stop();
    m_frames.stop();
    QWidget::hideEvent(event);
}

void PillWaveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const std::vector<qreal> heights = shownHeights();
    m_painted = heights;
    // Bars start as dim one-point dots and light up at the first sample.
    painter.setOpacity(m_drawn ? 1.0 : 0.3);
    painter.setBrush(Qt::white);
    // Bars are 2 wide and 4 apart: 6 bars in a width of 40 start at 8 and end at 30.
    const qreal first = width() / 2.0 - 2.0 * m_barCount;
    for (int i = 0; i < m_barCount; ++i) {
        const qreal h = heights[std::size_t(i)];
        const QRectF bar(first + 4 * i, height() / 2.0 - h / 2, 2, h);
        painter.drawRoundedRect(bar, 1, 1);
    }
}

} // namespace velm
