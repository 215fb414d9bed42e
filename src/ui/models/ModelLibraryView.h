#pragma once

#include "catalog/Model.h"
#include "ui/models/ModelFilterPanels.h"
#include "ui/models/ModelLibraryFilters.h"
#include "ui/models/ModelLibrarySheetMode.h"
#include "ui/panel/Panel.h"
#include "ui/settings/SettingsPage.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velm {

class CustomModelEndpoints;
class ModeManager;
class ModelLibraryHeader;
class ModelLibraryRow;
class ModelLibraryRowStack;
class ModelLibraryTopBar;
class ModelManager;
class NotificationCenter;
class OlderModelsDisclosure;
class OrganizationPolicySource;
class PanelEnvironment;
class SettingsManager;
class SettingsScrollView;
class SideSheet;
class TopBar;
class WarningState;

/// The "Models library" page: the catalogue's voice and language models as
/// a sortable table with search, quick filters, a provider filter and
/// favourites; each row's icon downloads, cancels or deletes with live
/// progress; older models below a disclosure; a side sheet with a model's
/// details or the form that adds a model by its endpoint. The lists and the
/// download state are the catalogue's; the page keeps only its own choices
/// (search, filters, sort, the sheet), which start afresh with each page.
class ModelLibraryView : public SettingsPage {
    Q_OBJECT
public:
    struct Dependencies {
        ModelManager& models;
        SettingsManager& settings;
        ModeManager& modes;
        NotificationCenter& bus;
        /// The delete and "use in all modes" confirmations.
        WarningState& warnings;
        /// The hosts and the network the custom model form tests through.
        CustomModelEndpoints& endpoints;
        /// Where installed models live (the "downloaded" filter checks it).
        QString supportFolder;
        /// Null: no organisation policy, cloud models allowed.
        const OrganizationPolicySource* organizationPolicy = nullptr;
        /// The organisation's name for its managed models; none without one.
        std::function<std::optional<QString>()> organizationName = {};
        /// Null: the shared panel environment.
        PanelEnvironment* panelEnvironment = nullptr;
    };

    explicit ModelLibraryView(Dependencies dependencies, QWidget* parent = nullptr);
    ~ModelLibraryView() override;

    QString title() const override;

    // The page's intents, as its controls send them.
    void setSearchText(const QString& text);
    void selectSortColumn(ModelSortColumn column);
    void setActiveQuickFilters(const QSet<ModelQuickFilter>& filters);
    void removeQuickFilter(ModelQuickFilter filter);
    void setProviderFilter(const ModelProviderFilter& filter);
    void clearProviderFilter();
    void toggleQuickFilterPanel();
    void toggleProviderPanel(QRectF anchor);
    void closeFilterPanels();
    void openCustomModelForm();
    void openDetails(const Model& model);
    void editCustomModel(const Model& model);
    void closeSheet();
    void closeSheetOnTabReselect();
    void toggleOlderModels();
    void toggleFavorite(const QString& modelID);

    // What the page shows now, for its tests.
    const ModelLibraryState& state() const { return m_state; }
    const std::optional<ModelLibrarySheetMode>& sheetMode() const { return m_sheetMode; }
    bool showsOlderModels() const { return m_showOlderModels; }
    QList<Model> filteredModels() const;
    QList<Model> olderModels() const;
    QList<ModelProviderFilter> providerOptions() const;
    /// The rows in the order shown (older models last, when open).
    QList<ModelLibraryRow*> rows() const;
    ModelLibraryRow* row(const QString& modelID) const;
    ModelLibraryTopBar* topBar() const { return m_bar; }
    ModelLibraryHeader* header() const { return m_header; }
    OlderModelsDisclosure* olderModelsDisclosure() const { return m_disclosure; }
    SideSheet* sheet() const { return m_sheet; }
    SettingsScrollView* scrollView() const { return m_scroll; }
    Panel* quickFilterPanel() const { return m_quickFilterPanel; }
    Panel* providerPanel() const { return m_providerPanel; }
    QuickFilterPanelContent* quickFilterPanelContent() const { return m_quickFilterContent; }
    ProviderFilterPanelContent* providerPanelContent() const { return m_providerContent; }

    /// Whether the details of `model` use the custom endpoint panel: its
    /// provider is exactly the custom or the local server's preset.
    static bool showsCustomDetails(const Model& model);
    /// The providers the custom model form offers, in order.
    static QList<IntelligenceProvider> bringYourOwnKeyProviders(const CustomModelEndpoints& endpoints);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    ModelLibraryCatalog catalog() const;
    /// Reads the catalogue afresh and re-lists the rows.
    void refreshList();
    /// Re-lists the rows from the catalogue as last read: a keystroke changes
    /// only the search, and every change of the catalogue refreshes.
    void relist();
    void refreshDownloads();
    void refreshFilterControls();
    void setSheetMode(std::optional<ModelLibrarySheetMode> mode, bool animate);
    QWidget* makeSheetHost();
    void fillSheet();
    QWidget* sheetContent();
    ModelLibraryRow* makeRow(const Model& model, ModelLibraryRowStack* stack);
    void rowIconClicked(const Model& model);

    Dependencies m_deps;
    ModelLibraryState m_state;
    bool m_showOlderModels = false;
    std::optional<ModelLibrarySheetMode> m_sheetMode;
    std::optional<QString> m_hoveredModelID;

    TopBar* m_topBar = nullptr;
    ModelLibraryTopBar* m_bar = nullptr;
    SettingsScrollView* m_scroll = nullptr;
    ModelLibraryHeader* m_header = nullptr;
    ModelLibraryRowStack* m_rowStack = nullptr;
    ModelLibraryRowStack* m_olderStack = nullptr;
    OlderModelsDisclosure* m_disclosure = nullptr;
    QHash<QString, ModelLibraryRow*> m_rows;
    QHash<QString, ModelLibraryRow*> m_olderRows;
    /// Rows filtered out, hidden in their stack and kept for the next
    /// keystroke that shows them again; dropped when their model leaves the
    /// catalogue.
    QHash<QString, ModelLibraryRow*> m_spareRows;
    QHash<QString, ModelLibraryRow*> m_spareOlderRows;
    QList<ModelLibraryRow*> m_orderedRows;
    std::optional<ModelLibraryCatalog> m_listedCatalog;
    SideSheet* m_sheet = nullptr;
    QPointer<QWidget> m_sheetHost;
    QPointer<Panel> m_quickFilterPanel;
    QPointer<Panel> m_providerPanel;
    QPointer<QuickFilterPanelContent> m_quickFilterContent;
    QPointer<ProviderFilterPanelContent> m_providerContent;
};

} // namespace velm
