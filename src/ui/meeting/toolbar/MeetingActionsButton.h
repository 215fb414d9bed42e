#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

class GlassPress;
class MeetingHoverFade;

/// The toolbar's "More" button: an ellipsis on a glass circle of 28 points,
/// emphasised while hovered or while its menu is open, with the glass press
/// while held. Its hit area is the circle's square grown by 6 points on
/// every side, so the widget is 40 points square with the circle centred.
class MeetingActionsButton : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kCircle = 28;
    static constexpr int kHitMargin = 6;

    explicit MeetingActionsButton(QWidget* parent = nullptr);

    void setMenuOpen(bool open);
    bool isMenuOpen() const { return m_menuOpen; }
    /// Held down (the menu's trigger takes the presses, so it tells).
    void setHeld(bool held);
    void setHovered(bool hovered);
    bool isHovered() const;
    /// The circle's rectangle in this widget.
    QRectF circleRect() const;
    QSize sizeHint() const override { return {kCircle + 2 * kHitMargin, kCircle + 2 * kHitMargin}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    GlassPress* m_press;
    MeetingHoverFade* m_hover;
    bool m_menuOpen = false;
};

} // namespace velm
