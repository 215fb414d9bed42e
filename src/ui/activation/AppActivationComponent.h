#pragma once

#include "ui/activation/ActivationApp.h"
#include "ui/activation/ActivationCategory.h"
#include "ui/activation/ActivationItem.h"
#include "ui/activation/ActivationResultsPanel.h"
#include "ui/activation/ActivationSearchField.h"
#include "ui/panel/Panel.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;

namespace velm {

class ActivationAppSource;
class ActivationChipView;
class FaviconFetcher;
class FlowLayout;
class InstalledAppIconIndex;
class PanelEnvironment;

/// The section in which the user picks the applications and websites that
/// switch a mode on: an explanation, the search row with its floating
/// results panel, and the chosen items as chips. It edits two lists of the
/// mode's working copy and reports every change; storing is the editor's.
/// Main thread only.
class AppActivationComponent : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ActivationAppSource& source;
        InstalledAppIconIndex& icons;
        /// Null: websites keep their symbol.
        FaviconFetcher* favicons = nullptr;
        /// Null: the shared one.
        PanelEnvironment* panelEnvironment = nullptr;
    };

    static constexpr int kMaxFilteredApps = 8;
    static constexpr int kClearAllThreshold = 6;

    AppActivationComponent(Dependencies dependencies, QStringList activationApps, QStringList activationSites,
                           QWidget* parent = nullptr);
    ~AppActivationComponent() override;

    const QStringList& activationApps() const { return m_apps; }
    const QStringList& activationSites() const { return m_sites; }
    /// The mode changed elsewhere: the chips follow.
    void setActivation(const QStringList& apps, const QStringList& sites);

    ActivationSearchState searchState() const;
    QList<ActivationItem> chosenItems() const;
    QList<ActivationCategory> filteredCategories() const;
    QList<ActivationApp> filteredApps() const;
    QList<ActivationApp> offeredTopApps() const;
    QString chipDisplayName(const ActivationItem& item) const;
    QString explanationText() const;

    void addApp(const QString& name);
    void addWebsite(const QString& domain);
    void addCategory(const QString& categoryId);
    void removeItem(const ActivationItem& item);
    void clearAll();
    void submitSearch();
    void openPanel();
    void closePanel();

    ActivationSearchField* searchField() const { return m_field; }
    QWidget* searchRow() const { return m_row; }
    QList<ActivationChipView*> chips() const { return m_chips; }
    QPushButton* clearAllButton() const { return m_clearAll; }
    Panel* panel() const { return m_panel; }
    ActivationResultsPanel* resultsPanel() const { return m_results; }
    bool isSearchFocused() const { return m_searchFocused; }

signals:
    void activationAppsEdited(const QStringList& apps);
    void activationSitesEdited(const QStringList& sites);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncInsertionOrder();
    void rebuildChips();
    void resetSearch();
    void setSearchFocused(bool focused);
    void searchTextChanged();
    void mapTopApps();

    Dependencies m_deps;
    QStringList m_apps;
    QStringList m_sites;
    QList<ActivationItem> m_insertionOrder;
    QList<ActivationApp> m_topApps;
    ActivationArrowKeyHandler m_handler;
    QLabel* m_explanation;
    QWidget* m_row;
    ActivationSearchField* m_field;
    QWidget* m_chipBox;
    FlowLayout* m_flow;
    QPushButton* m_clearAll;
    QList<ActivationChipView*> m_chips;
    QPointer<Panel> m_panel;
    QPointer<ActivationResultsPanel> m_results;
    QMetaObject::Connection m_panelClosed;
    bool m_searchFocused = false;
    bool m_suppressPanel = false;
};

} // namespace velm
