/*
 * Shows the models in two stacks of rows, current and older, and opens a model's details or the
 * custom model form in a side sheet. The search text, sort order and filters live in m_state;
 * relist() runs them as a query over a snapshot of the catalogue and fills the stacks from the
 * result. refreshList() drops that snapshot first, while relist() by itself reuses it. The top bar
 * and the two floating filter panels send changes to the setters here, and refreshFilterControls()
 * writes the filters back to them. m_sheetMode says what the sheet holds and is changed in
 * setSheetMode() alone.
 */
#include "ui/models/ModelLibraryView.h"

#include "catalog/ModelManager.h"
#include "catalog/OrganizationPolicySource.h"
#include "modes/SettingsManager.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/SideSheet.h"
#include "ui/models/CustomModelDetailsPanel.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/CustomModelFormView.h"
#include "ui/models/ModelDetailsPanel.h"
#include "ui/models/ModelFilterPanels.h"
#include "ui/models/ModelLibraryRow.h"
#include "ui/models/ModelLibraryRowStack.h"
#include "ui/kit/TabOrder.h"
#include "ui/models/ModelLibraryTopBar.h"
#include "ui/models/ModelRowActions.h"
#include "ui/panel/Panel.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopBar.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QVBoxLayout>

namespace velm {

namespace {

/// The side sheet's content at its width, with the sheet insets for the
/// custom model panels.
QWidget* sheetFrame(QWidget* content, bool insets)
{
    // The frame starts without a parent and takes over the content; the caller gives it a parent
    // by adding it to the sheet's layout.
    auto* frame = new QWidget;
    frame->setFixedWidth(ModelDetailsPanel::kWidth);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(insets ? 20 : 0, insets ? 16 : 0, insets ? 20 : 0, 0);
    column->addWidget(content);
    return frame;
}

} // namespace

ModelLibraryView::ModelLibraryView(Dependencies dependencies, QWidget* parent)
    : SettingsPage(parent), m_deps(dependencies)
{
    setObjectName(QStringLiteral("ModelLibraryView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_scroll = new SettingsScrollView({16, 4, 20, 550}, true, this);
    stack->addWidget(m_scroll);
    QVBoxLayout* column = m_scroll->column();
    column->setSpacing(0);
    m_header = new ModelLibraryHeader(m_scroll->columnWidget());
    connect(m_header, &ModelLibraryHeader::columnClicked, this, &ModelLibraryView::selectSortColumn);
    column->addWidget(m_header);
    m_rowStack = new ModelLibraryRowStack(m_scroll->columnWidget());
    column->addWidget(m_rowStack);
    m_disclosure = new OlderModelsDisclosure(m_scroll->columnWidget());
    connect(m_disclosure, &QAbstractButton::clicked, this, &ModelLibraryView::toggleOlderModels);
    column->addWidget(m_disclosure);
    m_olderStack = new ModelLibraryRowStack(m_scroll->columnWidget());
    column->addWidget(m_olderStack);
    // Takes up the height left over, so that a short list stays at the top.
    column->addStretch(1);

    m_topBar = new TopBar(title(), {}, false, this);
    m_bar = new ModelLibraryTopBar(m_topBar);
    m_topBar->setTrailing(m_bar);
    // The policy is read here, as the page is built; the button is hidden when cloud models are
    // not allowed.
    m_bar->setBringYourOwnKeyShown(cloudModelsAllowed(m_deps.organizationPolicy));
    connect(m_bar, &ModelLibraryTopBar::searchTextChanged, this, &ModelLibraryView::setSearchText);
    connect(m_bar, &ModelLibraryTopBar::filtersClicked, this, &ModelLibraryView::toggleQuickFilterPanel);
    connect(m_bar, &ModelLibraryTopBar::bringYourOwnKeyClicked, this, &ModelLibraryView::openCustomModelForm);
    connect(m_bar, &ModelLibraryTopBar::providerFilterRemoved, this, &ModelLibraryView::clearProviderFilter);
    connect(m_bar, &ModelLibraryTopBar::quickFilterRemoved, this, &ModelLibraryView::removeQuickFilter);

    // The sheet gets a function and not a widget, so its content can be made when it is needed.
    // makeSheetHost() then reads m_sheetMode, which must be set by that time.
    m_sheet = new SideSheet(this, [this] { return makeSheetHost(); });
    connect(m_sheet, &SideSheet::presentedChanged, this, [this](bool presented) {
        // Covers a sheet that closes on its own. When setSheetMode() closes it, the mode is
        // already empty at this point and the call is not repeated.
        if (!presented && m_sheetMode)
            setSheetMode(std::nullopt, false);
    });
    new WarningModalOverlay(this, m_deps.warnings);

    connect(&m_deps.models, &ModelManager::voiceModelsChanged, this, &ModelLibraryView::refreshList);
    connect(&m_deps.models, &ModelManager::languageModelsChanged, this, &ModelLibraryView::refreshList);
    connect(&m_deps.models, &ModelManager::downloadStateChanged, this, [this] {
        // Only the "downloaded" filter depends on the download state.
        if (m_state.activeQuickFilters.contains(ModelQuickFilter::downloaded))
            refreshList();
        else
            refreshDownloads();
    });
    connect(&m_deps.models, &ModelManager::downloadStatusTick, this, &ModelLibraryView::refreshDownloads);
    connect(&m_deps.settings, &SettingsManager::activeSettingsChanged, this, &ModelLibraryView::refreshList);
    m_deps.bus.addObserver(QString(notifications::settingsTabReselected), this,
                           [this](const Notification&) { closeSheetOnTabReselect(); });
    // Both calls write to the bar, the header and the stacks, so they come after everything above
    // is made.
    refreshFilterControls();
    refreshList();
}

ModelLibraryView::~ModelLibraryView()
{
    // The panels are created without the page as their parent and would not go away with it.
    closeFilterPanels();
}

QString ModelLibraryView::title() const
{
    return tr("Models library");
}

bool ModelLibraryView::showsCustomDetails(const Model& model)
{
    // Models of these two providers open the panel that offers editing; the rest get the general
    // details panel.
    return model.provider == IntelligenceProvider::custom() || model.provider == IntelligenceProvider::ollama();
}

QList<IntelligenceProvider> ModelLibraryView::bringYourOwnKeyProviders(const CustomModelEndpoints& endpoints)
{
    return endpoints.providers();
}

ModelLibraryCatalog ModelLibraryView::catalog() const
{
    // Reads everything anew on each call. The getters below use it too, so their answers can be
    // newer than the rows on show, which come from m_listedCatalog.
    return ModelLibraryCatalog::from(m_deps.models, m_deps.settings.activeSettings().favoriteModelIDs,
                                     m_deps.supportFolder);
}

QList<Model> ModelLibraryView::filteredModels() const
{
    const ModelLibraryCatalog snapshot = catalog();
    return ModelLibraryQuery(snapshot, m_state).filteredModels();
}

QList<Model> ModelLibraryView::olderModels() const
{
    const ModelLibraryCatalog snapshot = catalog();
    return ModelLibraryQuery(snapshot, m_state).olderModels();
}

QList<ModelProviderFilter> ModelLibraryView::providerOptions() const
{
    const ModelLibraryCatalog snapshot = catalog();
    return ModelLibraryQuery(snapshot, m_state).providerOptions();
}

QList<ModelLibraryRow*> ModelLibraryView::rows() const
{
    // The rows as shown from top to bottom; older models are among them while their section is
    // open.
    return m_orderedRows;
}

ModelLibraryRow* ModelLibraryView::row(const QString& modelID) const
{
    // Looks among the listed rows. A row set aside by a filter is not found, and the result is
    // then null.
    if (ModelLibraryRow* found = m_rows.value(modelID))
        return found;
    return m_olderRows.value(modelID);
}

ModelLibraryRow* ModelLibraryView::makeRow(const Model& model, ModelLibraryRowStack* stack)
{
    auto* row = new ModelLibraryRow(model, stack);
    const QString id = model.id;
    // Asks the row for its model at the time of the click, since relist() may have given it a
    // newer one. The id can be captured, because a row is kept under the same model id for as long
    // as it lives.
    connect(row, &ModelLibraryRow::clicked, this, [this, row] { openDetails(row->model()); });
    connect(row, &ModelLibraryRow::favoriteToggled, this, [this, id] { toggleFavorite(id); });
    connect(row, &ModelLibraryRow::iconClicked, this, [this, row] { rowIconClicked(row->model()); });
    // When the pointer moves from row A to row B, B may report first. A's late report then finds
    // B's id stored and leaves it alone.
    connect(row, &ModelLibraryRow::hoveredChanged, this, [this, id](bool hovered) {
        if (hovered)
            m_hoveredModelID = id;
        else if (m_hoveredModelID == id)
            m_hoveredModelID.reset();
    });
    return row;
}

void ModelLibraryView::refreshList()
{
    // With the snapshot gone, relist() reads the catalogue again and brings every row it places up
    // to date. Use this when models, settings or downloads may have changed; relist() is enough
    // when only m_state has.
    m_listedCatalog.reset();
    relist();
}

void ModelLibraryView::relist()
{
    // Rows listed last time from the same catalogue already show its model
    // and download; only rows that come back or are new are brought up to date.
    const bool freshCatalog = !m_listedCatalog;
    if (freshCatalog)
        m_listedCatalog = catalog();
    const ModelLibraryCatalog& snapshot = *m_listedCatalog;
    const ModelLibraryQuery query(snapshot, m_state);
    const QList<Model> current = query.filteredModels();
    const QList<Model> older = query.olderModels();
    const QSet<QString> favorites(snapshot.favoriteModelIDs.cbegin(), snapshot.favoriteModelIDs.cend());
    const std::optional<QString> selectedID = m_sheetMode && m_sheetMode->kind() == ModelLibrarySheetMode::Kind::detail
                                                  ? std::optional(m_sheetMode->id())
                                                  : std::nullopt;

    // Rows keep their widgets by model id; each stack is refilled in order.
    // A row is made only for a model shown for the first time: a filtered
    // out row waits, hidden, with its laid-out text.
    const auto place = [&](const QList<Model>& models, QHash<QString, ModelLibraryRow*>& rows,
                           QHash<QString, ModelLibraryRow*>& spare, ModelLibraryRowStack* stack, bool shown) {
        // Takes each model's row from the listed ones, then from the spare ones, and makes one if
        // neither has it. What is left in rows afterwards is no longer shown and moves to spare.
        // With rows a, b, c and a result of b, d, the row b stays, d is found or made, and a and c
        // are set aside. When shown is false, all of them are.
        QHash<QString, ModelLibraryRow*> kept;
        QList<ModelLibraryRow*> placed;
        if (shown) {
            for (const Model& model : models) {
                ModelLibraryRow* row = rows.take(model.id);
                // Worked out before the spare rows are tried: a row that was set aside has missed
                // updates and must be filled again even under the same snapshot.
                const bool upToDate = row && !freshCatalog;
                if (!row)
                    row = spare.take(model.id);
                if (!row)
                    row = makeRow(model, stack);
                row->setFavorite(favorites.contains(model.id));
                // selectedID is set for a details sheet alone, so m_sheetMode is not read here
                // while it is empty.
                row->setSelected(selectedID && m_sheetMode->model()->id == model.id);
                if (!upToDate) {
                    row->setModel(model);
                    // Set while hidden, a row that shows again does not swap its icon in.
                    row->setDownload(rowIconState(model, m_deps.models), m_deps.models.downloadStatus(model));
                }
                placed.append(row);
                kept.insert(model.id, row);
                m_orderedRows.append(row);
            }
        }
        spare.insert(rows);
        rows = kept;
        stack->setRows(placed);
    };
    // place() appends to this list, current models first, so it has to start empty.
    m_orderedRows.clear();
    place(current, m_rows, m_spareRows, m_rowStack, true);
    // Marks where the older rows begin, which is where the disclosure belongs in the tab order.
    const qsizetype currentRows = m_orderedRows.size();
    place(older, m_olderRows, m_spareOlderRows, m_olderStack, m_showOlderModels);
    // Tab reads the page as it shows: the bar over the list, the sort
    // header, the rows in their order now, the disclosure, the older rows.
    // Rows are made as they first show and move when the list is sorted.
    QList<QWidget*> order{m_scroll};
    order << TabOrder::madeOrderOf(m_topBar) << TabOrder::madeOrderOf(m_header);
    for (qsizetype i = 0; i < m_orderedRows.size(); ++i) {
        if (i == currentRows)
            order << m_disclosure;
        order << m_orderedRows[i]->madeOrder();
    }
    // Without older rows the loop above does not reach that position, so the disclosure goes last.
    // With 3 current and 2 older rows it is added at index 3 instead, and this test fails.
    if (currentRows == m_orderedRows.size())
        order << m_disclosure;
    TabOrder::arrange(order);
    // Only a catalogue read afresh can have dropped a model.
    if (freshCatalog) {
        // Collected from the whole snapshot and not from the query's result; otherwise rows that
        // are just filtered out would be thrown away. Rows of dropped models are among the spare
        // ones by now, since place() moved them there.
        QSet<QString> catalogued;
        for (const QList<Model>* list : {&snapshot.voiceModels, &snapshot.languageModels}) {
            for (const Model& model : *list)
                catalogued.insert(model.id);
        }
        for (QHash<QString, ModelLibraryRow*>* spare : {&m_spareRows, &m_spareOlderRows}) {
            for (auto row = spare->begin(); row != spare->end();) {
                if (catalogued.contains(row.key())) {
                    ++row;
                    continue;
                }
                // Deleting later keeps the row alive until control is back in the event loop, so a
                // refresh that began in a row's own signal does not destroy its sender.
                row.value()->deleteLater();
                // Erasing returns the next entry, which is why the loop header does not advance
                // the iterator.
                row = spare->erase(row);
            }
        }
    }
    m_disclosure->setVisible(!older.isEmpty());
    m_disclosure->setExpanded(m_showOlderModels);
    m_header->setSort(m_state.sortColumn, m_state.sortAscending);
    // The column holds a handful of items: laid out at once, the rows stand
    // where they show before the next paint.
    if (QLayout* column = m_scroll->columnWidget()->layout())
        column->activate();
}

void ModelLibraryView::refreshDownloads()
{
    // The listed catalogue holds the download state it was read with.
    m_listedCatalog.reset();
    // Updates the listed rows where they stand, with no new query and no change of order. Spare
    // rows can be passed over: the snapshot is gone, so the next relist() fills every row it
    // places.
    for (ModelLibraryRow* row : std::as_const(m_orderedRows)) {
        const Model& model = row->model();
        row->setDownload(rowIconState(model, m_deps.models), m_deps.models.downloadStatus(model));
    }
}

void ModelLibraryView::refreshFilterControls()
{
    // The bar and an open quick filter panel are both written from m_state, so a filter removed
    // through its chip is also cleared in the panel. The search field is off while the sheet has a
    // mode.
    m_bar->showFilters(m_state.providerFilter, m_state.activeQuickFilterList());
    m_bar->setSearchEnabled(!m_sheetMode.has_value());
    if (m_quickFilterContent) {
        m_quickFilterContent->setActiveFilters(m_state.activeQuickFilters);
        m_quickFilterContent->setProviderLabel(m_state.providerFilter.provider
                                                   ? std::optional(m_state.providerFilter.provider->displayName())
                                                   : std::nullopt);
    }
}

void ModelLibraryView::setSearchText(const QString& text)
{
    // An unchanged text costs no new query.
    if (m_state.searchText == text)
        return;
    m_state.searchText = text;
    // Only the query has changed, so the snapshot is kept and the rows that stay listed are not
    // filled again. Typing therefore does not read the catalogue for every letter, unless a
    // refresh has dropped the snapshot in between.
    relist();
}

void ModelLibraryView::selectSortColumn(ModelSortColumn column)
{
    m_state.selectSortColumn(column);
    refreshList();
}

void ModelLibraryView::setActiveQuickFilters(const QSet<ModelQuickFilter>& filters)
{
    // Besides saving work, this ends an echo: refreshFilterControls() hands the filters back to
    // the panel's content, and if that reports them as changed, the sets are equal here.
    if (m_state.activeQuickFilters == filters)
        return;
    m_state.activeQuickFilters = filters;
    refreshFilterControls();
    refreshList();
}

void ModelLibraryView::removeQuickFilter(ModelQuickFilter filter)
{
    // Works on a copy. Removing the filter from m_state directly would make the two sets equal in
    // setActiveQuickFilters(), and nothing would be refreshed.
    QSet<ModelQuickFilter> filters = m_state.activeQuickFilters;
    filters.remove(filter);
    setActiveQuickFilters(filters);
}

void ModelLibraryView::setProviderFilter(const ModelProviderFilter& filter)
{
    m_state.providerFilter = filter;
    refreshFilterControls();
    refreshList();
}

void ModelLibraryView::clearProviderFilter()
{
    setProviderFilter(ModelProviderFilter::all());
}

void ModelLibraryView::closeFilterPanels()
{
    if (m_providerPanel)
        m_providerPanel->dismiss();
    if (m_quickFilterPanel)
        m_quickFilterPanel->dismiss();
    // A panel deletes itself some time after it reports that it has closed. Clearing the pointers
    // now keeps a dismissed panel from being taken for the open one.
    m_providerPanel.clear();
    m_quickFilterPanel.clear();
}

void ModelLibraryView::toggleQuickFilterPanel()
{
    // A panel that is gone and one that was made but not shown both count as closed, and the click
    // opens a new one.
    if (m_quickFilterPanel && m_quickFilterPanel->isVisible()) {
        closeFilterPanels();
        return;
    }
    closeFilterPanels();
    auto* content = new QuickFilterPanelContent(
        m_state.activeQuickFilters,
        m_state.providerFilter.provider ? std::optional(m_state.providerFilter.provider->displayName()) : std::nullopt,
        [self = QPointer<ModelLibraryView>(this)](QRectF anchor) {
            if (self)
                self->toggleProviderPanel(anchor);
        });
    m_quickFilterContent = content;
    connect(content, &QuickFilterPanelContent::activeFiltersChanged, this, &ModelLibraryView::setActiveQuickFilters);
    GlassPanelSurface* surface = glassPanel(content, 18);
    // The surface belongs to the panel and not to the page, so it does not inherit the page's
    // palette.
    surface->setPalette(palette());
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, false, surface, environment);
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    panel->setObjectName(QStringLiteral("ModelLibrary-quick-filter"));
    m_quickFilterPanel = panel;
    QWidget* button = m_bar->filtersButton();
    if (!panel->ownerWindow() || !button->isVisible())
        return; // kept unshown: the next click finds it hidden and opens a fresh one
    // The panel is placed in screen coordinates, so the button's frame is mapped to them first.
    const QRectF frame(QPointF(button->mapToGlobal(QPoint(0, 0))), QSizeF(button->size()));
    // Clicks on the button, with 5 pixels around it, are not to dismiss the panel. Otherwise the
    // panel would be gone before toggleQuickFilterPanel() ran, and the click meant to close it
    // would open another.
    panel->setExcludeFrame(frame.adjusted(-5, -5, 5, 5));
    panel->showAt(QPointF(frame.right() + GlassPanelSurface::kShadowRadius * 2 - panel->width(), frame.bottom() - 15));
}

void ModelLibraryView::toggleProviderPanel(QRectF anchor)
{
    // The provider panel is placed beside the quick filter panel and shares its excluded frames,
    // so it does not open without it.
    if (!m_quickFilterPanel)
        return;
    if (m_providerPanel && m_providerPanel->isVisible()) {
        m_providerPanel->dismiss();
        m_providerPanel.clear();
        return;
    }
    // The callback holds the page weakly, because the panel is not its child and may still exist
    // after it.
    auto* content = new ProviderFilterPanelContent(m_state.providerFilter, providerOptions(),
                                                   [self = QPointer<ModelLibraryView>(this)] {
                                                       if (self)
                                                           self->closeFilterPanels();
                                                   });
    m_providerContent = content;
    connect(content, &ProviderFilterPanelContent::selectionChanged, this, &ModelLibraryView::setProviderFilter);
    GlassPanelSurface* surface = glassPanel(content, 18);
    surface->setPalette(palette());
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, false, surface, environment);
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    panel->setObjectName(QStringLiteral("ModelLibrary-provider-filter"));
    // A click in one panel never dismisses the other; each holds the other
    // weakly, and a panel that is gone adds no frame.
    QPointer<Panel> quick = m_quickFilterPanel;
    QPointer<Panel> providers = panel;
    panel->setAdditionalExcludedScreenFrames([quick]() -> QList<QRectF> {
        if (!quick)
            return {};
        return {quick->visibleFrame()};
    });
    // The frames are asked for when they are needed and not stored, so they follow the panels. At
    // this point the provider panel has not been shown yet, hence the test for visibility.
    m_quickFilterPanel->setAdditionalExcludedScreenFrames([providers]() -> QList<QRectF> {
        if (!providers || !providers->isVisible())
            return {};
        return {providers->visibleFrame()};
    });
    m_providerPanel = panel;
    // Joins two places into a strip 1 wide: across, the left edge of the quick filter panel; down,
    // the extent of the row that was clicked. The provider panel opens to the left of the other,
    // level with that row.
    const QRectF quickContent = m_quickFilterPanel->visibleFrame();
    panel->showLeftOf(QRectF(quickContent.left(), anchor.top(), 1, anchor.height()), 4, 6);
}

void ModelLibraryView::setSheetMode(std::optional<ModelLibrarySheetMode> mode, bool animate)
{
    // A form the user leaves stops its connection test: it stores nothing
    // and closes nothing later.
    if (m_sheetHost) {
        for (auto* form : m_sheetHost->findChildren<CustomModelFormView*>())
            form->abandon();
    }
    // Set before anything below runs: refreshFilterControls(), the sheet's content and the handler
    // of presentedChanged all read it.
    m_sheetMode = std::move(mode);
    refreshFilterControls();
    const std::optional<QString> selected = m_sheetMode && m_sheetMode->kind() == ModelLibrarySheetMode::Kind::detail
                                                ? std::optional(m_sheetMode->model()->id)
                                                : std::nullopt;
    for (ModelLibraryRow* row : std::as_const(m_orderedRows))
        row->setSelected(selected == row->model().id);
    if (!m_sheetMode) {
        if (m_sheet->isPresented())
            m_sheet->setPresented(false, animate);
        return;
    }
    // A shown sheet, or one still sliding out, gets the new content at once.
    const bool mounted = !m_sheetHost.isNull();
    // With no host yet, it is makeSheetHost() that fills the new one. Whether a host existed is
    // noted before this call, so that fresh content is not built twice.
    m_sheet->setPresented(true, animate);
    if (mounted)
        fillSheet();
}

QWidget* ModelLibraryView::makeSheetHost()
{
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("modelLibrarySheet"));
    host->setFixedWidth(ModelDetailsPanel::kWidth);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    // Must be set before fillSheet(), which returns at once without a host.
    m_sheetHost = host;
    fillSheet();
    return host;
}

