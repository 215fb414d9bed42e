/*
 * Builds a column of tab rows from the shared entry list, with the what's-new stack below a
 * stretch, and keeps it in step with the controller. A row's click goes to the controller, and the
 * lit row follows from its selectedTabChanged signal. Collapse takes the same road: the
 * controller's signal sets a target width, and widthChanged tells of each step on the way there.
 */
#include "ui/settings/SettingsSidebar.h"

#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/settings/SettingsWindowController.h"
#include "ui/settings/SidebarRow.h"
#include "ui/settings/SidebarWhatsNewStack.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velm {

SettingsSidebar::SettingsSidebar(SettingsWindowController& controller, QWidget* parent)
    : WidgetBase(parent), m_controller(controller), m_widthAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SettingsSidebar"));
    auto* stack = new QVBoxLayout(this);
    // 12 leading and 13.5 trailing in the design; whole points here.
    stack->setContentsMargins(12, 1 + kTopGap, 13, 9);
    stack->setSpacing(0);
    for (const SettingsSidebarEntry& entry : settingsSidebarEntries()) {
        if (!entry.tab) {
            stack->addSpacing(int(entry.gap));
            continue;
        }
        auto* row = new SidebarRow(entry, this);
        const SettingsViewTab tab = *entry.tab;
        connect(row, &SidebarRow::clicked, &controller, [&controller, tab] { controller.selectTab(tab); });
        stack->addWidget(row);
        m_rows << row;
    }
    stack->addStretch(1);
    m_whatsNew = new SidebarWhatsNewStack(controller, this);
    stack->addWidget(m_whatsNew);

    m_widthAnimation->setDuration(kCollapseMs);
    m_widthAnimation->setEasingCurve(TimingCurves::cubic(0.215, 0.61, 0.355, 1));
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setFixedWidth(value.toInt());
        emit widthChanged(value.toInt());
    });

    connect(&controller, &SettingsWindowController::selectedTabChanged, this, &SettingsSidebar::showSelection);
    connect(&controller, &SettingsWindowController::sidebarCollapsedChanged, this,
            [this](bool collapsed) { setCollapsed(collapsed, !ReducedMotion::shared().isOn()); });
    showSelection(controller.selectedTabID());
    setCollapsed(controller.sidebarCollapsed(), false);
}

// Null for a page that has no row of its own, even one that lights another row: "history" finds
// nothing although it lights the home row.
SidebarRow* SettingsSidebar::row(const QString& tabID) const
{
    for (SidebarRow* row : m_rows) {
        if (rawValue(row->tab()) == tabID)
            return row;
    }
    return nullptr;
}

void SettingsSidebar::showSelection(const QString& tabID)
{
    for (SidebarRow* row : std::as_const(m_rows))
        row->setLit(sidebarRowIsLit(row->tab(), tabID));
}

void SettingsSidebar::setCollapsed(bool collapsed, bool animated)
{
    // Stored first, because targetWidth() reads it.
    m_collapsed = collapsed;
    for (SidebarRow* row : std::as_const(m_rows))
        row->setCollapsed(collapsed);
    m_whatsNew->setSidebarCollapsed(collapsed);
    // A change halfway starts from the width reached so far: stopped at 120 on the way to 60, the
    // sidebar opens from 120 to 185.
    m_widthAnimation->stop();
    const int target = targetWidth();
    // The signal is sent on this direct path too, so a listener need not know whether the change
    // was animated.
    if (!animated || width() == target || !isVisible()) {
        setFixedWidth(target);
        emit widthChanged(target);
        return;
    }
    m_widthAnimation->setStartValue(width());
    m_widthAnimation->setEndValue(target);
    m_widthAnimation->start();
}

} // namespace velm
