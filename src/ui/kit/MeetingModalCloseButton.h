#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The close button of the meeting window's modal sheets: an "xmark" in a
/// 28-point circle that fills while hovered or pressed, shrinks to 0.96
/// while pressed, reacts 6 points around its circle (a 40 × 40 target) and
/// runs on Escape. Tooltip and accessible name "Close".
class MeetingModalCloseButton : public ButtonBase {
    Q_OBJECT
public:
    explicit MeetingModalCloseButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(40, 40); }
    bool isHovering() const { return m_hovering; }
    /// 0 = idle look, 1 = hovered look (fades out over 0.16 s, in at once).
    qreal hoverAmount() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
    qreal m_hover = 0;
    qreal m_press = 0;
    QVariantAnimation* m_hoverFade;
    QVariantAnimation* m_pressFade;
};

} // namespace velm
