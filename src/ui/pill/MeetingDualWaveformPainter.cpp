/*
 * Turns two level histories into seven mirrored bars and draws them. barHeights() does all the
 * arithmetic and touches no painter, and paint() only places and fills what it returns. Neither
 * keeps state between calls.
 */
#include "ui/pill/MeetingDualWaveformPainter.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velm::MeetingDualWaveformPainter {

BarHeights barHeights(const std::vector<int>& microphone, const std::vector<int>& system, qreal maximumHeight)
{
    const auto heightOf = [maximumHeight](const std::vector<int>& list, int bar, qreal gain) {
        // The newest level sits in the centre bar and older ones move outwards in pairs: bars 2
        // and 4 both read list[1]. A list too short for a bar gives the 2-point minimum.
        const int m = std::abs(bar - 3);
        const qreal f = m < int(list.size()) ? std::min(list[std::size_t(m)] / 50.0 * gain, 1.0) : 0.0;
        return std::max<qreal>(2, (1 - 0.25 * m / 3.0) * f * maximumHeight);
    };
    BarHeights heights{};
    for (int i = 0; i < kBarCount; ++i) {
        const qreal t = i / 6.0;
        // With level 50 and a maximum of 21, bar 3 gets 21 * 0.79 = 16.6 here, while bar 4,
        // nearest 0.68, reaches about 19.
        const qreal mic =
            std::max<qreal>(2, heightOf(microphone, i, 1.0) * (1 - 0.75 * std::min(std::abs(t - 0.68) / 0.65, 1.0)));
        const qreal sys =
            std::max<qreal>(2, heightOf(system, i, 0.75) * (1 - 0.75 * std::min(std::abs(t - 0.32) / 0.65, 1.0)));
        const qreal overlap = std::max<qreal>(2, std::min(0.4 * std::max(mic, sys), std::min(mic, sys)));
        heights[std::size_t(i)] = {mic, sys, overlap};
    }
    return heights;
}

void paint(QPainter& painter, const QRectF& area, const std::vector<int>& microphone, const std::vector<int>& system,
           qreal maximumHeight)
{
    const BarHeights heights = barHeights(microphone, system, maximumHeight);
    const QColor colours[] = {QColor(QStringLiteral("#93E921")), QColor(QStringLiteral("#0FB7FA")),
                              QColor(QStringLiteral("#D0FDF6"))};
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kBarCount; ++i) {
        // Bars are 2 wide every 4 points, so seven span 26.
        const qreal x = area.left() + (kAreaWidth - 26) / 2.0 + 4 * i;
        const qreal mid = area.center().y();
        // Layers share one x and are opaque, so the overlap must come last to stay visible.
        for (std::size_t layer = 0; layer < 3; ++layer) {
            const qreal h = heights[std::size_t(i)][layer];
            painter.setBrush(colours[layer]);
            painter.drawRoundedRect(QRectF(x, mid - h / 2, 2, h), std::min(h / 2, 1.0), std::min(h / 2, 1.0));
        }
    }
    painter.restore();
}

} // namespace velm::MeetingDualWaveformPainter
