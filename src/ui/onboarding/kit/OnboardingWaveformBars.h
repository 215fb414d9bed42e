#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <vector>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// A bar waveform of fixed geometry: `barCount` bars 2 points wide on a
/// 4-point pitch, centred in the view, each standing on the middle line.
/// New samples move every bar's height and opacity over 0.15 s, all driven
/// by one animation; a change of geometry rebuilds the bars without
/// animation (1-point dots at 0.3) and then animates them to the samples.
/// Bars without a fixed colour take the label colour and follow the
/// appearance at once.
class OnboardingWaveformBars : public WidgetBase {
    Q_OBJECT
public:
    OnboardingWaveformBars(int barCount, int barMaxHeight, QSizeF viewSize, std::optional<QColor> barColor,
                           QWidget* parent = nullptr);

    /// Applies samples (one per bar; extra ones only count in the envelope).
    void setSamples(const std::vector<int>& samples);
    /// Changes the geometry; rebuilds when it differs, then applies `samples`.
    void configure(int barCount, int barMaxHeight, QSizeF viewSize, const std::vector<int>& samples);

    int barCount() const { return m_barCount; }
    /// Multiplies every bar's opacity (the pill fades its bars with it).
    void setOverallOpacity(qreal opacity);
    /// Where bar `index` stands at `height` in a view of `viewSize`.
    static QRectF barRect(int index, int barCount, QSizeF viewSize, qreal height);
    /// The height a sample gives bar `index` of `sampleCount` samples.
    static qreal barHeight(int value, int index, int sampleCount, int barMaxHeight);
    /// Bar `index` as it is drawn now.
    qreal currentHeight(int index) const;
    qreal currentOpacity(int index) const;
    QColor barColor() const;

    static constexpr int kAnimationMs = 150;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Bar {
        qreal fromHeight = 1, toHeight = 1;
        qreal fromOpacity = 0.3, toOpacity = 0.3;
    };
    void rebuild();

    int m_barCount;
    int m_barMaxHeight;
    QSizeF m_viewSize;
    std::optional<QColor> m_fixedColor;
    std::vector<Bar> m_bars;
    qreal m_progress = 1;
    qreal m_overallOpacity = 1;
    QVariantAnimation* m_animation;
};

} // namespace velm