void ModelLibraryView::fillSheet()
{
    if (!m_sheetHost)
        return;
    QLayout* column = m_sheetHost->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The old content may be the very sender of the call that replaces it, as when the
            // edit button of the details panel leads to the form. It is hidden now and deleted
            // later, so it neither shows beside the new content nor disappears under its own
            // signal.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_sheetMode) {
        QWidget* content = sheetContent();
        column->addWidget(content);
        // The host may already be on screen, and a child added then is not visible until it is
        // shown.
        content->show();
    }
}

QWidget* ModelLibraryView::sheetContent()
{
    const ModelLibrarySheetMode mode = *m_sheetMode;
    switch (mode.kind()) {
    case ModelLibrarySheetMode::Kind::detail: {
        const Model& model = *mode.model();
        if (showsCustomDetails(model)) {
            // The edit callback keeps its own copy of the model, as the reference here ends with
            // this function, and does nothing once the page is gone.
            auto* panel = new CustomModelDetailsPanel(
                model,
                [self = QPointer<ModelLibraryView>(this), model] {
                    if (self)
                        self->editCustomModel(model);
                },
                m_deps.organizationName);
            return sheetFrame(panel, true);
        }
        auto* panel =
            new ModelDetailsPanel(model, model.type, {m_deps.models, m_deps.modes, m_deps.settings, m_deps.warnings});
        connect(panel, &ModelDetailsPanel::backRequested, this, &ModelLibraryView::closeSheet);
        return sheetFrame(panel, false);
    }
    case ModelLibrarySheetMode::Kind::editCustom:
    case ModelLibrarySheetMode::Kind::createCustom: {
        // Editing and creating use the same form and differ here in what mode.model() hands to it.
        auto* form = new CustomModelFormView(
            {m_deps.models, m_deps.settings, m_deps.endpoints, m_deps.organizationPolicy}, mode.model());
        connect(form, &CustomModelFormView::saved, this, &ModelLibraryView::closeSheet);
        return sheetFrame(form, true);
    }
    }
    // Reached if the kind matches none of the cases. An empty widget keeps the result non-null,
    // which fillSheet() relies on.
    return new QWidget;
}

