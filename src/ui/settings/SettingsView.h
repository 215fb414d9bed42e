#pragma once

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVBoxLayout;

namespace velm {

class SettingsPage;
class SettingsSidebar;
class SettingsWindowController;
class SidebarEdgeHandle;

/// The settings window's root view: the sidebar, the divider with its edge
/// handle, and the selected page on the detail backdrop. It shows what its
/// controller holds and sends the user's choices back to it. A page is built
/// afresh whenever another page is selected, so each visit starts from the
/// page's initial state.
class SettingsView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 750;
    static constexpr qreal kWindowCornerRadius = 12;

    explicit SettingsView(SettingsWindowController& controller, QWidget* parent = nullptr);

    SettingsSidebar* sidebar() const { return m_sidebar; }
    SidebarEdgeHandle* edgeHandle() const { return m_handle; }
    SettingsPage* page() const { return m_page; }
    /// The divider's colour for the appearance and the cue.
    static QColor dividerColor(bool dark, bool cueShown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showPage();
    void placeHandle();

    SettingsWindowController& m_controller;
    SettingsSidebar* m_sidebar;
    QWidget* m_detail;
    QVBoxLayout* m_pageHost;
    SidebarEdgeHandle* m_handle;
    QPointer<SettingsPage> m_page;
};

} // namespace velm
