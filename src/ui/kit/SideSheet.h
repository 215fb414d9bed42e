#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QShortcut;
class QVariantAnimation;

namespace velm {

class DelayScheduler;
class KitFocusTrap;

/// A panel that slides in from the trailing edge over the page it is
/// attached to, covering exactly that page's area. Plain sheets dim the page
/// to 0.6 and close on a click outside the panel; frosted ones leave the page
/// usable. Escape and the content's dismiss action (dismissEnclosing) close
/// it. A plain sheet takes the keyboard while open (Tab goes round its
/// panel), covers the page for assistive technologies and gives the
/// keyboard back to where it was when it closes. The content stays mounted while the sheet slides out and is dropped
/// 0.25 s (frosted 0.2 s) after closing unless it was opened again. Main
/// thread only.
class SideSheet : public WidgetBase {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;

    /// Attaches to `page`; `content` builds the panel's content (which fixes
    /// its own width) each time the sheet mounts it.
    SideSheet(QWidget* page, ContentFactory content, bool frosted = false, DelayScheduler* scheduler = nullptr);
    ~SideSheet() override;

    bool isPresented() const { return m_presented; }
    /// Opens or closes, animated when `animate` (frosted sheets: not with
    /// reduced motion).
    void setPresented(bool presented, bool animate = true);
    void dismiss() { setPresented(false); }

    /// Closes the side sheet whose content holds `widget`; outside any sheet
    /// it does nothing. The content's way to close its own sheet.
    static void dismissEnclosing(QWidget* widget);

    QWidget* content() const { return m_content; }
    QWidget* panel() const { return m_panel; }
    bool isFrosted() const { return m_frosted; }
    /// 0 = closed (panel past the trailing edge), 1 = open.
    qreal presentedAmount() const { return m_amount; }

    static constexpr double kPlainDuration = 0.25;
    static constexpr double kFrostedExitDuration = 0.2;

signals:
    void presentedChanged(bool presented);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;

private:
    void mountContent();
    void layoutPanel();
    void animateTo(qreal target, bool animate);
    void coverPage(bool covered);

    QPointer<QWidget> m_page;
    ContentFactory m_factory;
    bool m_frosted;
    DelayScheduler& m_scheduler;
    QWidget* m_panel;
    QPointer<QWidget> m_content;
    QShortcut* m_escape;
    bool m_presented = false;
    qreal m_amount = 0;
    QVariantAnimation* m_animation = nullptr;
    std::unique_ptr<KitFocusTrap> m_focusTrap;
    QList<QPointer<QWidget>> m_coveredPage;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm
