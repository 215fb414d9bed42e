#pragma once

#include "ui/recording/WaveformBars.h"

#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

class QTimer;
class QVariantAnimation;

namespace velm {

class RecordingViewModel;

/// The bar waveform: live levels while recording, a travelling sine while the
/// engine initialises, processes or prints, the last shape otherwise. Ticks
/// at 10 Hz while shown; every change of shape animates over one tick. All
/// bars are painted by this one widget, white on dark and black on light.
class WaveformView : public WidgetBase {
    Q_OBJECT
public:
    explicit WaveformView(RecordingViewModel& model, double width = WaveformBars::kHostWidth,
                          QWidget* parent = nullptr);

    /// The shapes the bars are heading for.
    const std::vector<WaveformBar>& bars() const { return m_target; }
    /// One tick: reads the samples for the engine's state and reshapes the bars.
    void refresh();
    /// Ends a running change of shape at once.
    void settle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Flat bars: at creation (faint) and after a minimise or restore.
    void rebuildBars(bool afterResize);
    void startShapeChange();

    RecordingViewModel& m_model;
    double m_width;
    std::vector<int> m_samples;
    double m_sinePhase = 0;
    std::vector<WaveformBar> m_from;
    std::vector<WaveformBar> m_target;
    double m_progress = 1; ///< of the running change, 0 to 1
    QTimer* m_tick;
    QVariantAnimation* m_shapeChange;
};

} // namespace velm
