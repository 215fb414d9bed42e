#pragma once

#include "ui/kit/ColorScheme.h"
#include "ui/models/ModelRowIconState.h"

#include <QAbstractButton>
#include <QImage>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The action icon at the end of a library row: circled arrow, progress ring
/// with a cross, trash, or a passive cloud glyph. A change of state swaps the
/// icons with a short blur-and-scale, painted from snapshots of both (none
/// under reduced motion). Clicks are reported by `clicked()` except on the
/// cloud glyph, which is no button.
class ModelRowIcon : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kSize = 20;
    static constexpr int kSwapMilliseconds = 200;

    explicit ModelRowIcon(QWidget* parent = nullptr);

    ModelRowIconState state() const { return m_state; }
    QString stateKey() const { return velm::stateKey(m_state); }
    double progress() const { return m_progress; }
    /// Sets the state and, for a running download, the ring's progress.
    void setState(ModelRowIconState state, double progress = 0);
    bool isSwapping() const;

    /// Lets the row holding the icon draw it in the row's own paint pass; the
    /// icon then only takes clicks and keeps its cursor, tooltip and name.
    void setPaintedByOwner(bool paintedByOwner) { m_paintedByOwner = paintedByOwner; }
    /// Draws the icon as it shows now, mid-swap included, in a `kSize` square
    /// at the painter's origin. Resting icons come from pictures kept per
    /// look and pixel ratio; the swap's snapshots are made at the ratio of
    /// the painter's target.
    void paintCurrent(QPainter& painter) const;
    /// Draws a state's icon afresh in a `kSize` square at the painter's origin.
    static void paintIcon(QPainter& painter, ModelRowIconState state, double progress, ColorScheme scheme);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    bool hitButton(const QPoint& position) const override;

private:
    ColorScheme scheme() const;
    /// The picture of a state in `slot`, made again when missing or made
    /// for another pixel ratio.
    const QImage& snapshot(QImage& slot, ModelRowIconState state, double progress, qreal scale) const;
    void paintSwapLayer(QPainter& painter, const QImage& image, qreal hiddenAmount) const;

    ModelRowIconState m_state = ModelRowIconState::download;
    double m_progress = 0;
    ModelRowIconState m_outgoingState = ModelRowIconState::download;
    double m_outgoingProgress = 0;
    mutable QImage m_outgoing;
    mutable QImage m_incoming;
    qreal m_swap = 1; ///< 0 at the start of a swap, 1 when the new icon stands alone.
    bool m_paintedByOwner = false;
    QVariantAnimation* m_animation;
};

} // namespace velm
