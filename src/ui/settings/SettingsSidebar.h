#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class SettingsWindowController;
class SidebarRow;
class SidebarWhatsNewStack;

/// The settings window's sidebar: the page rows and gaps, and the
/// what's-new cards at its foot. 185 points wide, 60 while collapsed, the
/// change animated on the window's curve (at once with reduced motion).
class SettingsSidebar : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 185;
    static constexpr int kCollapsedWidth = 60;
    static constexpr int kCollapseMs = 300;
    /// Room above the rows (the window manager draws the window buttons).
    static constexpr int kTopGap = 16;

    explicit SettingsSidebar(SettingsWindowController& controller, QWidget* parent = nullptr);

    QList<SidebarRow*> rows() const { return m_rows; }
    SidebarRow* row(const QString& tabID) const;
    SidebarWhatsNewStack* whatsNew() const { return m_whatsNew; }
    /// The width it is at or is animating to.
    int targetWidth() const { return m_collapsed ? kCollapsedWidth : kExpandedWidth; }
    bool isCollapsed() const { return m_collapsed; }
    QVariantAnimation* widthAnimation() const { return m_widthAnimation; }

signals:
    /// The width changed (every frame of the animation).
    void widthChanged(int width);

private:
    void showSelection(const QString& tabID);
    void setCollapsed(bool collapsed, bool animated);

    SettingsWindowController& m_controller;
    QList<SidebarRow*> m_rows;
    SidebarWhatsNewStack* m_whatsNew;
    bool m_collapsed = false;
    QVariantAnimation* m_widthAnimation;
};

} // namespace velm
