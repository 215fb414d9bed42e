#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

class GlassPress;
class MeetingHoverFade;

/// The toolbar's "Share" button: the word on a glass capsule 28 points
/// high, brighter and emphasised while hovered or held, with the glass
/// press. Disabled (and drawn at 0.4) while there is nothing to share.
class MeetingShareButton : public ButtonBase {
    Q_OBJECT
public:
    explicit MeetingShareButton(QWidget* parent = nullptr);

    bool isHovered() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    GlassPress* m_press;
    MeetingHoverFade* m_hover;
};

} // namespace velm
