#pragma once

#include "ui/recording/InputDeviceMenuModel.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velm {

/// The list in which the user picks the microphone: a row that follows the
/// system default and one row per input device, the chosen one marked with
/// the accent colour. A click on a row switches the device, then closes the
/// panel that hosts the menu. Names are drawn as plain text.
class InputDeviceMenuView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 220;
    static constexpr qreal kContentInset = 4;
    static constexpr qreal kRowCornerRadius = 6;
    static constexpr qreal kRowHeight = 30;
    static constexpr qreal kRowSpacing = 2;

    InputDeviceMenuView(InputDeviceMenuModel& model, std::function<void()> closePanel, QWidget* parent = nullptr);

    /// Reads the manager again (the device list or the choice changed).
    void refresh();
    /// The row a press-and-drag gesture points at; none draws no drag highlight.
    void setDragHighlighted(std::optional<QString> option);
    void setHoveredOption(std::optional<QString> option);
    std::optional<QString> hoveredOption() const { return m_hovered; }
    const std::vector<InputDeviceMenuRow>& rows() const { return m_rows; }
    /// The row's rectangle in this widget.
    QRectF rowRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rowAt(QPointF point) const;
    void paintRow(QPainter& painter, const InputDeviceMenuRow& row, QRectF rect, bool dark) const;

    InputDeviceMenuModel& m_model;
    std::function<void()> m_closePanel;
    std::vector<InputDeviceMenuRow> m_rows;
    std::optional<QString> m_hovered;
    std::optional<QString> m_dragHighlighted;
};

} // namespace velm
