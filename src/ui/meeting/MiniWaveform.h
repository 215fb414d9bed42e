#pragma once

#include "ui/meeting/MeetingsPillSampleLevels.h"
#include "ui/pill/MeetingDualWaveformPainter.h"

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QTimer;

namespace velm {

class MeetingPillWaveform;
class MeetingViewModel;

/// The meeting toolbar's small live level indicator: the recorder pill's
/// two-channel bars in 30 x 18 points, from the same level histories; flat
/// while the recording is paused, a flat microphone channel and dimmed
/// while the microphone is muted. Decorative: not in the accessibility
/// tree. A model that only presents a meeting (the tour) shows scripted
/// levels for the speaker of its last transcript block instead, still while
/// reduced motion is on. Main thread only.
class MiniWaveform : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kMutedOpacity = 0.45;
    static constexpr qreal kBarMaximum = 16;

    MiniWaveform(MeetingViewModel& model, const MeetingPillWaveform& levels, QWidget* parent = nullptr);

    /// The level histories stepped; the bars follow, repainted only when
    /// they look different.
    void refresh();
    qreal paintedOpacity() const;
    /// The scripted levels hold still; the live bars are not affected.
    void setReducedMotion(bool reduced);

    QSize sizeHint() const override { return {30, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::pair<std::vector<int>, std::vector<int>> shownLevels();

    QPointer<MeetingViewModel> m_model;
    const MeetingPillWaveform& m_levels;
    MeetingsPillSampleLevels m_sampleLevels;
    QTimer* m_sampleTimer = nullptr;
    bool m_reducedMotion = false;
    // The bars last drawn or asked for.
    MeetingDualWaveformPainter::BarHeights m_shownBars{};
};

} // namespace velm
