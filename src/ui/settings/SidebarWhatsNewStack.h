#pragma once

#include "shell/WhatsNewItem.h"
#include "ui/kit/DelayScheduler.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class SettingsWindowController;

/// One what's-new card of the sidebar, 169 by 76: the provider's logo, the
/// date, a close mark, a one-line title and a two-line description, all
/// drawn as plain text.
class WhatsNewCardView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr QSize kSize{169, 76};
    static constexpr qreal kCornerRadius = 8;
    explicit WhatsNewCardView(WhatsNewItem item, QWidget* parent = nullptr);
    const WhatsNewItem& item() const { return m_item; }
    /// The close mark's 14-point square, in card coordinates.
    static QRect closeMarkRect();
    void setContentOpacity(qreal opacity);
    void setCloseHovered(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WhatsNewItem m_item;
    QString m_date;
    qreal m_contentOpacity = 1;
    bool m_closeHovered = false;
};

/// The stack of up to three what's-new cards at the foot of the sidebar.
/// The cards behind the front one peek out above it, smaller and fainter;
/// closing the front card slides it down and stores its id 0.2 s later;
/// clicking a card that names a page asks for that page. Hidden while the
/// sidebar is collapsed and when no card is left. By keyboard it is two Tab
/// stops, the front card and then its close mark, each with the focus ring;
/// Space or Return opens the card or closes it.
class SidebarWhatsNewStack : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 76;
    static constexpr double kDismissSeconds = 0.2;
    static constexpr int kOthersMoveMs = 400;
    static constexpr int kBottomPadding = 10;
    /// The footer's height and the gap to it, while there is no footer button.
    static constexpr qreal kFooterHeight = 36;
    static constexpr qreal kFooterGap = 10;

    /// Where a card is drawn.
    struct Placement {
        qreal contentOpacity = 1;
        qreal scaleX = 1;
        qreal scaleY = 1;
        qreal offsetY = 0;
        int drawingOrder = 0;
        bool reactsToPointer = false;
    };
    /// The placement of the card at `index` (0: the front card), given
    /// whether a card is leaving and whether it is this one.
    static Placement placement(int index, bool anyDismissing, bool isDismissing);

    explicit SidebarWhatsNewStack(SettingsWindowController& controller, QWidget* parent = nullptr);

    void setSidebarCollapsed(bool collapsed);
    QList<WhatsNewItem> items() const { return m_items; }
    std::optional<QString> dismissingID() const { return m_dismissingID; }
    /// Starts the dismissal of the front card (its close mark was released).
    void dismissFront();
    /// Clicks the front card.
    void activateFront();
    /// Shows the move of a dismissal at `progress` (0 to 1), for pictures.
    void setDismissalProgress(qreal progress);
    /// The keyboard is on the front card's close mark ("Dismiss"), not on the card.
    bool keyboardOnClose() const { return m_keyboardOnClose; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void reload();
    /// Tells screen readers which of the two stops has the keyboard now.
    void announceFocusedStop();
    QRectF frontCardRect() const;
    QRectF cardRect(const Placement& placement) const;
    /// The ring goes around the part the keyboard is on.
    void updateFocusRing();

    SettingsWindowController& m_controller;
    QList<WhatsNewItem> m_items;
    QList<WhatsNewCardView*> m_cards;
    std::optional<QString> m_dismissingID;
    std::shared_ptr<DelayScheduler::Handle> m_dismissal;
    bool m_collapsed = false;
    bool m_pressingClose = false;
    bool m_keyboardOnClose = false; ///< the close mark holds the keyboard, not the card
    qreal m_progress = 1;
    QVariantAnimation* m_move;
};

} // namespace velm
