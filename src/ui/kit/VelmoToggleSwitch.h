#pragma once

#include "ui/kit/ColorScheme.h"

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class SpringAnimation;

/// The application's on/off switch: a 34 × 20 capsule track whose round
/// knob slides from the leading end (off) to the trailing end (on) on a
/// spring (response 0.3 s, damping 0.82; a jump with reduced motion), an
/// optional tiny symbol on the knob and an optional label before it. The
/// pointer reacts up to 6 points around the track; a press widens the knob
/// and a drag of 40 points sideways or 20 vertically before the release
/// cancels. The on state is the button's checked state; assistive
/// technologies see an ordinary check button.
class VelmoToggleSwitch : public ButtonBase {
    Q_OBJECT
public:
    explicit VelmoToggleSwitch(QWidget* parent = nullptr);

    /// A symbol (by the views' symbol name, e.g. "bolt.fill") painted on the
    /// knob at 8 points, accent-coloured when on and grey when off.
    void setSymbol(const QString& symbolName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// The drawn track within the widget (the rest is hit margin and label).
    QRectF trackRect() const;
    /// The knob as it is drawn now.
    QRectF knobRect() const;
    bool isHovered() const { return m_hovered; }
    bool isPressedLook() const { return m_pressed; }
    /// 0 = off end, 1 = on end, following the spring.
    qreal onAmount() const { return m_onAmount; }

    static constexpr qreal kWidth = 34;
    static constexpr qreal kHeight = 20;
    static constexpr qreal kHitSlop = 6;
    static constexpr qreal kInset = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateOn(bool on);
    void fade(QVariantAnimation*& animation, qreal& value, qreal target, int ms);
    ColorScheme scheme() const;

    QString m_symbol;
    bool m_hovered = false;
    bool m_pressed = false;
    QPoint m_pressPosition;
    qreal m_onAmount = 0;
    qreal m_hoverAmount = 0;
    qreal m_pressAmount = 0;
    SpringAnimation* m_onAnimation = nullptr;
    QVariantAnimation* m_hoverAnimation = nullptr;
    QVariantAnimation* m_pressAnimation = nullptr;
};

} // namespace velm
