#pragma once

#include "catalog/Model.h"
#include "ui/kit/GlassShapeProvider.h"
#include "ui/modelpickers/ModelPickerRowActions.h"
#include "ui/modelpickers/ModelPickerRules.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

class AccessibleAnnouncer;

class ModelPickerSource;
class Panel;
class PanelEnvironment;
class PickerDragState;
class PlainInputField;
class SettingsManager;
class WarningState;

/// The content of the model picker's panel: a search field over a
/// scrolling list with a "Favorites" and a "Popular" section. Each row
/// shows a model's logo, name and tags, an optional favourite star and the
/// accessory of its state (download with progress, cancel, remove,
/// installed, cloud). Rows are painted, so a progress change repaints only
/// the rows it touched. Hovering a row shows its tooltip card; hovering a
/// remove button shows the delete card beside the row. Main thread only.
class ModelPickerPanelView : public WidgetBase, public GlassShapeProvider {
    Q_OBJECT
public:
    /// The rounded plate inside the shadow margin.
    QPainterPath glassShape() const override;
    struct Setup {
        QString mainPanelId; ///< the panel window's identifier: owner of the row cards
        QList<Model> models;
        QString selection;
        bool showsFavorites = false;
        qreal panelWidth = 260;
        std::optional<qreal> panelHeight = 300;
        qreal shadowRadius = 10;
    };

    struct Dependencies {
        ModelPickerSource& source;
        SettingsManager& settings;
        PickerDragState& dragState;
        PanelEnvironment* panelEnvironment = nullptr;
    };

    /// Where a point of a row lands.
    enum class RowPart { body, star, accessory };

    ModelPickerPanelView(Dependencies dependencies, Setup setup, std::function<void(const QString&)> select,
                         std::function<void()> closePanel, QWidget* parent = nullptr);
    ~ModelPickerPanelView() override;

    QString mainPanelId() const { return m_setup.mainPanelId; }
    QString selection() const { return m_setup.selection; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    PlainInputField* searchField() const { return m_field; }
    const ModelPickerSections& sections() const { return m_sections; }

    /// The ids of the rows listed now, in list order (sections included).
    QStringList listedModelIDs() const;
    /// A listed row's frame, its star and its accessory, in this widget's coordinates.
    std::optional<QRectF> rowRect(const QString& modelID) const;
    std::optional<QRectF> starRect(const QString& modelID) const;
    std::optional<QRectF> accessoryRect(const QString& modelID) const;
    std::optional<ModelRowAccessory> accessoryOf(const QString& modelID) const;
    /// The section titles as listed.
    QStringList sectionTitles() const;
    QRectF plateRect() const;
    QRectF listRect() const;
    qreal scrollOffset() const { return m_scroll; }

    QString hoveredModelID() const { return m_hoveredID; }
    /// The row the arrow keys in the search field highlighted; Return chooses it.
    QString keyboardModelID() const { return m_keyboardID; }
    QString dragHighlightedModelID() const { return m_dragHighlighted; }
    /// The row's tooltip card is wanted now (pointer on the row, not on its star or remove button).
    bool isTooltipShown() const { return m_tooltipId.has_value(); }
    Panel* deleteCard() const;
    /// The question a remove button asks before anything is deleted, shown
    /// over the panel as the Models library asks it.
    WarningState& removalConfirmation() const { return *m_removalConfirmation; }

    /// Pointer moves, clicks and leaving, in this widget's coordinates.
    void hoverAt(QPointF point);
    void clickAt(QPointF point);
    void hoverEnded();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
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
    struct Item {
        bool header = false;
        QString title;  ///< headers
        QString symbol; ///< headers, may be empty
        const Model* model = nullptr;
        qreal top = 0; ///< in list content coordinates
        qreal height = 0;
    };
    /// What a row shows, compared to find the rows that a change touched.
    struct RowLook {
        double progress = 0;
        bool ready = false;
        bool operator==(const RowLook&) const = default;
    };

    void relayout();
    /// Sizes the view (and the panel window it fills) to its rows, up to the panel height.
    void fitToRows();
    void sourceChanged();
    RowLook lookOf(const Model& model) const;
    int itemIndexOf(const QString& modelID) const;
    std::optional<int> itemAt(QPointF point) const;
    QRectF itemRect(int index) const;
    QRectF starRectOf(const QRectF& row) const;
    QRectF accessoryRectOf(const QRectF& row) const;
    RowPart partAt(int index, QPointF point) const;
    bool accessoryIsButton(ModelRowAccessory accessory) const;
    ModelRowFacts factsOf(const Model& model) const;
    void setScroll(qreal offset);
    void publishRowFrames();
    void setHover(const QString& modelID, RowPart part);
    /// Moves the keyboard highlight `step` rows down (up when negative).
    void moveKeyboardRow(int step);
    /// Return in the search field: the highlighted row, or the first one of
    /// a search, chosen as a click on it chooses it.
    void chooseKeyboardRow();
    void showTooltip(int index);
    void hideTooltip();
    void showDeleteCard(int index);
    void hideDeleteCard();
    void setSelection(const QString& selection);
    void confirmRemoval(const Model& model);
    void paintRow(QPainter& painter, const Item& item, const QRectF& row) const;
    void layoutField();
    void colorField();

    Dependencies m_deps;
    Setup m_setup;
    ModelPickerRowActions m_actions;
    std::function<void(const QString&)> m_select;
    std::function<void()> m_closePanel;
    PlainInputField* m_field = nullptr;
    QString m_search;
    QString m_keyboardID;
    /// Speaks the row the arrows light: its painted rows take no focus.
    AccessibleAnnouncer* m_announcer = nullptr;
    QStringList m_favoriteIDs;
    ModelPickerSections m_sections;
    std::vector<Item> m_items;
    QHash<QString, RowLook> m_looks;
    qreal m_contentHeight = 0;
    qreal m_scroll = 0;
    QString m_hoveredID;
    RowPart m_hoveredPart = RowPart::body;
    QString m_dragHighlighted;
    std::optional<std::pair<QString, RowPart>> m_pressed;
    std::optional<QUuid> m_tooltipId;
    QPointer<Panel> m_deleteCard;
    WarningState* m_removalConfirmation;
};

} // namespace velm
