#include "ui/pill/MeetingDualWaveformPainter.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velm::MeetingDualWaveformPainter {

void paint(QPainter& painter, const QRectF& area, const std::vector<int>& microphone, const std::vector<int>& system,
           qreal maximumHeight)
{
    const auto heightOf = [maximumHeight](const std::vector<int>& list, int bar, qreal gain) {
        const int m = std::abs(bar - 3);
        const qreal f = m < int(list.size()) ? std::min(list[std::size_t(m)] / 50.0 * gain, 1.0) : 0.0;
        return std::max<qreal>(2, (1 - 0.25 * m / 3.0) * f * maximumHeight);
    };
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kBarCount; ++i) {
        const qreal t = i / 6.0;
        const qreal mic =
            std::max<qreal>(2, heightOf(microphone, i, 1.0) * (1 - 0.75 * std::min(std::abs(t - 0.68) / 0.65, 1.0)));
        const qreal sys =
            std::max<qreal>(2, heightOf(system, i, 0.75) * (1 - 0.75 * std::min(std::abs(t - 0.32) / 0.65, 1.0)));
        const qreal overlap = std::max<qreal>(2, std::min(0.4 * std::max(mic, sys), std::min(mic, sys)));
        const qreal x = area.left() + (kAreaWidth - 26) / 2.0 + 4 * i;
        const qreal mid = area.center().y();
        const std::pair<qreal, QColor> layers[] = {{mic, QColor(QStringLiteral("#93E921"))},
                                                   {sys, QColor(QStringLiteral("#0FB7FA"))},
                                                   {overlap, QColor(QStringLiteral("#D0FDF6"))}};
        for (const auto& [h, colour] : layers) {
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(x, mid - h / 2, 2, h), std::min(h / 2, 1.0), std::min(h / 2, 1.0));
        }
    }
    painter.restore();
}

} // namespace velm::MeetingDualWaveformPainter
