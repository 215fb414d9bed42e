#pragma once

#include "ui/kit/ColorScheme.h"

#include <QImage>
#include <QRectF>

class QPainter;
class QWidget;

namespace velm {

/// Paints the card's shadows and plays the entrance and exit: at `progress`
/// 0 the card is faded out, 4 % smaller around its top centre, 12 points
/// higher and blurred by 4 points; at 1 it is as it is. While it moves, a
/// picture of the hover region taken at the start is drawn in its place
/// (the live widgets are hidden meanwhile). Reduced motion keeps only the
/// fade. Main thread only.
class MeetingToastEntrance {
public:
    void setProgress(qreal progress);
    qreal progress() const { return m_progress; }
    bool isAtRest() const { return m_progress >= 1; }
    void setReduceMotion(bool on) { m_reduceMotion = on; }
    /// Takes the picture of `region` that moves while the card comes and goes.
    void takeSnapshot(QWidget& region);
    void dropSnapshot() { m_snapshot = QImage(); }
    bool hasSnapshot() const { return !m_snapshot.isNull(); }

    /// `region` and `card` in the painter's coordinates; no shadows where
    /// nothing composes windows.
    void paint(QPainter& painter, const QRectF& region, const QRectF& card, ColorScheme scheme, bool shadows) const;

private:
    qreal m_progress = 0;
    bool m_reduceMotion = false;
    QImage m_snapshot;
};

} // namespace velm
