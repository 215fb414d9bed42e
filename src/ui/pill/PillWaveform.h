#pragma once

#include "audio/RecordingState.h"

#include <QTimer>
#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

class RecorderPillState;

/// The pill's rules for its level bars. Pure functions.
namespace PillWaveformBars {

inline constexpr int kTickMs = 150;
/// The bars move in five steps per tick (30 frames a second): a 2-point bar
/// that moves a few points in 0.15 s looks the same at twice the rate.
inline constexpr int kFrameMs = 30;
inline constexpr int kFramesPerTick = kTickMs / kFrameMs;
/// A frame whose bars moved less than this on the device's pixel grid is
/// not painted.
inline constexpr qreal kVisibleStepPixels = 0.25;
/// Whether any bar moved by at least `kVisibleStepPixels` device pixels.
bool movedVisibly(const std::vector<qreal>& from, const std::vector<qreal>& to, qreal devicePixelRatio);
/// The next idle sine (advances `phase` by an eighth of a turn); lower while
/// the engine initialises. No bars: an empty list.
std::vector<int> idleSine(int barCount, double& phase, bool initializing);
/// Bar `index`'s height for `value`, one of `count` samples.
qreal barHeight(int index, int value, int count, int maxHeight);
/// The live levels as `barCount` samples: reduced, then doubled.
std::vector<int> samplesFromLevels(const std::vector<int>& levels, int barCount, int maxHeight);

} // namespace PillWaveformBars

/// The white level bars of a dictation: samples every 0.15 s (the live levels
/// while recording, the idle sine while the engine works, frozen when idle)
/// and moves each bar to its new height over one tick. Only frames whose
/// bars moved on the pixel grid are painted, and only the bars' own
/// rectangle; levels that stay the same paint nothing. It samples only while
/// shown and the bars are not frozen: an idle pill runs no timer at all.
/// Main thread only.
class PillWaveform : public WidgetBase {
    Q_OBJECT
public:
    explicit PillWaveform(RecorderPillState& state, QWidget* parent = nullptr);

    void configure(int barCount, int maxHeight, QSize size);
    int barCount() const { return m_barCount; }
    /// Takes one sample now and settles the bars on it (the gallery and tests).
    void sampleAndSettle();
    /// The bar heights now on screen.
    std::vector<qreal> shownHeights() const;
    /// Taking samples now (shown, and recording or waiting for the engine).
    bool isSampling() const { return m_tick.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sample();
    void updateSampling();
    void stepFrame();
    void updateIfMoved();

    RecorderPillState& m_state;
    int m_barCount = 6;
    int m_maxHeight = 18;
    double m_phase = 0;
    std::vector<int> m_samples;
    std::vector<qreal> m_from;
    std::vector<qreal> m_to;
    qreal m_progress = 1;
    int m_frame = PillWaveformBars::kFramesPerTick;
    bool m_drawn = false;
    /// The heights of the last frame asked to be painted.
    std::vector<qreal> m_painted;
    QTimer m_tick;
    QTimer m_frames;
};

} // namespace velm
