#pragma once

#include "database/RecordingTable.h"

#include <QImage>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The shared picture: the fingerprint waveform over the speed, the minutes
/// saved and the most used mode, in white for a black background.
class StatsShareCardContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCardWidth = 259;
    static constexpr int kImageWidth = 1080;
    static constexpr qreal kImageExtraBlack = 30;

    explicit StatsShareCardContent(RecordingStats stats, QWidget* parent = nullptr);

    const RecordingStats& stats() const { return m_stats; }
    /// The card's natural height at `width`.
    static qreal naturalHeight(const RecordingStats& stats, qreal width);
    static void paint(QPainter& painter, const QRectF& rect, const RecordingStats& stats);
    /// The card drawn 1080 pixels wide, opaque black behind it and 30 points
    /// of black below it.
    static QImage renderImage(const RecordingStats& stats, qreal cardWidth = kCardWidth);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecordingStats m_stats;
};

} // namespace velm
