#pragma once

#include "ui/kit/GlassShapeProvider.h"
#include "ui/pickers/PickerRows.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class PickerDragState;
class PlainInputField;

/// The content of a generic picker's panel: an optional search header and
/// a scrolling list of rows on the panel plate with its shadow margin.
/// Rows light up under the pointer, under a press-drag of the picker's
/// button and under the keyboard focus. While the panel is shown an
/// application-wide filter takes Up, Down, Return and Escape, whichever
/// window has the focus (a panel without a search field never takes it).
/// The search is a plain, case-insensitive substring test. Main thread only.
class VelmoPickerPanel : public WidgetBase, public GlassShapeProvider {
    Q_OBJECT
public:
    /// The rounded plate inside the shadow margin.
    QPainterPath glassShape() const override;
    struct Setup {
        PickerRowConfiguration rows;
        QVariant selection;
        bool searchable = false;
        QString searchPlaceholder = QStringLiteral("Search");
        QString ownerID;        ///< identifier of this showing's panel window (the row tooltips' owner)
        qreal panelWidth = 200; ///< width of the visible plate
        std::optional<qreal> panelHeight;
        qreal shadowRadius = 10;
    };

    VelmoPickerPanel(Setup setup, PickerDragState& dragState, std::function<void(const QVariant&)> select,
                     std::function<void()> closePanel, QWidget* parent = nullptr);
    ~VelmoPickerPanel() override;

    /// The options listed now, in the options' order.
    const QVariantList& filteredOptions() const { return m_filtered; }
    QVariant selection() const { return m_setup.selection; }
    QVariant hoveredOption() const { return m_hovered; }
    QVariant focusedOption() const { return m_focused; }
    QString searchQuery() const { return m_query; }
    void setSearchQuery(const QString& query);
    PlainInputField* searchField() const { return m_field; }

    /// Keyboard navigation: the focus moves by `delta` rows, skipping
    /// disabled rows, without wrapping.
    void moveFocus(int delta);
    /// Return: the focused row, or the only row listed, is chosen; the panel closes.
    void selectFocused();
    /// The `index`th listed row is chosen as a click on it would; the panel closes.
    void chooseRow(int index);
    /// What assistive technologies call the `index`th listed row.
    QString rowText(int index) const { return m_setup.rows.rowText(m_filtered.at(index)); }
    bool isRowDisabled(int index) const { return m_setup.rows.disabled(m_filtered.at(index)); }
    /// The key filter's decision for one key: true when it takes the key.
    bool handleKey(int key);

    /// The visible plate and the list's area, in this widget's coordinates.
    QRectF plateRect() const;
    QRectF listRect() const;
    /// The row of the `index`th listed option, gaps included, in this widget's coordinates.
    QRectF rowRect(int index) const;
    qreal scrollOffset() const { return m_scroll; }
    void scrollToCentre(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refilter();
    std::optional<int> indexAt(QPointF point) const;
    int indexOf(const QVariant& option) const;
    void setHovered(const QVariant& option);
    void publishRowFrames();
    void setScroll(qreal offset);
    qreal contentHeight() const;
    qreal headerHeight() const;
    void layoutField();
    void showTooltip(int index);
    void hideTooltip();

    Setup m_setup;
    PickerDragState& m_dragState;
    std::function<void(const QVariant&)> m_select;
    std::function<void()> m_closePanel;
    PlainInputField* m_field = nullptr;
    QVariantList m_filtered;
    QVariant m_hovered;
    QVariant m_focused;
    int m_focusedIndex = -1; ///< where m_focused was last set by the arrow keys
    QString m_query;
    qreal m_scroll = 0;
    std::optional<int> m_pressedIndex;
    bool m_keysInstalled = false;
    std::optional<QUuid> m_tooltipId;
};

} // namespace velm
