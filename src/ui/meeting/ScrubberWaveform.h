#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A finished meeting's waveform as thin rounded bars, one every `pitch`
/// points whatever the number of stored bars: played bars up to the
/// playhead in the strong colour, the rest faint; while scrubbing, a lens
/// grows the bars around the playhead. A press or drag anywhere seeks;
/// with the keyboard focus the arrow keys, Home and End seek too.
/// Main thread only.
class ScrubberWaveform : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(double scrubIntensity READ scrubIntensity WRITE setScrubIntensity)
public:
    struct Shape {
        qreal pitch = 2.5;
        qreal barWidth = 1.5;
        qreal lensRadius = 20;
        qreal lensBoost = 0.5;
    };
    struct Bar {
        QRectF rect;
        bool played = false;
    };

    explicit ScrubberWaveform(QWidget* parent = nullptr);

    void setBars(std::vector<double> bars);
    /// The played fraction; not clamped.
    void setProgress(double progress);
    /// 0 (no lens) ... 1 (full lens).
    void setScrubIntensity(double intensity);
    double scrubIntensity() const { return m_scrubIntensity; }
    double progress() const { return m_progress; }

    /// The bars drawn in a canvas of `width` x `height`.
    static std::vector<Bar> layout(qreal width, qreal height, const std::vector<double>& bars, double progress,
                                   double scrubIntensity, const Shape& shape);
    /// The same with the pill's shape.
    static std::vector<Bar> layout(qreal width, qreal height, const std::vector<double>& bars, double progress,
                                   double scrubIntensity);
    /// The pointer's fraction of the width, clamped to 0...1 (0 for NaN).
    static double fractionAt(qreal x, qreal width);

    /// The fraction one arrow key moves (the pill sets five seconds' worth).
    void setKeyStep(double fraction);
    double keyStep() const { return m_keyStep; }
    /// Seeks `steps` key steps from the progress, clamped to 0...1.
    void stepBy(int steps);
    /// Seeks straight to `fraction`, clamped to 0...1 (0 for NaN).
    void seekTo(double fraction);
    /// What assistive technologies read as the position, such as "1:05 of 3:20".
    void setValueText(const QString& text);
    QString valueText() const { return m_valueText; }

    QSize sizeHint() const override { return {200, 26}; }

signals:
    /// Every drag position, as a fraction of the width.
    void seekRequested(double fraction);
    /// The drag ended there.
    void seekEnded(double fraction);
    void scrubStateChanged(bool scrubbing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// All bars in one colour at the current size, for paints without the lens.
    const QImage& restingBars(bool played, const QColor& colour, qreal ratio);

    std::vector<double> m_bars;
    struct RestingCache {
        QImage image;
        QColor colour;
    };
    RestingCache m_restingPlayed;
    RestingCache m_restingUnplayed;
    double m_progress = 0;
    double m_scrubIntensity = 0;
    bool m_dragging = false;
    double m_keyStep = 0.05;
    QString m_valueText;
};

} // namespace velm
