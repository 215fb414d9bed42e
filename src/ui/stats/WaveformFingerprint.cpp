/*
 * Paints statistics as a row of rounded bars: the figures give a seed, the seed gives wave
 * parameters, and those give the bar rectangles. The static paint() does all the drawing, so the
 * picture can also go to another painter without a widget.
 */
#include "ui/stats/WaveformFingerprint.h"

#include "ui/stats/StatsFigures.h"

#include <QPainter>
#include <QPainterPath>

namespace velm {

WaveformFingerprint::WaveformFingerprint(RecordingStats stats, QWidget* parent)
    : WidgetBase(parent), m_stats(std::move(stats))
{
    setObjectName(QStringLiteral("WaveformFingerprint"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void WaveformFingerprint::setStats(const RecordingStats& stats)
{
    m_stats = stats;
    update();
}

void WaveformFingerprint::paint(QPainter& painter, const QRectF& rect, const RecordingStats& stats, int primaryBarCount,
                                qreal barWidth)
{
    const stats::WaveParameters wave = stats::WaveParameters::fromSeed(stats::fingerprintSeed(stats));
    const QVector<QRectF> bars = stats::fingerprintBars(wave, rect.size(), primaryBarCount, barWidth);
    QPainterPath path;
    // The bars are computed from the size alone, so each is shifted to the corner of the target
    // rectangle.
    for (const QRectF& bar : bars)
        path.addRoundedRect(bar.translated(rect.topLeft()), barWidth / 2, barWidth / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Under the default odd-even rule, overlapping parts of two bars would be left unfilled.
    path.setFillRule(Qt::WindingFill);
    painter.drawPath(path);
    painter.restore();
}

void WaveformFingerprint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_stats);
}

} // namespace velm
