#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace velm {

/// A finished meeting's waveform as thin rounded bars, one every `pitch`
/// points whatever the number of stored bars: played bars up to the
/// playhead in the strong colour, the rest faint; while scrubbing, a lens
/// grows the bars around the playhead. A press or drag anywhere seeks.
/// Main thread only.
class ScrubberWaveform : public QWidget {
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
};

} // namespace velm
