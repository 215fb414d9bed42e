#pragma once

#include "ui/meeting/share/SharePillSegment.h"

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ShareHoverFill;

/// One segment of the link row drawn as a button: its uneven rounded shape
/// filled with the label colour at 0.045 (0.07 under the pointer, fading
/// back over 0.16 s), and the same shape as the area that takes the pointer
/// and clicks. No pressed look. Subclasses paint the face over the fill.
/// Main thread only.
class SharePillSegmentButton : public ButtonBase {
    Q_OBJECT
public:
    explicit SharePillSegmentButton(SharePillSegment shape, QWidget* parent = nullptr);

    SharePillSegment shape() const { return m_shape; }
    void setShape(SharePillSegment shape);
    QPainterPath outline() const;
    bool hovering() const;
    const ShareHoverFill& hoverFill() const { return *m_hover; }

    QSize sizeHint() const override { return {288, 48}; }
    QSize minimumSizeHint() const override { return {48, 48}; }

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    /// The face, painted over the fill and clipped to the outline.
    virtual void paintFace(QPainter& painter);
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
    SharePillSegment m_shape;
    ShareHoverFill* m_hover;
};

} // namespace velm
