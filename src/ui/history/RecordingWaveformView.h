#pragma once

#include "history/Recording.h"

#include <QList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QTimer;
class QVariantAnimation;

namespace velm {

class WaveformDataProvider;

/// The bar waveform of a recording: 1-point capsules 2 points apart, the
/// bars up to the played position in the accent colour. Presses and drags
/// anywhere on it are scrubs, reported as a fraction of its width. The
/// heights are fetched from the provider when it shows and again once its
/// width has been still for 0.15 s. Main thread only.
class RecordingWaveformView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kBarPitch = 3;
    static constexpr int kMinimumBars = 20;
    static constexpr int kWidthSettleMs = 150;
    static constexpr double kHeightAnimationSeconds = 0.2;

    RecordingWaveformView(Recording recording, WaveformDataProvider& provider, QWidget* parent = nullptr);

    /// Bars that fit `width`: 8 points kept free, 3 points a bar, at least 20.
    static int barCountFor(double width);
    /// Bar `index` of `count` is played at progress `progress` (0 … 1).
    static bool isBarPlayed(int index, int count, double progress);

    /// The played share, 0 … 1, drawn in the accent colour.
    void setProgress(double progress);
    double progress() const { return m_progress; }
    const QList<float>& amplitudes() const { return m_amplitudes; }
    /// Heights asked for and not yet arrived.
    int pendingLoads() const { return m_pendingLoads; }
    /// Skips the height change animation (tests, pictures).
    void setAnimatesHeights(bool animates) { m_animatesHeights = animates; }

signals:
    void scrubMoved(double fraction);
    void scrubEnded(double fraction);
    void amplitudesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadAmplitudes();
    void setAmplitudes(QList<float> amplitudes);
    double fractionAt(double x) const;

    Recording m_recording;
    WaveformDataProvider& m_provider;
    QList<float> m_amplitudes;
    QList<float> m_fromAmplitudes;
    QList<float> m_toAmplitudes;
    double m_progress = 0;
    bool m_scrubbing = false;
    bool m_animatesHeights = true;
    int m_pendingLoads = 0;
    QTimer* m_widthSettle;
    QVariantAnimation* m_heightAnimation;
};

} // namespace velm
