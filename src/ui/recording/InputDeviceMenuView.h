#pragma once

#include "ui/recording/InputDeviceMenuModel.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class FavoriteStarButton;

/// The list in which the user picks the microphone: a row that follows the
/// system default and one row per input device, the chosen one marked with
/// the accent colour; below a divider, the devices the user excluded. A
/// click on a row switches the device, then closes the panel that hosts the
/// menu. Under the pointer a device row offers to exclude the device and to
/// star it (a starred device keeps its star), an excluded row to take the
/// device back; these keep the menu open. Names are drawn as plain text.
class InputDeviceMenuView final : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 220;
    static constexpr qreal kContentInset = 4;
    static constexpr qreal kRowCornerRadius = 6;
    static constexpr qreal kRowHeight = 30;
    static constexpr qreal kRowSpacing = 2;
    /// The divider with its space above and below.
    static constexpr qreal kDividerHeight = 5;
    static constexpr qreal kControlSize = 20;

    InputDeviceMenuView(InputDeviceMenuModel& model, std::function<void()> closePanel, QWidget* parent = nullptr);

    /// Reads the manager again (the device list, the choice, the exclusions
    /// or the stars changed).
    void refresh();
    /// The row a press-and-drag gesture points at; none draws no drag highlight.
    void setDragHighlighted(std::optional<QString> option);
    void setHoveredOption(std::optional<QString> option);
    std::optional<QString> hoveredOption() const { return m_hovered; }
    /// The excluded row under the pointer, by its device's unique id.
    void setHoveredExcluded(std::optional<QString> uid);
    const std::vector<InputDeviceMenuRow>& rows() const { return m_rows; }
    const std::vector<InputDeviceExcludedRow>& excludedRows() const { return m_excluded; }
    /// The row's rectangle in this widget.
    QRectF rowRect(int index) const;
    QRectF excludedRowRect(int index) const;
    /// The controls of a row where they are now; empty when not shown.
    QRectF excludeControlRect(int index) const;
    QRectF includeControlRect(int index) const;
    /// The star of a device row, none for the system-default row.
    FavoriteStarButton* star(const QString& option) const { return m_stars.value(option); }

    QSize sizeHint() const override;

signals:
    /// The menu's height changed with its rows.
    void sizeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rowAt(QPointF point) const;
    int excludedRowAt(QPointF point) const;
    InputDeviceRowControls controlsOf(int index) const;
    QRectF starRect(int index) const;
    void updateStars();
    void paintRow(QPainter& painter, int index, bool dark) const;
    void paintExcludedRow(QPainter& painter, int index, bool dark) const;
    void paintBadge(QPainter& painter, QRectF rowRect, const QString& symbol, bool selected, bool dark) const;
    void paintLabel(QPainter& painter, QRectF rowRect, qreal right, const QString& label, bool dark) const;

    InputDeviceMenuModel& m_model;
    std::function<void()> m_closePanel;
    std::vector<InputDeviceMenuRow> m_rows;
    std::vector<InputDeviceExcludedRow> m_excluded;
    std::optional<QString> m_hovered;
    std::optional<QString> m_hoveredExcluded;
    std::optional<QString> m_dragHighlighted;
    QHash<QString, FavoriteStarButton*> m_stars;
};

} // namespace velm
