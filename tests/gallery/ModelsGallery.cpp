/*
 * Puts the model library's widgets into fixed states and hands them to the shoot callback under a
 * component name and a state name. A stage object builds real managers over in-memory settings and
 * a temporary folder; pages, forms and panels borrow references to it, so they are declared after
 * it and destroyed first. Page and form shots start from new stages so that filters, downloads and
 * keys do not carry over, while the details shots share one and rely on their order. Short waits
 * let the event loop lay out, animate and answer requests between a change and its shot.
 */
#include "ModelsGallery.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/SideSheet.h"
#include "ui/models/CustomModelDetailsPanel.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/CustomModelFormView.h"
#include "ui/models/ModelDetailsPanel.h"
#include "ui/models/ModelFilterPanels.h"
#include "ui/models/ModelLibraryRow.h"
#include "ui/models/ModelLibraryTopBar.h"
#include "ui/models/ModelLibraryView.h"
#include "ui/models/ModelRowIcon.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/text/PlainInputField.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace velm::gallery {

namespace {

/// A catalogue, settings and modes on a temporary folder; nothing is
/// reached over the network (the bases point at a closed loopback port).
struct ModelsPageStage {
    // Members are initialised in the order they are declared below, whatever the order written
    // here. The bases default to a closed port, so endpoint checks fail unless a caller passes a
    // live server.
    explicit ModelsPageStage(CustomModelEndpoints::Bases bases = closedBases())
        : defaults(std::make_unique<InMemoryDefaultsBackend>()),
          folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")}),
          models(ModelManager::Dependencies{defaults,
                                            bus,
                                            secureStore,
                                            folders,
                                            network,
                                            nullptr,
                                            nullptr,
                                            QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                            {},
                                            {}}),
          settings({bus, folders}), modes({defaults, bus, folders, models, settings}), warnings(nullptr),
          endpoints(network, bases)
    {
    }

    static CustomModelEndpoints::Bases closedBases()
    {
        const QUrl closed(QStringLiteral("http://127.0.0.1:9"));
        return {closed, closed, closed, closed};
    }

    // The view is handed references to the stage's members, so the caller must let it go before
    // the stage. It is shown and given 60 ms of event loop so that layout is done before the first
    // shot.
    std::unique_ptr<ModelLibraryView> page()
    {
        auto view = std::make_unique<ModelLibraryView>(ModelLibraryView::Dependencies{
            models, settings, modes, bus, warnings, endpoints, folders.applicationSupportFolder()});
        view->resize(720, 560);
        view->show();
        QTest::qWait(60);
        return view;
    }

    // Returns a copy of the first visible voice model that does not run in the cloud, or nothing
    // when there is none; callers check for that before setting a download state.
    std::optional<Model> firstLocal() const
    {
        for (const Model& model : models.visibleVoiceModels()) {
            if (!model.isCloud())
                return model;
        }
        return std::nullopt;
    }

    // Order matters from here on: folders takes its paths from temp, and models, settings, modes
    // and endpoints are built from members above them. Destruction runs in reverse, so the
    // temporary folder is removed after everything that uses it.
    QTemporaryDir temp;
    UserDefaults defaults;
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    ModelManager models;
    SettingsManager settings;
    ModeManager modes;
    WarningState warnings;
    CustomModelEndpoints endpoints;
};

// Delivers the enter event directly, so the hover does not depend on where the real pointer is.
// The widget must already be placed, since the global position is worked out from it.
void hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &enter);
    widget->update();
}

// Both variants share the same ID, server and key; the flag changes just the name and isOrgModel,
// so differences between the two shots come from those.
Model customModel(bool organization)
{
    Model model;
    model.id = QStringLiteral("6F1C2B3A-0000-4000-8000-00000000000A");
    model.name = organization ? QStringLiteral("Team model") : QStringLiteral("My local server model");
    model.provider = IntelligenceProvider::custom();
    model.format = IntelligenceProvider::openai();
    model.modelID = QStringLiteral("llama-3.3-70b-instruct-with-a-very-long-identifier-q4");
    model.hostScheme = QStringLiteral("http");
    model.hostURL = QStringLiteral("inference.internal.example.com");
    model.hostPort = 8080;
    model.APIKey = QStringLiteral("sk-live-0123456789abcdef0123456789");
    model.isOrgModel = organization;
    return model;
}

void shootRowIcons(const ModelsShootFunction& shoot)
{
    struct Sample {
        ModelRowIconState state;
        double progress;
    };
    const Sample samples[] = {{ModelRowIconState::download, 0},
                              {ModelRowIconState::downloading, 0.5},
                              {ModelRowIconState::downloaded, 1},
                              {ModelRowIconState::cloud, 0},
                              {ModelRowIconState::custom, 0}};
    for (const Sample& sample : samples) {
        QWidget frame;
        frame.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&frame);
        layout->setContentsMargins(8, 8, 8, 8);
        auto* icon = new ModelRowIcon(&frame);
        icon->setState(sample.state, sample.progress);
        layout->addWidget(icon);
        frame.adjustSize();
        shoot(QStringLiteral("model-row-icon"), stateKey(sample.state), frame);
    }
}

