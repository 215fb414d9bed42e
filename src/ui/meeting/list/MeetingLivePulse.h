#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The ring that grows out of the live dot: 6 points at scale 1 to scale 3
/// (the 18-point frame), opacity 0.45 to 0, over 1.8 s on an ease-out,
/// repeated for ever. It runs while the ring can be seen and pauses while it
/// is hidden, its window minimised or the ring covered by other windows;
/// outside the animation it is invisible. Takes no clicks.
class MeetingLivePulseRing : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 1800;
    /// The most repaints a second while it pulses.
    static constexpr double kMostFramesPerSecond = 30;

    explicit MeetingLivePulseRing(QWidget* parent = nullptr);

    QVariantAnimation* animation() const { return m_animation; }
    bool isPulsing() const;
    /// 0…1 through one pulse; places the ring for a still picture.
    void setProgressForPreview(qreal progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_animation;
    qreal m_progress = -1;  ///< below 0: no ring drawn
    int m_paintedAtMs = -1; ///< the pulse's time at the last repaint; -1: none yet
};

/// The live dot: a 6-point circle in the live accent colour centred in an
/// 18-point square, with the pulsing ring over it unless reduced motion is
/// asked for. Hidden from accessibility.
class MeetingLivePulse : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kSize = 18;
    static constexpr int kDot = 6;

    explicit MeetingLivePulse(bool reduceMotion, QWidget* parent = nullptr);

    /// None with reduced motion.
    MeetingLivePulseRing* ring() const { return m_ring; }
    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeetingLivePulseRing* m_ring = nullptr;
};

} // namespace velm
