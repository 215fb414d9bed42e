#pragma once

#include "ui/kit/GlassShapeProvider.h"
#include "ui/meeting/toolbar/MeetingActionsMenu.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"
#include "ui/pickers/PickerRowLabel.h"

#include <QVariant>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class PickerDragState;

/// The content of the toolbar's template and actions menus, painted: rows
/// 31 points high in one or two sections (a hairline over the second), on
/// the floating panels' plate inside the shadow's margin. A row lights up
/// under the pointer, under a press-and-drag of the menu's button and under
/// the keyboard focus; rows that cannot be chosen are dimmed to 0.4. While
/// shown it takes Up, Down, Home, End, Return, Space and Escape from every
/// window, since its panel never takes the focus. Taller than its plate it
/// scrolls. Main thread only.
class MeetingMenuContent : public WidgetBase, public GlassShapeProvider {
    Q_OBJECT
public:
    struct Entry {
        /// What choosing the row hands back (a template key, an action).
        QVariant option;
        QString label;
        PickerRowLabel::IconPainter icon;
        bool checked = false;
        bool enabled = true;
        bool separatorAbove = false;
        /// A press-and-drag release over the row chooses it.
        bool registersFrame = true;
        /// Drawn in the destructive red: the row deletes something.
        bool destructive = false;
    };

    static constexpr qreal kShadowRadius = 10;
    /// The transparent margin around the plate: twice the shadow's radius,
    /// which is the floating panel's visible content inset.
    static constexpr qreal kMargin = 2 * kShadowRadius;
    static constexpr qreal kPlateCornerRadius = 8;
    static constexpr qreal kRowHeight = 31;

    /// `plateHeight` caps the plate (the rows scroll under it); `margin` is
    /// the shadow's room around it (0 for a list drawn inside a window).
    MeetingMenuContent(QList<Entry> entries, PickerDragState& dragState, QString accessibleName,
                       std::optional<qreal> plateHeight = std::nullopt, qreal margin = kMargin,
                       QWidget* parent = nullptr);
    ~MeetingMenuContent() override;

    static QList<Entry> entries(const QList<MeetingTemplateMenu::Row>& rows);
    static QList<Entry> entries(const QList<MeetingActionsMenu::Row>& rows);

    int rowCount() const { return int(m_entries.size()); }
    const Entry& entry(int index) const { return m_entries.at(index); }
    /// Replaces a row while the menu is open (the agent row after a detection).
    void setEntry(int index, Entry entry);
    /// The row's rectangle (scrolled), in this widget's coordinates.
    QRectF rowRect(int index) const;
    QRectF plateRect() const;
    QPainterPath glassShape() const override;
    /// The row that is lit: under the pointer or the drag, else the keyboard's.
    std::optional<int> litRow() const;
    std::optional<int> focusedRow() const { return m_focused; }
    std::optional<int> hoveredRow() const { return m_hovered; }
    qreal scrollOffset() const { return m_scroll; }

    /// Keyboard: the focus moves by `delta` enabled rows, without wrapping;
    /// from no focus, Down starts at the first row and Up at the last.
    void moveFocus(int delta);
    void focusFirst();
    /// Chooses the `index`th row as a click would; nothing for a dimmed row.
    void chooseRow(int index);
    /// The decision for one key: true when the menu takes it.
    bool handleKey(int key);

    QSize sizeHint() const override;

signals:
    /// A row was chosen by a click, the keyboard or an assistive technology.
    void chosen(const QVariant& option);
    /// Escape: the menu asks its owner to close it.
    void dismissRequested();
    void litRowChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal contentHeight() const;
    qreal rowTop(int index) const;
    std::optional<int> rowAt(QPointF point) const;
    std::optional<int> rowForOption(const QVariant& option) const;
    void setHovered(std::optional<int> row);
    void setScroll(qreal offset);
    void scrollToRow(int index);
    void publishRowFrames();

    QList<Entry> m_entries;
    PickerDragState& m_dragState;
    std::optional<qreal> m_plateHeight;
    qreal m_margin;
    std::optional<int> m_hovered;
    std::optional<int> m_focused;
    std::optional<int> m_pressed;
    qreal m_scroll = 0;
    bool m_keysInstalled = false;
};

} // namespace velm
