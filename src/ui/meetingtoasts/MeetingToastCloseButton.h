#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The toast's round close button: drawn 20 points across, clickable in a
/// circle 40 points across (the widget is that large, the circle centred).
/// `reveal` fades it in and out; with reduced motion it does not scale.
/// Main thread only.
class MeetingToastCloseButton : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kDrawnDiameter = 20;
    static constexpr int kHitDiameter = 40;

    explicit MeetingToastCloseButton(const QString& help = {}, QWidget* parent = nullptr);

    /// 0 hidden, 1 shown.
    void setReveal(qreal reveal);
    qreal reveal() const { return m_reveal; }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override { return {kHitDiameter, kHitDiameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateHover(bool hovering);

    qreal m_reveal = 1;
    bool m_hovering = false;
    qreal m_hoverAmount = 0;
    QVariantAnimation* m_hoverAnimation;
};

} // namespace velm