void shootModelsPage(const ModelsShootFunction& shoot)
{
    {
        ModelsPageStage stage;
        auto view = stage.page();
        shoot("model-library-page", "default", *view);
        view->selectSortColumn(ModelSortColumn::speed);
        // Choosing the column that already sorts turns the direction round, which gives the
        // descending order the next shot is named for.
        view->selectSortColumn(ModelSortColumn::speed);
        QTest::qWait(40);
        shoot("model-library-page", "speed-descending", *view);
    }
    {
        ModelsPageStage stage;
        auto view = stage.page();
        view->setActiveQuickFilters({ModelQuickFilter::voiceModels, ModelQuickFilter::offline});
        // The first provider that still lists models under these filters.
        for (const ModelProviderFilter& option : view->providerOptions()) {
            // The filter stays on the last option tried, so if no provider lists a model the page
            // is shot empty and without a search.
            view->setProviderFilter(option);
            if (!view->filteredModels().isEmpty())
                break;
        }
        const QList<Model> listed = view->filteredModels();
        if (!listed.isEmpty()) {
            // Takes the text before the first space: a model called "Alpha Small" would give
            // "Alpha", and a name without a space is used whole. The word comes from a listed
            // model, so the search has something to match.
            const QString word = listed.first().name.section(u' ', 0, 0);
            view->topBar()->searchField()->expand();
            view->topBar()->searchField()->setText(word);
            view->setSearchText(word);
        }
        QTest::qWait(300);
        shoot("model-library-page", "chips-and-search", *view);
    }
    {
        ModelsPageStage stage;
        auto view = stage.page();
        if (const std::optional<Model> local = stage.firstLocal()) {
            stage.models.setDownloadState(local->id, 0.5);
            stage.models.flushProgressUpdates();
            QTest::qWait(260);
        }
        const QList<ModelLibraryRow*> rows = view->rows();
        // Indexes 1 and 2 need three rows. With fewer, the shot below is still taken, without
        // hover or selection.
        if (rows.size() > 2) {
            hover(rows.at(1));
            rows.at(2)->setSelected(true);
        }
        shoot("model-library-page", "hovered-selected-downloading", *view);
        if (!view->olderModels().isEmpty()) {
            view->scrollView()->verticalScrollBar()->setValue(view->scrollView()->verticalScrollBar()->maximum());
            QTest::qWait(30);
            shoot("model-library-page", "older-collapsed", *view);
            view->toggleOlderModels();
            QTest::qWait(40);
            // Opening the section makes the page longer, so the maximum is read again after the
            // wait; the earlier value would stop short of the new end.
            view->scrollView()->verticalScrollBar()->setValue(view->scrollView()->verticalScrollBar()->maximum());
            QTest::qWait(30);
            shoot("model-library-page", "older-open", *view);
        }
    }
}

void shootModelsPanels(const ModelsShootFunction& shoot)
{
    {
        QuickFilterPanelContent content(
            {ModelQuickFilter::voiceModels, ModelQuickFilter::offline, ModelQuickFilter::favorites},
            QStringLiteral("OpenAI"), {});
        GlassPanelSurface* surface = glassPanel(&content, 18);
        surface->resize(surface->sizeHint());
        shoot("model-quick-filter-panel", "three-active", *surface);
        // The content lives on the stack but sits under the surface as its child. Without this
        // detachment, deleting the surface would delete the content too, and it would be destroyed
        // a second time at the end of the block.
        content.setParent(nullptr);
        delete surface;
    }
    {
        QList<ModelProviderFilter> options;
        for (const IntelligenceProvider& provider :
             {IntelligenceProvider::openai(), IntelligenceProvider::anthropic(), IntelligenceProvider::groq(),
              IntelligenceProvider::gemini(), IntelligenceProvider::grok(), IntelligenceProvider::meta(),
              IntelligenceProvider::nvidia(), IntelligenceProvider::mistral(), IntelligenceProvider::qwen(),
              IntelligenceProvider::microsoft()})
            options.append({provider, provider.name});
        ProviderFilterPanelContent content(options.at(1), options, {});
        GlassPanelSurface* surface = glassPanel(&content, 18);
        surface->resize(surface->sizeHint());
        shoot("model-provider-panel", "ten-with-fade", *surface);
        content.setParent(nullptr);
        delete surface;
    }
}

