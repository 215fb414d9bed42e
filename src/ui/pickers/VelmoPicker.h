#pragma once

#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/pickers/PickerDragState.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPickerPanel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class PickerPressDragTrigger;

/// The all-purpose picker: a button that shows the current choice and
/// opens a floating panel with one row per option (optionally searchable,
/// with disabled rows and row tooltips) under itself. A click opens the
/// panel and leaves it open; a press dragged onto a row and released there
/// selects it in one gesture. Every opening builds a new panel named
/// "<id>-<n>" for the nth opening. Tab reaches it; Space, Return or Down open it. Options are QVariants (see PickerRows.h
/// for typed helpers). Main thread only.
class VelmoPicker : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    static constexpr qreal kShadowRadius = 10;
    static constexpr qreal kPanelGap = 5;

    VelmoPicker(QString id, QVariantList options, QVariant selection, QWidget* parent = nullptr,
                PanelEnvironment& environment = PanelEnvironment::shared());
    ~VelmoPicker() override;

    QString id() const { return m_id; }
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    /// Chooses `option` as a row of the panel would; nothing for a disabled one.
    void choose(const QVariant& option);
    /// The button's text for `option`.
    QString labelText(const QVariant& option) const { return m_labelText(option); }

    /// The rows; the options and their functions are copied into each panel when it opens.
    /// Without a row painter the rows show the label text.
    PickerRowConfiguration& rows() { return m_rows; }
    void setOptions(QVariantList options) { m_rows.options = std::move(options); }
    /// The button's text for an option (default: the option as text).
    void setLabelText(std::function<QString(const QVariant&)> text);
    void setLabelStyleOn(bool on);
    void setLabelWidth(std::optional<qreal> width);
    void setPanelWidth(qreal width) { m_panelWidth = width; }
    void setPanelHeight(std::optional<qreal> height) { m_panelHeight = height; }
    /// Qt::AlignLeading lines up the left edges of button and panel; anything else the right edges.
    void setPanelAlignment(Qt::Alignment alignment) { m_panelAlignment = alignment; }
    void setSearchable(bool searchable) { m_searchable = searchable; }
    void setSearchPlaceholder(QString placeholder) { m_searchPlaceholder = std::move(placeholder); }
    void setSwallowsDismissalClicks(bool swallows) { m_swallowsDismissalClicks = swallows; }
    void setOnHover(std::function<void(bool)> onHover);

    Panel* panel() const { return m_panel; }
    VelmoPickerPanel* panelView() const { return m_panelView; }
    int panelGeneration() const { return m_panelGeneration; }
    PickerDragState& dragState() { return m_dragState; }
    PickerPressDragTrigger& trigger() const { return *m_trigger; }
    /// The button's frame in global coordinates.
    QRectF buttonFrame() const;
    bool isOpen() const;

    void openPanel();
    void closePanel();

    QSize sizeHint() const override;

signals:
    void selectionChanged(const QVariant& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PanelEnvironment& m_environment;
    QString m_id;
    QVariant m_selection;
    PickerRowConfiguration m_rows;
    std::function<QString(const QVariant&)> m_labelText;
    bool m_labelStyleOn = false;
    std::optional<qreal> m_labelWidth;
    qreal m_panelWidth = 200;
    std::optional<qreal> m_panelHeight;
    Qt::Alignment m_panelAlignment = Qt::AlignTrailing;
    bool m_searchable = false;
    QString m_searchPlaceholder = QStringLiteral("Search");
    bool m_swallowsDismissalClicks = false;
    std::function<void(bool)> m_onHover;

    QPointer<Panel> m_panel;
    QList<QPointer<Panel>> m_leavingPanels;
    QPointer<VelmoPickerPanel> m_panelView;
    int m_panelGeneration = 0;
    PickerDragState m_dragState;
    PickerPressDragTrigger* m_trigger;
    bool m_hovering = false;
};

} // namespace velm
