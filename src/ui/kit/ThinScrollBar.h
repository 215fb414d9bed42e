#pragma once

#include <QColor>
#include <QScrollBar>

#include <optional>

namespace velm {

/// A thin vertical scroll bar for drawn pages and cards: no track, no arrows, a
/// rounded thumb tinted for the palette it is shown with (light on dark,
/// dark on light), so that it never shows a light trough over a dark page.
/// A press on the thumb drags it; a press beside it pages towards the press.
class ThinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kWidth = 10;

    explicit ThinScrollBar(QWidget* parent = nullptr);

    /// The thumb's colour for the palette shown.
    QColor thumbColor() const;
    /// Where the thumb is drawn, in the bar's coordinates.
    QRect thumbRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_hovered = false;
    /// Where in the thumb the drag holds it; none while not dragging.
    std::optional<int> m_dragOffset;
};

} // namespace velm
