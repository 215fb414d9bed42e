#pragma once

#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QPainter;

namespace velm {

/// The picker whose choices are equal square tiles: its button shows the
/// current choice; a click opens a scrolling grid of cells under it, and a
/// click on a cell selects that option and closes the panel. No search, no
/// press-and-drag; the panel never takes the focus: the focused button opens
/// it on Space, Return or Down, the arrows light a cell, Space or Return
/// chooses it and Escape closes the panel. The panel
/// window is named with `id` verbatim. Main thread only.
class VelmoGridPicker : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool panelActive READ isPanelActive NOTIFY panelActiveChanged)
public:
    struct Layout {
        qreal panelWidth = 200; ///< width of the visible panel; drives the column count
        std::optional<qreal> panelHeight;
        qreal cellSize = 28;
        qreal itemSpacing = 8;
        qreal shadowRadius = 10;
        qreal panelVerticalGap = 5;
    };
    /// Paints an option's cell content into its square.
    using CellPainter = std::function<void(QPainter&, const QRectF&, const QVariant& option, const QColor& color)>;
    /// Paints the button's label for the current selection.
    using LabelPainter = std::function<void(QPainter&, const QRectF&, const QVariant& selection, const QColor& color)>;
    /// An option in words, for screen readers (by default its text).
    using OptionNamer = std::function<QString(const QVariant& option)>;

    VelmoGridPicker(QString id, QVariantList options, QVariant selection, Layout layout, CellPainter cell,
                    QWidget* parent = nullptr, PanelEnvironment& environment = PanelEnvironment::shared());
    ~VelmoGridPicker() override;

    /// Columns of a grid `panelWidth` wide (2 points of padding each side):
    /// at least one.
    static int columnCount(qreal panelWidth, qreal cellSize, qreal itemSpacing);

    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    bool isPanelActive() const { return m_panelActive; }
    void setLabelPainter(LabelPainter label);
    void setOptionNamer(OptionNamer namer);
    void setLabelStyleOn(bool on);
    void setLabelWidth(std::optional<qreal> width);
    QSize labelSize() const { return m_labelSize; }
    void setLabelSize(QSize size);
    /// Disabling closes an open panel; a disabled picker opens nothing.
    void setDisabled(bool disabled);
    bool isDisabled() const { return m_disabled; }

    Panel* panel() const { return m_panel; }
    void togglePanel();
    void closePanel();

    QSize sizeHint() const override;

signals:
    void selectionChanged(const QVariant& selection);
    void panelActiveChanged(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setPanelActive(bool active);

    PanelEnvironment& m_environment;
    QString m_id;
    QVariantList m_options;
    QVariant m_selection;
    Layout m_layout;
    CellPainter m_cell;
    LabelPainter m_label;
    OptionNamer m_namer;
    bool m_labelStyleOn = false;
    std::optional<qreal> m_labelWidth;
    QSize m_labelSize{28, 28};
    bool m_disabled = false;
    bool m_panelActive = false;
    bool m_hovering = false;
    QPointer<Panel> m_panel;
};

/// The grid inside the grid picker's panel: the plate with its shadow
/// margin and one square cell per option, the selected one in the accent
/// colour, the hovered one in system blue. Screen readers see its cells
/// as radio buttons.
class GridPickerPanelView : public WidgetBase {
    Q_OBJECT
public:
    GridPickerPanelView(QVariantList options, QVariant selection, VelmoGridPicker::Layout layout,
                        VelmoGridPicker::CellPainter cell, std::function<void(const QVariant&)> choose,
                        QWidget* parent = nullptr);

    QRectF plateRect() const;
    /// The cell of the `index`th option, in this widget's coordinates.
    QRectF cellRect(int index) const;
    int columns() const { return m_columns; }
    QVariant hoveredOption() const { return m_hovered; }
    void setHoveredOption(const QVariant& option);
    int optionCount() const { return int(m_options.size()); }
    QString optionName(int index) const;
    void setOptionNamer(VelmoGridPicker::OptionNamer namer) { m_namer = std::move(namer); }
    bool isSelectedOption(int index) const;
    /// The lit cell's index; -1 when none is lit.
    int hoveredIndex() const;
    void chooseOption(int index);
    void scrollToCentre(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<int> indexAt(QPointF point) const;
    qreal contentHeight() const;
    void setScroll(qreal offset);

    QVariantList m_options;
    QVariant m_selection;
    VelmoGridPicker::Layout m_layout;
    VelmoGridPicker::CellPainter m_cell;
    std::function<void(const QVariant&)> m_choose;
    VelmoGridPicker::OptionNamer m_namer;
    int m_columns;
    QVariant m_hovered;
    qreal m_scroll = 0;
};

} // namespace velm
