#pragma once

#include "ui/kit/TooltipPlacement.h"
#include "ui/motion/SpringMotionPanel.h"

#include <QPainterPath>

class QVariantAnimation;

namespace velm {

class CompositorStatus;
class GlassWindowShape;

/// The floating panel of the hover tooltip: 290 × 240 points, click-through,
/// with the card (content 250 points wide on the panel style, radius 8, and a
/// 10-point shadow that pads it to 290) aligned to the side facing the
/// hovered view. The card's visible edge lies `kInset` inside the panel.
/// Without a compositing manager the panel is opaque and cut to the card.
class TooltipPanel : public SpringMotionPanel {
    Q_OBJECT
public:
    /// `compositing` null: CompositorStatus::shared().
    explicit TooltipPanel(const QString& owner, CompositorStatus* compositing = nullptr);

    QString owner() const { return m_owner; }
    HoverTooltipPlacement placement() const { return m_placement; }

    /// Replaces the card's content (the panel takes ownership).
    void setContent(QWidget* content, HoverTooltipPlacement placement);
    QWidget* content() const { return m_content; }
    /// Plays the entrance (scale 0.97 → 1 and fade in over 0.12 s from the
    /// edge facing the view) unless `animated` is false or motion is reduced.
    void runEntrance(bool animated);
    bool isEntering() const;
    /// The card frame (content plus padding), in panel coordinates.
    QRect cardGeometry() const;
    /// The card's rounded outline, in panel coordinates.
    QPainterPath cardShape() const;
    /// The panel draws opaque, cut to the card (no compositor).
    bool drawsOpaque() const;

    static constexpr int kWidth = 290;
    static constexpr int kHeight = 240;
    static constexpr int kContentWidth = 250;
    static constexpr int kInset = 20;
    static constexpr qreal kCornerRadius = 8;
    static constexpr qreal kShadowRadius = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutCard();

    QString m_owner;
    HoverTooltipPlacement m_placement = HoverTooltipPlacement::above;
    QWidget* m_card;
    GlassWindowShape* m_shape = nullptr;
    QWidget* m_content = nullptr;
    QVariantAnimation* m_entrance = nullptr;
    qreal m_entranceProgress = 1;
};

} // namespace velm
