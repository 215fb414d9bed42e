#pragma once

#include "ui/meetingtoasts/MeetingToastMenu.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The toast's action control: a main segment that runs the primary action
/// and, with a menu, a divider and a chevron segment that pops up the menu.
/// The menu reports tracking true when it opens, false when it has closed,
/// and only then, in a later turn of the event loop, the chosen entry.
/// Tab reaches it where its window takes the keyboard (the toast's window
/// never takes it by itself); screen readers press both segments.
/// Main thread only.
class MeetingToastSplitButton : public WidgetBase {
    Q_OBJECT
public:
    struct Menu {
        QList<MeetingToastMenuOption> options;
        bool isEnabled = true;
        QString accessibilityLabel;
    };

    static constexpr int kHeight = 40;
    static constexpr int kChevronWidth = 40;

    explicit MeetingToastSplitButton(QWidget* parent = nullptr);
    ~MeetingToastSplitButton() override;

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    /// Disables the main segment only.
    void setMainDisabled(bool disabled);
    bool isMainDisabled() const { return m_mainDisabled; }
    /// Without a menu there is neither divider nor chevron.
    void setMenu(std::optional<Menu> menu);
    const std::optional<Menu>& menu() const { return m_menu; }

    QRect mainSegmentRect() const;
    QRect chevronRect() const;
    bool isHighlighted() const;
    bool isMenuOpen() const { return m_menuOpen; }
    bool isHoveringMain() const { return m_hoverMain; }
    bool isHoveringChevron() const { return m_hoverChevron; }
    /// The open menu, while one is open.
    QMenu* openMenuWidget() const { return m_trackingMenu; }

    /// Where the menu's top-left corner goes, in this widget's coordinates:
    /// its right edge 12 points right of the chevron, its top 20 below it.
    static QPoint menuTopLeft(const QRect& chevron, const QSize& menuSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// Opens the menu as a click on the chevron does.
    void openMenu();
    /// Runs the main action as a click on the main segment does (not while
    /// that is disabled).
    void press();

signals:
    void triggered();
    /// The width changes smoothly with the title; the host lays out again.
    void widthChanging();
    void menuTrackingChanged(bool open);
    void menuSelected(const velm::MeetingToastMenuKind& kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    /// With the focus: Space and Return press, Down (or Alt+Down) opens the menu.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont titleFont() const;
    int titleWidth(const QString& title) const;
    QVariantAnimation* makeAnimation(int milliseconds, qreal* value);
    static void animate(QVariantAnimation* animation, qreal from, qreal to);
    void updateHover(const QPointF& position);
    void finishTracking(QMenu* menu, const QList<MeetingToastMenuOption>& options);

    QString m_title;
    bool m_mainDisabled = false;
    std::optional<Menu> m_menu;
    bool m_hoverMain = false;
    bool m_hoverChevron = false;
    bool m_pressedMain = false;
    bool m_menuOpen = false;
    std::optional<int> m_selectedIndex;
    QPointer<QMenu> m_trackingMenu;
    // Hover fades (0.15 s), the press (0.12 s) and the width after a new title (0.2 s).
    qreal m_mainHoverAmount = 0;
    qreal m_chevronHoverAmount = 0;
    qreal m_pressAmount = 0;
    qreal m_shownMainWidth = -1;
    QVariantAnimation* m_mainHoverAnimation;
    QVariantAnimation* m_chevronHoverAnimation;
    QVariantAnimation* m_pressAnimation;
    QVariantAnimation* m_widthAnimation;
};

} // namespace velm
