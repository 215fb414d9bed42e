#pragma once

#include "ui/kit/ColorScheme.h"

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QAccessibleInterface;
class QVariantAnimation;

namespace velm {

/// The look every card of the meetings list shares: the kit's card
/// background at corner radius 18 with its hover highlight, and in the light
/// appearance a faint shadow (black 0.05) that grows from radius 2, 1 point
/// down, to radius 6, 2 points down, while hovered; the hover change runs
/// 0.1 s on the reveal curve. Shadow and background are drawn once per
/// appearance and hover step (tenths) into a picture and stamped afterwards
/// (the background's thin rim is the costliest part of a paint): on the
/// device's pixel grid one picture of a small card serves every size, its
/// straight edges stretched; elsewhere each size has a picture of its own.
/// The card is `cardRect()`, inset from the widget by `kShadowMargin` so the
/// shadow has room. A click runs the action; without one the card takes no
/// clicks and keeps the arrow cursor. Main thread only.
class MeetingListCard : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 18;
    static constexpr int kShadowMargin = 6;
    static constexpr int kHoverMs = 100;
    /// Each way a card on the pixel grid is at least this long, it is
    /// stamped from the picture of a card this long, stretched along its
    /// straight edges.
    static constexpr int kSmallPictureSide = 58;

    explicit MeetingListCard(QWidget* parent = nullptr);

    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(m_action); }
    /// Runs the action, as a click does.
    void activate();
    bool isHovered() const { return m_hovered; }
    /// 0 at rest, 1 hovered; follows the hover animation.
    qreal hoverAmount() const { return m_hoverAmount; }
    /// Jumps the hover state without animation (previews).
    void setHoveredForPreview(bool hovered);
    QRect cardRect() const;

    /// Pictures of the card made so far, over all cards (tests).
    static int shadowPicturesMade();
    /// The look of a card at `card` (hover step 0…10) as `paintCard` draws
    /// it: stamped from its pictures.
    static void paintLook(QPainter& painter, const QRect& card, ColorScheme scheme, int hoverStep);
    /// The same look painted afresh, as its pictures hold it.
    static void paintLookDirectly(QPainter& painter, const QRectF& card, ColorScheme scheme, int hoverStep);

signals:
    void activated();

protected:
    /// Paints the shadow and the background; subclasses paint on top.
    void paintCard(QPainter& painter) const;
    ColorScheme scheme() const { return colorSchemeOf(palette()); }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovered(bool hovered);

    std::function<void()> m_action;
    bool m_hovered = false;
    qreal m_hoverAmount = 0;
    QVariantAnimation* m_hoverAnimation;
};

} // namespace velm

namespace velm {

/// A card of the meetings list as assistive technologies see it: one
/// element named by the card's accessible name, its children left out; a
/// button while it has an action (press runs it), else a list item.
QAccessibleInterface* makeMeetingListCardAccessible(QObject* object);

} // namespace velm