void ModelLibraryView::openCustomModelForm()
{
    setSheetMode(ModelLibrarySheetMode::createCustom(), true);
}

void ModelLibraryView::openDetails(const Model& model)
{
    setSheetMode(ModelLibrarySheetMode::detail(model), true);
}

void ModelLibraryView::editCustomModel(const Model& model)
{
    setSheetMode(ModelLibrarySheetMode::editCustom(model), true);
}

void ModelLibraryView::closeSheet()
{
    setSheetMode(std::nullopt, false);
}

void ModelLibraryView::closeSheetOnTabReselect()
{
    // Here the sheet slides out, whereas closeSheet() removes it without animation. With no mode
    // set there is nothing to do.
    if (m_sheetMode)
        setSheetMode(std::nullopt, true);
}

void ModelLibraryView::toggleOlderModels()
{
    // While this is false, relist() sets the older rows aside, so they also leave rows() and the
    // tab order; opening the section again brings the same widgets back.
    m_showOlderModels = !m_showOlderModels;
    refreshList();
}

void ModelLibraryView::toggleFavorite(const QString& modelID)
{
    // Nothing is redrawn from here. The star follows when the settings report a change, which is
    // connected to refreshList().
    m_deps.settings.toggleFavoriteModel(modelID);
}

void ModelLibraryView::rowIconClicked(const Model& model)
{
    WarningState& warnings = m_deps.warnings;
    // Deleting asks first: the action hands over what to run as confirmed, and the warning
    // receives it as its confirming step. The capture refers to the shared warning state itself,
    // not to this function's local name for it, so it does not depend on this call still running.
    const ModelRowActions actions({m_deps.models, [&warnings](const Model& shown, std::function<void()> confirmed) {
                                       warnings.present(WarningConfig::deleteModelConfirmation(shown.name), false,
                                                        std::move(confirmed), {});
                                   }});
    actions.trigger(model);
}

void ModelLibraryView::hideEvent(QHideEvent* event)
{
    // The panels float on their own and would stay on screen after the page is hidden.
    closeFilterPanels();
    SettingsPage::hideEvent(event);
}

} // namespace velm
