#pragma once

#include "catalog/Model.h"
#include "ui/models/ModelLibraryFilters.h"
#include "ui/models/ModelRowIconState.h"

#include <QAbstractButton>
#include <QStaticText>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class FavoriteStarButton;
class ModelRowIcon;

/// The library table's five columns across a row or the header of `width`:
/// favourite, name (the rest), type, speed and accuracy, availability, 8
/// points apart within 4 points of leading and 12 of trailing inset.
struct ModelLibraryColumns {
    QRect favorite;
    QRect name;
    QRect type;
    QRect gauges;
    QRect availability;

    static ModelLibraryColumns across(int width, int top, int height);
};

/// How many of a gauge's five bars a rating of 0 to 10 fills.
int filledGaugeBars(int rating);

/// One model of the library table: favourite star, logo, name with its
/// "NEW" and "EN" badges, type icon, speed and accuracy gauges, and the size
/// or download percentage beside the action icon. The whole row takes the
/// pointer, and by keys it is a Tab stop with the focus ring that Return and
/// Space press; inner buttons keep their own clicks. Names are plain text.
class ModelLibraryRow : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit ModelLibraryRow(const Model& model, QWidget* parent = nullptr);

    const Model& model() const { return m_model; }
    void setModel(const Model& model);
    bool isFavorite() const { return m_favorite; }
    void setFavorite(bool favorite);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    /// The action icon's state and the download's progress (0 to 1).
    void setDownload(ModelRowIconState state, double progress);
    double progress() const { return m_progress; }

    /// The text beside the icon: the percentage of a running download, else
    /// the size; none for cloud and user endpoint models.
    QString availabilityText() const;
    bool showsEnglishBadge() const;
    QRect typeCellRect() const;

    FavoriteStarButton* star() const { return m_star; }
    ModelRowIcon* icon() const { return m_icon; }
    /// The row and its widgets that take focus, in the order they were made,
    /// for the page's tab order. Kept: they are all made with the row.
    const QList<QWidget*>& madeOrder() const;

    QSize sizeHint() const override { return {550, kHeight}; }

signals:
    void clicked();
    void favoriteToggled();
    void iconClicked();
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// The icon's name: what pressing it does to this model.
    QString iconActionName() const;
    /// Fonts, text measures and laid-out lines kept between paints; a table
    /// repaints its visible rows on every keystroke and scroll step.
    struct TextCache {
        bool valid = false;
        QFont nameFont;
        QFont badgeFont;
        QFont sizeFont;
        qreal nameLineHeight = 0;
        qreal sizeLineHeight = 0;
        qreal newBadgeRoom = 0;
        qreal englishBadgeRoom = 0;
        int elidedForRoom = -1;
        QStaticText elidedName;
        int elidedNameWidth = 0;
        QString sizeFor;
        int sizeForWidth = -1;
        QStaticText elidedSize;
    };

    void layoutChildren();
    const TextCache& textCache() const;
    void paintName(QPainter& painter, const QRectF& name, bool dark) const;
    static void paintGauge(QPainter& painter, const QRectF& box, int filledBars, bool dark);
    qreal paintBadge(QPainter& painter, qreal left, qreal centreY, const QString& text, bool dark) const;

    Model m_model;
    bool m_favorite = false;
    bool m_selected = false;
    bool m_hovered = false;
    double m_progress = 0;
    FavoriteStarButton* m_star;
    ModelRowIcon* m_icon;
    QWidget* m_typeTip;
    mutable TextCache m_text;
    mutable QList<QWidget*> m_madeOrder;
    mutable bool m_madeOrderKept = false;
};

/// The table's header: an empty favourite slot and one sort button per
/// column with a chevron on the sorted column.
class ModelLibraryHeader : public WidgetBase {
    Q_OBJECT
public:
    explicit ModelLibraryHeader(QWidget* parent = nullptr);

    void setSort(ModelSortColumn column, bool ascending);
    /// Where a column's title lies, for clicks.
    QRect columnRect(ModelSortColumn column) const;

    QSize sizeHint() const override { return {550, 18 + 14 + 8}; }

signals:
    void columnClicked(velm::ModelSortColumn column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ModelSortColumn m_column = ModelSortColumn::name;
    bool m_ascending = true;
};

/// The "OLDER MODELS" button with its chevron turned down while open.
class OlderModelsDisclosure : public ButtonBase {
    Q_OBJECT
public:
    explicit OlderModelsDisclosure(QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    QSize sizeHint() const override { return {550, 12 + 14 + 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_expanded = false;
};

} // namespace velm
