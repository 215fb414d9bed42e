#pragma once

#include "database/RecordingTable.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A row of thin white bars whose heights follow waves seeded by the
/// figures: the same figures always give the same picture.
class WaveformFingerprint : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kPrimaryBarCount = 56;
    static constexpr qreal kBarWidth = 1;

    explicit WaveformFingerprint(RecordingStats stats, QWidget* parent = nullptr);

    void setStats(const RecordingStats& stats);
    const RecordingStats& stats() const { return m_stats; }

    static void paint(QPainter& painter, const QRectF& rect, const RecordingStats& stats,
                      int primaryBarCount = kPrimaryBarCount, qreal barWidth = kBarWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecordingStats m_stats;
};

} // namespace velm
