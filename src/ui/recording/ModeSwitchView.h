#pragma once

#include <QString>
#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

class DelayScheduler;
class ModeSwitchNavigation;

/// One row of the mode switcher.
struct ModeSwitchRow {
    QString key;
    QString name;
    QString symbolName; ///< may name no known symbol: a placeholder tile then
    bool operator==(const ModeSwitchRow&) const = default;
};

/// The list of modes the recording window shows while the user changes the
/// active mode: one row per mode with its symbol, its name and either a
/// checkmark (the pending choice, else the active mode) or the key cap of its
/// number. The keyboard drives it through `navigation()`; the pointer
/// highlights a row on hover and chooses it on a click. Past ten rows the
/// list scrolls, following the keyboard's row.
class ModeSwitchView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kInset = 6;
    static constexpr qreal kRowSpacing = 4;
    static constexpr qreal kRowPadding = 9;
    static constexpr qreal kMarkerSize = 18;
    static constexpr qreal kRowHeight = kMarkerSize + 2 * kRowPadding;
    static constexpr int kVisibleRows = 10;

    ModeSwitchView(DelayScheduler& scheduler, QWidget* parent = nullptr);
    ~ModeSwitchView() override;

    ModeSwitchNavigation& navigation() const { return *m_navigation; }

    void setRows(const std::vector<ModeSwitchRow>& rows, const QString& activeKey);
    const std::vector<ModeSwitchRow>& rows() const { return m_rows; }

    /// The row's frame in this widget, scrolled; empty out of range.
    QRectF rowRect(int index) const;
    /// The row under `point`, or -1.
    int rowAt(const QPointF& point) const;
    /// Which row shows the checkmark, or -1.
    int checkmarkRow() const;
    /// The list's full height with its insets, before the cap.
    qreal contentHeight() const;

    QSize sizeHint() const override;

signals:
    /// The chosen mode, handed over a moment after the choice.
    void modeChosen(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updatePointerRow(int row);
    void tellReadersOfCheckmark();
    void scrollToHoverRow();
    void setScroll(qreal offset);
    void paintRow(QPainter& painter, int index, bool dark);

    ModeSwitchNavigation* m_navigation;
    std::vector<ModeSwitchRow> m_rows;
    QString m_activeKey;
    int m_pointerRow = -1;
    qreal m_scroll = 0;
};

} // namespace velm
