#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace velm {

/// The settings window's state that the rest of the application shares:
/// the page someone wants shown, the page shown, and whether the sidebar is
/// collapsed. The composition root keeps it in step with the application
/// state; the window's controller consumes the pending page. Main thread only.
class SettingsNavigation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pendingTab READ pendingTab WRITE setPendingTab NOTIFY pendingTabChanged)
    Q_PROPERTY(QString currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY sidebarCollapsedChanged)
public:
    static constexpr auto kSidebarCollapsedKey = "settingsSidebarCollapsed";

    using QObject::QObject;

    /// A stored collapsed flag: only a Boolean true collapses; anything
    /// else (absent, text, a number) reads as expanded.
    static bool collapsedFromStored(const QVariant& stored);

    /// Empty: none.
    QString pendingTab() const { return m_pendingTab; }
    void setPendingTab(const QString& tab);
    QString currentTab() const { return m_currentTab; }
    void setCurrentTab(const QString& tab);
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);

signals:
    void pendingTabChanged();
    void currentTabChanged();
    void sidebarCollapsedChanged();

private:
    QString m_pendingTab;
    QString m_currentTab = QStringLiteral("home");
    bool m_sidebarCollapsed = false;
};

} // namespace velm