// Runs three form layouts through three endings. The failed round gives three shots (empty,
// testing, failed) and the other two give one each, so a layout yields five and the whole function
// fifteen. If the local server cannot listen, none are taken.
void shootForm(const ModelsShootFunction& shoot)
{
    // A loopback vendor that accepts every key, for the passed states.
    velm::test::LoopbackHttpServer vendor;
    if (!vendor.listen())
        return;
    vendor.setHandler(
        [](const velm::test::LoopbackHttpServer::Request&) { return velm::test::LoopbackHttpServer::json("{}"); });
    const QUrl vendorBase = vendor.url(QStringLiteral("/")).adjusted(QUrl::RemovePath);
    struct Layout {
        const char* name;
        IntelligenceProvider provider;
    };
    const Layout layouts[] = {{"cloud", IntelligenceProvider::openai()},
                              {"local-server", IntelligenceProvider::ollama()},
                              {"custom", IntelligenceProvider::custom()}};
    enum class Ending { failed, passed, notSaved };
    for (const Layout& layout : layouts) {
        for (const Ending ending : {Ending::failed, Ending::passed, Ending::notSaved}) {
            // Passed and notSaved both reach the local server. They differ in the secure store,
            // which is made to fail for notSaved, so that the check succeeds but the key cannot be
            // stored.
            const bool reachable = ending != Ending::failed;
            ModelsPageStage stage(reachable
                                      ? CustomModelEndpoints::Bases{vendorBase, vendorBase, vendorBase, vendorBase}
                                      : ModelsPageStage::closedBases());
            stage.secureStore.setFailing(ending == Ending::notSaved);
            QWidget frame;
            frame.setAutoFillBackground(true);
            frame.setFixedSize(400, 560);
            auto* column = new QVBoxLayout(&frame);
            column->setContentsMargins(20, 16, 20, 0);
            auto* form =
                new CustomModelFormView({stage.models, stage.settings, stage.endpoints}, std::nullopt, &frame);
            column->addWidget(form);
            form->selectProvider(layout.provider);
            frame.show();
            QTest::qWait(30);
            if (ending == Ending::failed)
                shoot("custom-model-form", QStringLiteral("%1-empty").arg(layout.name), frame);
            if (layout.provider == IntelligenceProvider::custom()) {
                form->field(CustomModelFormView::Field::modelID)->input()->setValue(QStringLiteral("served-model"));
                // The custom layout carries its own address in the form, so it is pointed by hand
                // at the same server as the bases. Those have no path, so resolving /v1 keeps the
                // host and port and adds just that.
                form->field(CustomModelFormView::Field::apiURL)
                    ->input()
                    ->setValue((reachable ? vendorBase : QUrl(QStringLiteral("http://127.0.0.1:9")))
                                   .resolved(QUrl(QStringLiteral("/v1")))
                                   .toString());
            } else if (layout.provider == IntelligenceProvider::ollama()) {
                form->field(CustomModelFormView::Field::modelID)->input()->setValue(QStringLiteral("llama3.2"));
            }
            if (layout.provider != IntelligenceProvider::ollama())
                form->field(CustomModelFormView::Field::apiKey)->input()->setValue(QStringLiteral("sk-secret"));
            form->save();
            // Shot straight after save() with no wait in between, while the check is still under
            // way. The wait that follows gives the request time to end.
            if (ending == Ending::failed)
                shoot("custom-model-form", QStringLiteral("%1-testing").arg(layout.name), frame);
            QTest::qWait(400);
            // Indexed by the value of Ending, so the words must stay in the order of the
            // enumerators: Ending::passed is 1 and picks "passed".
            const char* endings[] = {"failed", "passed", "not-saved"};
            shoot("custom-model-form", QStringLiteral("%1-%2").arg(layout.name, endings[int(ending)]), frame);
        }
    }
}

void shootDetails(const ModelsShootFunction& shoot)
{
    ModelsPageStage stage;
    for (bool organization : {false, true}) {
        QWidget frame;
        frame.setAutoFillBackground(true);
        frame.setFixedSize(400, 420);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(20, 16, 20, 0);
        column->addWidget(new CustomModelDetailsPanel(
            customModel(organization), {}, [] { return std::optional<QString>(QStringLiteral("Acme")); }, &frame));
        frame.show();
        shoot("custom-model-details", organization ? "organization" : "own", frame);
    }
    // Builds a new panel on every call, so it starts from the download state the stage holds at
    // that moment.
    const auto detailsShot = [&](const Model& model, const QString& state) {
        QWidget frame;
        frame.setAutoFillBackground(true);
        frame.setFixedSize(400, 520);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ModelDetailsPanel(model, model.type,
                                                {stage.models, stage.modes, stage.settings, stage.warnings}, &frame));
        frame.show();
        QTest::qWait(20);
        shoot("model-details", state, frame);
    };
    for (const Model& model : stage.models.visibleLanguageModels()) {
        if (model.isCloud()) {
            detailsShot(model, "cloud");
            break;
        }
    }
    // The order is needed: once 0.42 is set the model counts as downloading, and the
    // not-downloaded shot could no longer be taken on this stage.
    if (const std::optional<Model> local = stage.firstLocal()) {
        detailsShot(*local, "not-downloaded");
        stage.models.setDownloadState(local->id, 0.42);
        stage.models.flushProgressUpdates();
        detailsShot(*local, "downloading");
    }
}

} // namespace

void shootModels(const ModelsShootFunction& shoot, ColorScheme)
{
    // The flag outlives this function, so its old value is kept and put back for whatever runs
    // next.
    const bool whisperWasAvailable = whisperEngineAvailable();
    setWhisperEngineAvailable(true);
    shootRowIcons(shoot);
    shootModelsPage(shoot);
    shootModelsPanels(shoot);
    shootForm(shoot);
    shootDetails(shoot);
    setWhisperEngineAvailable(whisperWasAvailable);
}

} // namespace velm::gallery
