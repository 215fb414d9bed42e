/*
 * Lays the sidebar and the detail backdrop side by side and swaps the page inside the backdrop. A
 * click on a row or the handle reaches the controller, whose signals come back to change the page
 * or the collapse, so nothing here alters the selection itself. The handle lies in no layout: it
 * is set by hand over the divider whenever the view is resized or the sidebar reports a new width.
 */
#include "ui/settings/SettingsView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsWindowController.h"
#include "ui/settings/SidebarEdgeHandle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The page's backdrop: darker than the sidebar in the dark appearance,
/// near white in the light one, rounded on the window's trailing corners.
class DetailColumn : public WidgetBase {
public:
    using WidgetBase::WidgetBase;
    // Set from the handle's cue signal; whoever sets it must also call update(), as a plain field
    // repaints nothing.
    bool cueShown = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        QPainter painter(this);
        painter.fillRect(rect(), dark ? blackAt(0.25) : QColor::fromRgbF(0.95f, 0.95f, 0.95f));
        // The divider along the leading edge: one device pixel, full height.
        const qreal pixel = 1.0 / devicePixelRatioF();
        // At a pixel ratio of 2 the line is half a point wide. In the dark it stops a point short
        // at each end: 1 to 599 in a height of 600.
        painter.fillRect(QRectF(0, dark ? 1 : 0, pixel, height() - (dark ? 2 : 0)),
                         SettingsView::dividerColor(dark, cueShown));
    }
};

} // namespace

SettingsView::SettingsView(SettingsWindowController& controller, QWidget* parent)
    : WidgetBase(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("SettingsView"));
    setMinimumWidth(kMinimumWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SettingsSidebar(controller, this);
    row->addWidget(m_sidebar);
    m_detail = new DetailColumn(this);
    m_detail->setObjectName(QStringLiteral("SettingsDetail"));
    m_pageHost = new QVBoxLayout(m_detail);
    m_pageHost->setContentsMargins(0, 1, 0, 1);
    m_pageHost->setSpacing(0);
    row->addWidget(m_detail, 1);

    m_handle = new SidebarEdgeHandle(controller.scheduler(), this);
    m_handle->setCollapsed(controller.sidebarCollapsed());
    connect(m_handle, &SidebarEdgeHandle::clicked, &controller, &SettingsWindowController::toggleSidebar);
    connect(m_handle, &SidebarEdgeHandle::cueShownChanged, this, [this](bool shown) {
        static_cast<DetailColumn*>(m_detail)->cueShown = shown;
        m_detail->update();
    });
    connect(&controller, &SettingsWindowController::sidebarCollapsedChanged, m_handle,
            &SidebarEdgeHandle::setCollapsed);
    connect(m_sidebar, &SettingsSidebar::widthChanged, this, [this] { placeHandle(); });
    connect(&controller, &SettingsWindowController::selectedTabChanged, this, &SettingsView::showPage);
    // Last, since showPage raises the handle and fills the page layout, so both must exist.
    showPage();
}

QColor SettingsView::dividerColor(bool dark, bool cueShown)
{
    if (dark)
        return QColor(cueShown ? QStringLiteral("#3D3D3B") : QStringLiteral("#1C1C1B"));
    return QColor(cueShown ? QStringLiteral("#C2C2C1") : QStringLiteral("#D7D7D6"));
}

// Takes no identifier from selectedTabChanged: buildPage reads the controller's selection, which
// must therefore be set before that signal is sent.
void SettingsView::showPage()
{
    if (m_page) {
        // Leaving a page stores what it holds; the next visit starts afresh.
        m_page->apply();
        m_page->hide();
        // The call may come from the old page's own tabRequested signal, so deleting it at once
        // would destroy the sender while it is still emitting.
        m_page->deleteLater();
    }
    m_page = m_controller.buildPage(m_detail);
    m_pageHost->addWidget(m_page);
    m_page->show();
    m_handle->raise();
}

void SettingsView::placeHandle()
{
    const int divider = m_sidebar->width();
    m_handle->setGeometry(divider - SidebarEdgeHandle::kWidth / 2, 0, SidebarEdgeHandle::kWidth, height());
    m_handle->raise();
    update();
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHandle();
}

void SettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(rect(), blackAt(0.04));
}

} // namespace velm
