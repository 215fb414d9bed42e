#pragma once

#include "ui/settings/SettingsPageBuilder.h"
#include "ui/settings/SettingsViewTab.h"

#include <QObject>
#include <QPointer>

namespace velm {

class DelayScheduler;
class NotificationCenter;
class SettingsNavigation;
class SettingsPage;
class SettingsView;
class WhatsNewStore;

/// The settings window's controller: which page is shown, the one way to
/// change it (`selectTab`), the pending page from elsewhere, the sidebar's
/// collapse, and the root view, built once and kept so the selection
/// survives closing the window. The view binds to its properties and sends
/// its intents here. Main thread only.
class SettingsWindowController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedTabID READ selectedTabID NOTIFY selectedTabChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY sidebarCollapsedChanged)
public:
    /// What the window is built from.
    struct Dependencies {
        SettingsNavigation& navigation;
        NotificationCenter& bus;
        WhatsNewStore& whatsNew;
        /// The pages, by identifier.
        SettingsPageBuilder pages;
        /// Delays of the sidebar's edge cue and the what's-new dismissal;
        /// Qt's timers when null.
        DelayScheduler* scheduler = nullptr;
    };

    explicit SettingsWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    QString selectedTabID() const { return m_selectedTabID; }
    bool sidebarCollapsed() const;

    /// The root view, built on the first call and kept (owned by `window`
    /// when given, else by the caller).
    SettingsView* view(QWidget* window = nullptr);
    SettingsView* existingView() const;
    /// A new page for the selected identifier.
    SettingsPage* buildPage(QWidget* parent) const;
    /// Adds (or replaces) a page's factory after the window's controller is
    /// made: areas built later than the window (the meetings) add theirs so.
    /// The page shown now is not rebuilt.
    void addPage(SettingsViewTab tab, SettingsPageBuilder::Factory factory);

    WhatsNewStore& whatsNew() const { return m_dependencies.whatsNew; }
    DelayScheduler& scheduler() const;

public slots:
    /// The only way the page changes. Selecting the page already shown posts
    /// "settingsTabReselected" (object: its identifier) on a later turn.
    void selectTab(velm::SettingsViewTab tab);
    void toggleSidebar();

signals:
    void selectedTabChanged(const QString& tabID);
    void sidebarCollapsedChanged(bool collapsed);

private:
    void applyPendingTab();

    Dependencies m_dependencies;
    QString m_selectedTabID = QStringLiteral("home");
    QPointer<SettingsView> m_view;
};

} // namespace velm
