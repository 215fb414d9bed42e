#pragma once

#include "ui/settings/SettingsViewTab.h"

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// One row of the settings sidebar: the page's icon on its coloured tile
/// and, while the sidebar is expanded, its title; lit while its page (or a
/// page that belongs to it) is shown. A click asks for its page.
class SidebarRow : public ButtonBase {
    Q_OBJECT
public:
    static constexpr int kTileSize = 19;
    static constexpr qreal kTileRadius = 5;
    static constexpr int kPadding = 8;
    static constexpr qreal kBackgroundRadius = 12;

    SidebarRow(const SettingsSidebarEntry& entry, QWidget* parent = nullptr);

    SettingsViewTab tab() const { return *m_entry.tab; }
    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(kTileSize + 2 * kPadding, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsSidebarEntry m_entry;
    bool m_lit = false;
    bool m_collapsed = false;
};

} // namespace velm
