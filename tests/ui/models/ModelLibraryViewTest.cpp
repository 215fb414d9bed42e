/*
 * Drives the model library page against its managers and a loopback HTTP server, then the filter
 * panels and the custom model form on their own. Tests change a manager or click a widget and look
 * at the page, waiting with waitUntil() where the result comes through the event loop. Saving a
 * custom model runs from the form through a connection test to the manager, the model files and
 * the favourites, and several tests stop or break that chain at one point. Layout and contrast
 * tests measure geometry and pixels, so they show or grab the widgets first.
 */
#include "ui/models/ModelLibraryView.h"
#include "catalog/CatalogFixture.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/models/CustomModelDetailsPanel.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/CustomModelFormView.h"
#include "ui/models/ModelDetailsPanel.h"
#include "ui/models/ModelFilterPanels.h"
#include "ui/models/ModelLibraryRow.h"
#include "ui/models/ModelLibraryTopBar.h"
#include "ui/models/ModelRowIcon.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/text/PlainInputField.h"
#include "util/NotificationNames.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoroTask>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "support/GlyphContrast.h"
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::LoopbackHttpServer;
using velm::test::waitUntil;

namespace {

// Holds the services a page is built on. Pages are locals of the tests and are handed references
// to these members, so a page goes before the fixture does. ModeManager is made after the model
// and settings managers because it is given both.
class ModelLibraryViewTest : public velm::test::CatalogFixture {
protected:
    ModelLibraryViewTest()
    {
        setWhisperEngineAvailable(true);
        // Listening comes first because the base address below contains the port the server got.
        EXPECT_TRUE(server.listen());
        manager = makeManager();
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{notifications, folders});
        modes = std::make_unique<ModeManager>(
            ModeManager::Dependencies{defaults, notifications, folders, *manager, *settings, &policy});
        // Strips the path from the address, leaving scheme, host and port. The four bases are the
        // same, so whichever of them is used, the request goes to the loopback server.
        const QUrl base = server.url("/").adjusted(QUrl::RemovePath);
        endpoints =
            std::make_unique<CustomModelEndpoints>(network, CustomModelEndpoints::Bases{base, base, base, base});
    }
    ~ModelLibraryViewTest() override { setWhisperEngineAvailable(m_whisperWasAvailable); }

    // Makes an independent page over the shared managers and shows it, since isVisible() is false
    // for a child of a hidden window. Two pages may exist at once, and the caller owns what it
    // gets.
    std::unique_ptr<ModelLibraryView> page()
    {
        auto view = std::make_unique<ModelLibraryView>(ModelLibraryView::Dependencies{
            *manager, *settings, *modes, notifications, warnings, *endpoints, supportFolder(), &policy});
        view->resize(700, 600);
        view->show();
        return view;
    }

    /// A local model of the table that can be downloaded.
    std::optional<Model> localModel(const ModelLibraryView& view) const
    {
        // Takes the first match in the page's current order. A catalogue with none gives nullopt,
        // which the caller has to check before using it.
        for (const Model& model : view.filteredModels()) {
            if (!model.isCloud() && !isUserEndpointModel(model))
                return model;
        }
        return std::nullopt;
    }

    // Returns null when the sheet stayed empty or shows something other than the form. The pointer
    // is borrowed from the sheet's content and should not be used after the sheet closes.
    CustomModelFormView* openForm(ModelLibraryView& view)
    {
        view.openCustomModelForm();
        if (!view.sheet()->content())
            return nullptr;
        return view.sheet()->content()->findChild<CustomModelFormView*>();
    }

    // The provider goes first because picking one can rewrite the address field and change which
    // fields show. The address has the path /v1, so the connection test asks for /v1/models at the
    // loopback server. An empty key leaves that field blank.
    void fillCustom(CustomModelFormView& form, const QString& key)
    {
        form.selectProvider(IntelligenceProvider::custom());
        form.field(CustomModelFormView::Field::modelID)->input()->setValue("served-model");
        form.field(CustomModelFormView::Field::apiURL)->input()->setValue(server.url("/v1").toString());
        form.field(CustomModelFormView::Field::apiKey)->input()->setValue(key);
    }

    // Holds each answer back for 400 ms, so a test can edit the form or close the sheet while the
    // connection test still runs.
    void answerSlowly()
    {
        server.setHandler([](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response = LoopbackHttpServer::json("{}");
            response.delayMs = 400;
            return response;
        });
    }

    QStringList storedModelFiles() const { return QDir(modelsFolder()).entryList({"*.json"}, QDir::Files); }

    // Members are destroyed from the last to the first, so the server outlives the endpoints and
    // managers, and `modes` goes before the settings and model manager it was given.
    LoopbackHttpServer server;
    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    std::unique_ptr<CustomModelEndpoints> endpoints;
    WarningState warnings{nullptr};

private:
    // Set by its initialiser before the constructor's body runs, so it holds the value from before
    // the body switches the engine on. Reading it after that call would make the destructor
    // restore the wrong value.
    bool m_whisperWasAvailable = whisperEngineAvailable();
};

} // namespace

TEST_F(ModelLibraryViewTest, RowsFollowTheDownloadStateWithTheirPercentage)
{
    auto view = page();
    const std::optional<Model> model = localModel(*view);
    ASSERT_TRUE(model) << "the catalogue offers no local model";
    ModelLibraryRow* row = view->row(model->id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->icon()->state(), ModelRowIconState::download);
    EXPECT_EQ(row->availabilityText(), model->size);

    manager->setDownloadState(model->id, 0.427);
    manager->flushProgressUpdates();
    EXPECT_TRUE(waitUntil([&] { return row->icon()->state() == ModelRowIconState::downloading; }));
    // The share is cut, not rounded: 0.427 is 42.7 percent and shows as 42.
    EXPECT_EQ(row->availabilityText(), "42%");
    // Read straight after the change is seen, before the swap can come to its end.
    EXPECT_TRUE(row->icon()->isSwapping());

    manager->setDownloadState(model->id, std::nullopt);
    manager->flushProgressUpdates();
    EXPECT_TRUE(waitUntil([&] { return row->icon()->state() == ModelRowIconState::download; }));
    EXPECT_EQ(row->availabilityText(), model->size);

    for (ModelLibraryRow* shown : view->rows()) {
        if (shown->model().isCloud() && !isUserEndpointModel(shown->model())) {
            EXPECT_EQ(shown->icon()->state(), ModelRowIconState::cloud);
            EXPECT_TRUE(shown->availabilityText().isEmpty());
        }
    }
}

TEST_F(ModelLibraryViewTest, FilteredOutRowsComeBackWithoutASwapAndGoWithTheirModel)
{
    // A row first made while the page shows takes its icon state before it
    // shows: it does not swap in from the download arrow.
    auto view = page();
    const int before = int(view->rows().size());
    ModelConfiguration configuration;
    configuration.name = QStringLiteral("My endpoint");
    configuration.providerID = QStringLiteral("openai");
    configuration.modelID = QStringLiteral("gpt-test");
    configuration.APIKey = QStringLiteral("sk-test");
    // waitFor() runs the event loop until the coroutine ends, but the row may still come a little
    // later, hence the second wait.
    ASSERT_TRUE(QCoro::waitFor(manager->saveModelConfiguration(configuration)));
    ASSERT_TRUE(waitUntil([&] { return view->row(configuration.id) != nullptr; }));
    ModelLibraryRow* custom = view->row(configuration.id);
    EXPECT_EQ(int(view->rows().size()), before + 1);
    EXPECT_TRUE(custom->isVisible());
    EXPECT_EQ(custom->icon()->state(), ModelRowIconState::custom);
    EXPECT_FALSE(custom->icon()->isSwapping());

    // A row filtered out waits hidden and comes back as it was, in place.
    const int shown = int(view->rows().size());
    view->setSearchText(QStringLiteral("no model is named like this"));
    EXPECT_EQ(view->row(configuration.id), nullptr);
    EXPECT_FALSE(custom->isVisible());
    view->setSearchText(QString());
    // The same pointer as before: filtering hides the widget and shows it again and does not build
    // a new one.
    EXPECT_EQ(view->row(configuration.id), custom);
    EXPECT_EQ(int(view->rows().size()), shown);
    EXPECT_TRUE(custom->isVisible());
    EXPECT_FALSE(custom->icon()->isSwapping());
    const int index = int(view->rows().indexOf(custom));
    EXPECT_EQ(custom->geometry().top(), index * ModelLibraryRow::kHeight);

    // A row whose model leaves the catalogue goes, also while filtered out.
    view->setSearchText(QStringLiteral("no model is named like this"));
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching a freed row through `custom`.
    QPointer<ModelLibraryRow> gone = custom;
    manager->deleteModelConfiguration(*manager->model(configuration.id));
    EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
    view->setSearchText(QString());
    EXPECT_EQ(view->row(configuration.id), nullptr);
    EXPECT_EQ(int(view->rows().size()), shown - 1);
}

TEST_F(ModelLibraryViewTest, TheStarSavesTheFavoriteAndTheRowMovesUp)
{
    auto view = page();
    ASSERT_GE(view->rows().size(), 2);
    // The index comes from filteredModels(), as rows() grows by the older models once they are
    // opened.
    ModelLibraryRow* last = view->rows().at(view->filteredModels().size() - 1);
    const QString id = last->model().id;
    QTest::mouseClick(last->star(), Qt::LeftButton);
    EXPECT_TRUE(settings->activeSettings().favoriteModelIDs.contains(id));
    // A second manager over the same folders starts from what is stored there, so this shows the
    // choice was written and not just held in memory.
    SettingsManager reread({notifications, folders});
    EXPECT_TRUE(reread.activeSettings().favoriteModelIDs.contains(id));
    EXPECT_EQ(view->rows().first()->model().id, id);
    EXPECT_TRUE(view->rows().first()->isFavorite());
}

TEST_F(ModelLibraryViewTest, HeaderClicksSortAndSearchNarrows)
{
    auto view = page();
    ModelLibraryHeader* header = view->header();
    // A first click on a column sorts it ascending, a second turns the order round, and a click on
    // another column starts ascending again whatever the last order was.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->columnRect(ModelSortColumn::type).center());
    EXPECT_EQ(view->state().sortColumn, ModelSortColumn::type);
    EXPECT_TRUE(view->state().sortAscending);
    QTest::mouseClick(header, Qt::LeftButton, {}, header->columnRect(ModelSortColumn::type).center());
    EXPECT_FALSE(view->state().sortAscending);
    QTest::mouseClick(header, Qt::LeftButton, {}, header->columnRect(ModelSortColumn::name).center());
    EXPECT_EQ(view->state().sortColumn, ModelSortColumn::name);
    EXPECT_TRUE(view->state().sortAscending);

    const Model first = view->rows().first()->model();
    view->topBar()->searchField()->setText(first.name);
    view->setSearchText(first.name);
    ASSERT_FALSE(view->rows().isEmpty());
    EXPECT_EQ(view->rows().first()->model().id, first.id);
    view->setSearchText("no model is called this");
    EXPECT_TRUE(view->rows().isEmpty());
}

TEST_F(ModelLibraryViewTest, FiltersShowChipsAndTintTheButton)
{
    auto view = page();
    view->setActiveQuickFilters({ModelQuickFilter::voiceModels, ModelQuickFilter::offline});
    // One chip per quick filter; the provider adds a third further down, and the removals bring
    // the count back to none, which also ends the tint.
    EXPECT_EQ(view->topBar()->chips().size(), 2);
    EXPECT_TRUE(view->topBar()->isFiltersTinted());
    // Filters narrow together: a row must pass both, so a local language model or a cloud voice
    // model would fail here.
    for (ModelLibraryRow* row : view->rows()) {
        EXPECT_EQ(row->model().type, ModelType::voice);
        EXPECT_FALSE(row->model().isCloud());
    }
    const QList<ModelProviderFilter> providers = view->providerOptions();
    ASSERT_FALSE(providers.isEmpty());
    view->setProviderFilter(providers.first());
    EXPECT_EQ(view->topBar()->chips().size(), 3);
    view->clearProviderFilter();
    view->removeQuickFilter(ModelQuickFilter::voiceModels);
    view->removeQuickFilter(ModelQuickFilter::offline);
    EXPECT_TRUE(view->topBar()->chips().isEmpty());
    EXPECT_FALSE(view->topBar()->isFiltersTinted());
}

TEST_F(ModelLibraryViewTest, OlderModelsOpenBelowTheDisclosure)
{
    auto view = page();
    const QList<Model> older = view->olderModels();
    // The disclosure shows exactly when there is something under it. A catalogue without older
    // models ends the test here, as there is nothing to open.
    EXPECT_EQ(view->olderModelsDisclosure()->isVisibleTo(view.get()), !older.isEmpty());
    if (older.isEmpty())
        return;
    const qsizetype current = view->rows().size();
    QTest::mouseClick(view->olderModelsDisclosure(), Qt::LeftButton);
    EXPECT_TRUE(view->showsOlderModels());
    // Opened older models join rows(): with 12 current rows and 3 older ones it holds 15, until
    // the second click takes it back to 12.
    EXPECT_EQ(view->rows().size(), current + older.size());
    QTest::mouseClick(view->olderModelsDisclosure(), Qt::LeftButton);
    EXPECT_EQ(view->rows().size(), current);
}

TEST_F(ModelLibraryViewTest, TheSheetSelectsItsRowDisablesSearchAndClosesOnTabReselect)
{
    auto view = page();
    ModelLibraryRow* row = view->rows().first();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 18));
    ASSERT_TRUE(view->sheetMode());
    EXPECT_EQ(view->sheetMode()->id(), "detail-" + row->model().id);
    EXPECT_TRUE(view->sheet()->isPresented());
    EXPECT_TRUE(row->isSelected());
    EXPECT_FALSE(view->topBar()->searchField()->isEnabled());
    EXPECT_NE(view->sheet()->content()->findChild<ModelDetailsPanel*>(), nullptr);

    // Another row while the sheet shows replaces its content at once.
    ModelLibraryRow* second = view->rows().at(1);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(200, 18));
    QList<ModelDetailsPanel*> panels;
    // The panel that was replaced may still be a child of the content for a while, so those hidden
    // within it are not counted. isVisibleTo() asks relative to the content, whatever the sheet's
    // own state.
    for (ModelDetailsPanel* panel : view->sheet()->content()->findChildren<ModelDetailsPanel*>()) {
        if (panel->isVisibleTo(view->sheet()->content()))
            panels.append(panel);
    }
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first()->model().id, second->model().id);
    EXPECT_TRUE(view->sheet()->isPresented());
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(row->isSelected());

    notifications.post(QString(notifications::settingsTabReselected), QString("modelLibrary"));
    // The mode clears at once while the sheet itself may take time to leave, hence a plain check
    // here and a wait on the next line.
    EXPECT_FALSE(view->sheetMode());
    EXPECT_TRUE(waitUntil([&] { return !view->sheet()->isPresented(); }));
    EXPECT_FALSE(row->isSelected());
    EXPECT_TRUE(view->topBar()->searchField()->isEnabled());
}

// By keys alone: a row is a Tab stop whose Return opens the model's details,
// and the card "Use … in all modes" asks with the keyboard in it and is what
// a screen reader finds, not the sheet under it.
TEST_F(ModelLibraryViewTest, ARowOpensItsDetailsByKeysAndTheUseInAllModesCardIsReadAndHasTheKeyboard)
{
    Mode writing = Mode::builtInDefault();
    writing.key = QStringLiteral("writing");
    writing.type = ModeType::message;
    ASSERT_TRUE(modes->saveMode(writing));
    auto view = page();
    // hasFocus() is true just in the active window, so the window has to be active before the
    // focus checks below can pass.
    ASSERT_TRUE(velm::test::activateWindow(*view));
    ModelLibraryRow* row = nullptr;
    for (ModelLibraryRow* candidate : view->rows())
        if (candidate->model().isCloud() && candidate->model().type == ModelType::language)
            row = candidate;
    ASSERT_NE(row, nullptr) << "no cloud language model in the table";
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return row->hasFocus(); })) << "the row is no Tab stop";
    const KitFocusRing* rowRing = KitFocusRing::of(row);
    EXPECT_TRUE(rowRing && rowRing->isShown());
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(view->sheetMode()) << "Return did not open the details";
    ASSERT_TRUE(waitUntil([&] { return view->sheet()->content() && view->sheet()->isPresented(); }));
    ModelDetailsPanel* panel = view->sheet()->content()->findChild<ModelDetailsPanel*>();
    ASSERT_NE(panel, nullptr);
    ModelDetailsActionButton* use = nullptr;
    for (ModelDetailsActionButton* button : panel->actionButtons())
        if (button->look() == ModelDetailsActionButton::Look::useInAllModes)
            use = button;
    ASSERT_NE(use, nullptr);
    use->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return use->hasFocus(); }));
    QTest::keyClick(use, Qt::Key_Space);
    auto* overlay = view->findChild<WarningModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(waitUntil([&] { return overlay->displayed().has_value() && overlay->card(); }));
    WarningModalView* card = overlay->card();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && card->isAncestorOf(focus)) << "the card does not have the keyboard";
    // Searches the accessibility tree depth first for the node of one object. It turns back at an
    // invalid or invisible node, so a button below a hidden sheet counts as not read. The depth
    // limit of 64 ends the walk should the tree loop. It is a std::function because a lambda held
    // in auto cannot call itself by name.
    const std::function<bool(QAccessibleInterface*, const QObject*, int)> reads =
        [&](QAccessibleInterface* node, const QObject* target, int depth) {
            if (!node || !node->isValid() || node->state().invisible || depth > 64)
                return false;
            if (node->object() == target)
                return true;
            for (int i = 0; i < node->childCount(); ++i)
                if (reads(node->child(i), target, depth + 1))
                    return true;
            return false;
        };
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(view.get());
    EXPECT_TRUE(reads(root, card->primaryButton(), 0)) << "the card is not on the accessibility bus";
    EXPECT_FALSE(reads(root, use, 0)) << "the sheet under the card is still read";
    ASSERT_TRUE(warnings.config().has_value());
    EXPECT_TRUE(warnings.config()->title.startsWith("Use ")) << warnings.config()->title.toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !overlay->displayed(); }));
    EXPECT_TRUE(reads(root, use, 0)) << "the sheet is not read again once the card is gone";
}

TEST_F(ModelLibraryViewTest, CustomDetailsOnlyForTheExactPresets)
{
    Model model;
    model.provider = IntelligenceProvider::custom();
    EXPECT_TRUE(ModelLibraryView::showsCustomDetails(model));
    // The match takes in the scheme as well: the same preset with its scheme set to http no longer
    // counts.
    model.provider.hostScheme = IntelligenceProviderHostScheme::http;
    EXPECT_FALSE(ModelLibraryView::showsCustomDetails(model));
    model.provider = IntelligenceProvider::ollama();
    EXPECT_TRUE(ModelLibraryView::showsCustomDetails(model));

    // The mask keeps six characters at most and adds dots: forty characters give six, and a key of
    // four shows whole. An empty key has its own text, so no bare dots appear.
    model.APIKey = QString(40, u'k');
    model.isOrgModel = false;
    EXPECT_EQ(CustomModelDetailsPanel::maskedAPIKey(model), "kkkkkk...");
    model.APIKey = "abcd";
    EXPECT_EQ(CustomModelDetailsPanel::maskedAPIKey(model), "abcd...");
    model.APIKey = "";
    EXPECT_EQ(CustomModelDetailsPanel::maskedAPIKey(model), "Not set");
    // A host without a scheme is shown with https in front, and neither the port 8080 nor the path
    // set here gets into the text.
    model.hostURL = "host.example";
    model.hostPort = 8080;
    model.completionPath = "/v1/chat/completions";
    EXPECT_EQ(CustomModelDetailsPanel::apiURLText(model), "https://host.example");
    model.isOrgModel = true;
    model.APIKey = "org-secret";
    CustomModelDetailsPanel organization(model, {}, [] { return std::optional<QString>("Acme"); });
    EXPECT_EQ(organization.organizationLine(), "Managed by Acme");
    EXPECT_FALSE(organization.editButton()->isEnabled());
    for (const auto& [label, value] : organization.rows())
        EXPECT_NE(label, "API Key");
}

TEST_F(ModelLibraryViewTest, BringYourOwnKeyIsHiddenWhenThePolicyTurnsCloudModelsOff)
{
    auto view = page();
    EXPECT_TRUE(view->topBar()->bringYourOwnKeyButton()->isVisibleTo(view.get()));
    // Pages are given a pointer to this policy. The effect is checked on a page built after the
    // change; the test does not ask the first page to follow it.
    policy.cloudModelsEnabled = false;
    auto restricted = page();
    EXPECT_FALSE(restricted->topBar()->bringYourOwnKeyButton()->isVisibleTo(restricted.get()));
}

TEST_F(ModelLibraryViewTest, SaveStoresTheFieldsItTestedNotLaterEdits)
{
    answerSlowly();
    auto view = page();
    CustomModelFormView* form = openForm(*view);
    ASSERT_NE(form, nullptr);
    fillCustom(*form, "sk-tested-key");
    // save() starts the connection test and returns with it still running; the 400 ms answer keeps
    // it open for the edits that follow.
    form->save();
    EXPECT_TRUE(form->isTesting());
    // The user keeps typing while the test runs.
    form->field(CustomModelFormView::Field::apiKey)->input()->setValue("sk-never-tested");
    form->field(CustomModelFormView::Field::apiURL)->input()->setValue("http://127.0.0.1:9/elsewhere");
    // The sheet closes by itself once the save has gone through, so this waits for the connection
    // test and what follows; 8 seconds is the limit, not the expected time.
    ASSERT_TRUE(waitUntil([&] { return !view->sheetMode(); }, 8000));
    QList<LoopbackHttpServer::Request> probes;
    for (const LoopbackHttpServer::Request& request : server.requests()) {
        if (request.path == "/v1/models")
            probes.append(request);
    }
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes.first().headers.value("authorization"), "Bearer sk-tested-key");
    // The model may reach the list after the sheet has closed. This wait also guards the loop
    // below, which would check nothing if no model matched.
    ASSERT_TRUE(waitUntil([&] {
        for (const Model& model : manager->languageModels()) {
            if (model.modelID == QStringLiteral("served-model"))
                return true;
        }
        return false;
    }));
    for (const Model& model : manager->languageModels()) {
        if (model.modelID != QStringLiteral("served-model"))
            continue;
        EXPECT_EQ(model.APIKey, "sk-tested-key");
        // The address typed during the test names port 9, so finding the server's own port shows
        // that the tested address was stored.
        EXPECT_EQ(model.hostPort, server.port());
        EXPECT_TRUE(settings->activeSettings().favoriteModelIDs.contains(model.id));
    }
}

TEST_F(ModelLibraryViewTest, ClosingTheSheetAbandonsTheTest)
{
    answerSlowly();
    auto view = page();
    CustomModelFormView* form = openForm(*view);
    ASSERT_NE(form, nullptr);
    fillCustom(*form, "sk-abandoned");
    form->save();
    notifications.post(QString(notifications::settingsTabReselected), QString("modelLibrary"));
    EXPECT_FALSE(view->sheetMode());
    // Another sheet opened since must stay open when the old test ends.
    view->openDetails(view->filteredModels().first());
    // Runs the loop for 900 ms, well past the 400 ms answer, so that a late result has time to
    // arrive before the checks.
    velm::test::spinFor(900);
    EXPECT_TRUE(view->sheetMode());
    EXPECT_TRUE(storedModelFiles().isEmpty());
    EXPECT_TRUE(settings->activeSettings().favoriteModelIDs.isEmpty());
}

TEST_F(ModelLibraryViewTest, AModelThatCannotBeWrittenKeepsTheFormOpen)
{
    // The server accepts the connection test, so the failure comes from storing alone: with the
    // secure store failing, the key cannot be kept.
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}"); });
    secureStore.setFailing(true);
    auto view = page();
    CustomModelFormView* form = openForm(*view);
    ASSERT_NE(form, nullptr);
    fillCustom(*form, "sk-key");
    QSignalSpy failed(form, &CustomModelFormView::saveFailed);
    form->save();
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }, 8000));
    // After a failure the sheet and the typed values stay, and no favourite may be added, as it
    // would point at a model that was not stored.
    EXPECT_TRUE(view->sheetMode());
    EXPECT_EQ(form->field(CustomModelFormView::Field::modelID)->input()->text(), "served-model");
    EXPECT_TRUE(form->statusLabel()->text().contains("could not be saved"));
    // The reason is told, so that the user can unlock the keyring and retry.
    EXPECT_TRUE(form->statusLabel()->text().contains("keyring")) << form->statusLabel()->text().toStdString();
    EXPECT_TRUE(form->statusLabel()->isVisible());
    EXPECT_TRUE(settings->activeSettings().favoriteModelIDs.isEmpty());
}

TEST_F(ModelLibraryViewTest, TheFormFollowsItsProvider)
{
    // The body does not parse as JSON, so the model names seen below cannot come from the server's
    // answer.
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("not json"); });
    auto view = page();
    CustomModelFormView* form = openForm(*view);
    ASSERT_NE(form, nullptr);
    using Field = CustomModelFormView::Field;
    EXPECT_EQ(form->selectedModel().id, "gpt-5.5");
    EXPECT_EQ(form->visibleFields(), (QList<Field>{Field::name, Field::apiKey}));
    // An empty API key holds Save back for this provider, while ollama() further down can be saved
    // without one.
    EXPECT_FALSE(form->canSave());
    EXPECT_EQ(form->field(Field::apiKey)->input()->echoMode(), QLineEdit::Password);
    form->selectProvider(IntelligenceProvider::anthropic());
    EXPECT_EQ(form->selectedModelID(), "claude-opus-4-7");
    form->selectProvider(IntelligenceProvider::ollama());
    EXPECT_TRUE(form->canSave());
    EXPECT_EQ(form->visibleFields(), QList<Field>{Field::name});
    // Past the only field Tab goes on to the form's other controls.
    EXPECT_FALSE(form->moveFocus(Field::name, true));
    // Set while the address field is hidden. Picking the custom provider then shows it with https
    // put in front; host, port and path stay as typed.
    form->field(Field::apiURL)->input()->setValue("host:1234/v1");
    form->selectProvider(IntelligenceProvider::custom());
    EXPECT_EQ(form->field(Field::apiURL)->input()->text(), "https://host:1234/v1");
    EXPECT_TRUE(form->moveFocus(Field::provider, true));
}

TEST_F(ModelLibraryViewTest, TextEnteredThroughAccessibilityEnablesSaveLikeTyping)
{
    auto view = page();
    CustomModelFormView* form = openForm(*view);
    ASSERT_NE(form, nullptr);
    using Field = CustomModelFormView::Field;
    ASSERT_FALSE(form->saveButton()->isEnabled());
    PlainInputField* key = form->field(Field::apiKey)->input();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(key);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    // Text put in this way sends no key events, so Save must follow the text itself and not key
    // presses.
    accessible->editableTextInterface()->insertText(0, "sk-spoken");
    EXPECT_EQ(key->text(), "sk-spoken");
    EXPECT_TRUE(form->saveButton()->isEnabled());
    // The end offset lies past the last character, so 0 to size() empties the field and Save turns
    // off again.
    accessible->editableTextInterface()->deleteText(0, int(key->text().size()));
    EXPECT_FALSE(form->saveButton()->isEnabled());
    accessible->setText(QAccessible::Value, "sk-again");
    EXPECT_TRUE(form->saveButton()->isEnabled());
}

TEST(ModelFilterPanelsTest, ProviderPanelHeightsAndFade)
{
    // Makes providers with ids "0", "1" and so on. Two calls with the same count give equal lists,
    // which lets the checks below compare the selection with an option from a new list.
    const auto options = [](int count) {
        QList<ModelProviderFilter> list;
        for (int index = 0; index < count; ++index) {
            const IntelligenceProvider provider{QString::number(index),
                                                QStringLiteral("Provider %1").arg(index),
                                                {},
                                                IntelligenceProviderHostScheme::https};
            list.append({provider, provider.name});
        }
        return list;
    };
    struct HeightCase {
        int count;
        int height;
        bool fades;
    };
    // The heights fit 34 per option plus 12: nine options give 9 × 34 + 12 = 318. Ten would give
    // 352, so the panel stops at 320 and fades.
    for (const HeightCase& current : {HeightCase{0, 12, false}, HeightCase{9, 318, false}, HeightCase{10, 320, true}}) {
        ProviderFilterPanelContent panel(ModelProviderFilter::all(), options(current.count), {});
        EXPECT_EQ(panel.sizeHint().height(), current.height) << current.count;
        EXPECT_EQ(panel.fades(), current.fades) << current.count;
    }
    int selects = 0;
    ProviderFilterPanelContent panel(ModelProviderFilter::all(), options(3), [&] { ++selects; });
    panel.clickOption(1);
    EXPECT_EQ(panel.selection(), options(3).at(1));
    // Clicking the selected option again clears the choice back to all providers. Both clicks
    // report, so the counter ends at 2.
    panel.clickOption(1);
    EXPECT_EQ(panel.selection(), ModelProviderFilter::all());
    EXPECT_EQ(selects, 2);
}

TEST(ModelFilterPanelsTest, ADisabledFilterRowChangesNothing)
{
    QuickFilterPanelContent panel(
        {ModelQuickFilter::voiceModels, ModelQuickFilter::offline, ModelQuickFilter::favorites}, std::nullopt, {});
    QSignalSpy changes(&panel, &QuickFilterPanelContent::activeFiltersChanged);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.filterRowRect(ModelQuickFilter::languageModels).center());
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.filterRowRect(ModelQuickFilter::favorites).center());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(panel.activeFilters().contains(ModelQuickFilter::favorites));
    // The starting set was voice, offline and favourites. The favourites click took one out, and
    // cloud now takes the place of offline instead of joining it, which leaves voice and cloud.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.filterRowRect(ModelQuickFilter::cloud).center());
    EXPECT_EQ(panel.activeFilters(), (QSet<ModelQuickFilter>{ModelQuickFilter::voiceModels, ModelQuickFilter::cloud}));
}

namespace {

TEST_F(ModelLibraryViewTest, ACrowdedTopBarNeverOverlaps)
{
    // Every chip there can be (a provider and three quick filters) and an
    // open search field, at the narrowest page and at the gallery's width:
    // every control stays apart and in the bar, clear of the title.
    for (const int pageWidth : {560, 720}) {
        SCOPED_TRACE(pageWidth);
        auto view = page();
        view->resize(pageWidth, 500);
        const QList<ModelProviderFilter> providers = view->providerOptions();
        ASSERT_FALSE(providers.isEmpty());
        view->setProviderFilter(providers.first());
        view->setActiveQuickFilters(
            {ModelQuickFilter::voiceModels, ModelQuickFilter::downloaded, ModelQuickFilter::favorites});
        ModelLibraryTopBar* bar = view->topBar();
        bar->searchField()->expand();
        bar->searchField()->setText(QStringLiteral("whisper"));
        // Gives the expanding field and the chips time to reach their final places; geometry read
        // earlier could be that of a moment in between.
        QTest::qWait(600);
        ASSERT_EQ(bar->chips().size(), 4);
        ASSERT_TRUE(bar->searchField()->isExpanded());

        QList<QWidget*> controls{bar->searchField(), bar->filtersButton(), bar->bringYourOwnKeyButton()};
        for (ModelFilterChip* chip : bar->chips())
            controls.append(chip);
        const QRect inPage(bar->mapTo(view.get(), QPoint()), bar->size());
        EXPECT_LE(inPage.right(), view->width());
        // Takes the first label found under the bar's parent as the title, so another label placed
        // before it would change what is measured.
        const QWidget* title = bar->parentWidget()->findChild<QLabel*>();
        ASSERT_NE(title, nullptr);
        EXPECT_LT(title->mapTo(view.get(), QPoint(title->width(), 0)).x(), inPage.left())
            << "the bar runs under the title";
        for (qsizetype i = 0; i < controls.size(); ++i) {
            // geometry() is relative to the parent, so the comparison with the bar's rect holds
            // for controls placed directly in the bar. The inner loop starts at i + 1 to take each
            // pair once: seven controls make 21 pairs.
            const QRect a = controls[i]->geometry();
            EXPECT_TRUE(bar->rect().contains(a)) << controls[i]->objectName().toStdString();
            EXPECT_GT(a.width(), 0);
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(a.intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " overlaps "
                    << controls[j]->objectName().toStdString();
        }
        // The field never becomes too narrow to type in.
        EXPECT_GE(bar->searchField()->width(), ModelLibraryTopBar::kMinimumSearchWidth);
    }
}

TEST_F(ModelLibraryViewTest, EverythingFitsTheSettingsWindowsNarrowestPage)
{
    // The settings window's smallest page area: 750 points less the sidebar.
    auto view = page();
    view->resize(560, 500);
    QTest::qWait(50);
    // A minimum width in the layout could keep the page wider than asked, so the result is checked
    // and not assumed.
    EXPECT_LE(view->width(), 560);
    const QRect page = view->rect();
    // Rows are left out because one is measured against its viewport further down; hidden or
    // zero-width widgets take no room. Of the rest, just the buttons are compared.
    for (QWidget* child : view->findChildren<QWidget*>()) {
        if (!child->isVisible() || qobject_cast<ModelLibraryRow*>(child) || child->width() == 0)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            const QRect inPage(button->mapTo(view.get(), QPoint()), button->size());
            EXPECT_LE(inPage.right(), page.right())
                << button->objectName().toStdString() << " at " << inPage.x() << "+" << inPage.width();
        }
    }
    ASSERT_FALSE(view->rows().isEmpty());
    for (ModelLibraryRow* row : view->rows()) {
        // Climbs three parents from the row to the viewport that clips it. Another container in
        // between would make this measure the wrong widget.
        QWidget* viewport = row->parentWidget()->parentWidget()->parentWidget();
        // The point at x = width() is one past the last pixel, so being equal to the viewport's
        // width still fits.
        const QPoint right = row->mapTo(viewport, QPoint(row->width(), 0));
        EXPECT_LE(right.x(), viewport->width()) << "a row runs under the scroll bar";
        break;
    }
}

} // namespace

TEST_F(ModelLibraryViewTest, AFailedSaveShowsWhatFailedInViewAndNoControlCoversAnother)
{
    // The onboarding hosts the form in a short scrolling page.
    server.setHandler([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(R"({"error":{"message":"no such route"}})", 404);
    });
    QScrollArea host;
    host.setWidgetResizable(true);
    host.resize(420, 260);
    // setWidget() takes ownership of the form, so the scroll area deletes it at the end of the
    // test, before the fixture's managers go.
    auto* form = new CustomModelFormView({*manager, *settings, *endpoints, &policy}, std::nullopt);
    host.setWidget(form);
    host.show();
    fillCustom(*form, {});
    ASSERT_TRUE(waitUntil([&] { return form->field(CustomModelFormView::Field::apiKey)->isVisible(); }, 2000));

    // One "Provider" label, and Save lies over none of the fields.
    int providerLabels = 0;
    for (const QLabel* label : form->findChildren<QLabel*>())
        providerLabels += label->isVisible() && label->text() == QLatin1String("Provider") ? 1 : 0;
    EXPECT_EQ(providerLabels, 1);
    const QRect save(form->saveButton()->mapTo(form, QPoint()), form->saveButton()->size());
    for (CustomModelFormView::Field name : form->visibleFields()) {
        QWidget* field = form->field(name);
        // A field scrolled out of view may have a rect that crosses Save without being drawn
        // there. Cutting the rect down to the scroller's viewport leaves the part a user sees; a
        // field fully outside gives an empty rect, which intersects nothing.
        const QRect shown = QRect(field->mapTo(form, QPoint()), field->size())
                                .intersected(QRect(form->fieldsScroll()->mapTo(form, QPoint()),
                                                   form->fieldsScroll()->viewport()->size()));
        EXPECT_FALSE(shown.intersects(save)) << "Save covers field " << int(name);
    }

    form->save();
    QLabel* status = form->statusLabel();
    ASSERT_TRUE(waitUntil([&] { return !form->isTesting() && status->isVisible(); }, 8000));
    EXPECT_TRUE(status->text().contains("Connection failed")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("404")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("no such route")) << status->text().toStdString();
    // True when the whole label lies in the host's viewport, not just a part. It is polled, as
    // scrolling to the message may come after the message.
    const auto statusInView = [&] {
        const QRect inViewport(status->mapTo(host.viewport(), QPoint()), status->size());
        return host.viewport()->rect().contains(inViewport);
    };
    EXPECT_TRUE(waitUntil(statusInView, 2000)) << "the outcome lies outside the visible part of the form";
    EXPECT_TRUE(storedModelFiles().isEmpty());
}

TEST_F(ModelLibraryViewTest, TabWalksTheCustomModelFormInReadingOrderAndOnOutOfIt)
{
    auto view = page();
    CustomModelFormView* form = openForm(*view);
    ASSERT_NE(form, nullptr);
    // Typed, as a user fills it: Save enables.
    form->selectProvider(IntelligenceProvider::custom());
    QTest::keyClicks(form->field(CustomModelFormView::Field::modelID)->input(), "served-model");
    QTest::keyClicks(form->field(CustomModelFormView::Field::apiURL)->input(), "http://127.0.0.1:9/v1");
    QApplication::processEvents();
    // Gives an empty name for a null widget, so a lost focus shows up in the list of names and
    // does not crash the test.
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    };
    QWidget* provider = nullptr;
    // The label beside the picker could carry the same name, so the Tab focus policy is asked for
    // too, to find the control itself.
    for (QWidget* widget : form->findChildren<QWidget*>())
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && nameOf(widget) == "Provider")
            provider = widget;
    ASSERT_TRUE(provider) << "no provider picker in the Tab order";
    view->activateWindow();
    provider->setFocus(Qt::TabFocusReason);
    // What a keyboard user meets, Tab after Tab: an address of one's own
    // has no model picker.
    const QStringList expected{"Provider", "Name", "Provider name", "Model ID", "API URL", "API Key", "Save"};
    // The fields hand the focus on from the event loop: each key waits for it.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The old widget is noted before the key, since its change is what is waited for. The wait
        // gives up after a second without failing: a focus that stays put then appears as a
        // repeated name in the list.
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key(key), modifiers);
        waitUntil([&] { return QApplication::focusWidget() != before; }, 1000);
    };
    // Starts with the current control, then adds one name per Tab: seven presses give eight names.
    // The first seven must match the list, the eighth shows where Tab goes after Save.
    QStringList forward{nameOf(QApplication::focusWidget())};
    for (int tab = 0; tab < expected.size(); ++tab) {
        press(Qt::Key_Tab);
        forward << nameOf(QApplication::focusWidget());
    }
    EXPECT_EQ(forward.mid(0, expected.size()), expected);
    // The sheet keeps the keyboard while it covers the page: past Save the
    // focus goes round to the first field, never to the dimmed page.
    EXPECT_EQ(forward.value(expected.size()), "Provider")
        << "Tab left the sheet: " << forward.join(" → ").toStdString();

    // And back with Shift+Tab from the first field to the picker.
    form->field(CustomModelFormView::Field::name)->input()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(nameOf(QApplication::focusWidget()), "Provider");

    // Return on Save saves (the connection test starts), as Space would.
    form->findChild<QPushButton*>("customModelSave")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(form->isTesting()) << "Return on Save did nothing";
}

// The form's labels ("Provider", "Model", "API Key"...), its subtitle and its
// empty fields' placeholders read at 4.5:1 as drawn, light and dark, on the
// window's own ground (as in the onboarding's engine step).
TEST_F(ModelLibraryViewTest, TheFormsLabelsAndPlaceholdersReadAtFourAndAHalfToOne)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget host;
        // Built from a button and a window colour, from which QPalette works out the text colours,
        // so dark grounds get light text.
        QPalette palette(dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF6, 0xF6, 0xF6),
                         dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&host);
        auto* form = new CustomModelFormView({*manager, *settings, *endpoints, &policy}, std::nullopt);
        column->addWidget(form);
        host.resize(520, 640);
        host.show();
        fillCustom(*form, {});
        QApplication::processEvents();
        const QImage picture = host.grab().toImage();
        // Counts what was measured, so that a form with no matching label or placeholder cannot
        // pass unexamined.
        int measured = 0;
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty() || label->text().size() > 120)
                continue;
            const QRect area(label->mapTo(&host, QPoint()), label->size());
            EXPECT_GE(test::glyphContrast(picture, area), 4.5) << label->text().toStdString();
            ++measured;
        }
        for (PlainInputField* field : form->findChildren<PlainInputField*>()) {
            // A placeholder is drawn just while the field is empty, so filled fields are skipped;
            // the empty key passed above leaves the key field for this loop.
            if (!field->isVisible() || !field->text().isEmpty() || field->placeholderText().isEmpty())
                continue;
            // Takes 4 off the left and right and 2 off the top and bottom, so a field of 200 by 28
            // is measured over 192 by 24, which keeps its edge out of the glyph measurement.
            const QRect area(field->mapTo(&host, QPoint(4, 2)), field->size() - QSize(8, 4));
            EXPECT_GE(test::glyphContrast(picture, area), 4.5)
                << "placeholder " << field->placeholderText().toStdString();
            ++measured;
        }
        EXPECT_GE(measured, 4);
    }
}

// The provider picker's focus ring shows whole beside the fields' scroll bar:
// the scroller does not cut it at the trailing edge.
TEST_F(ModelLibraryViewTest, TheProviderPickersFocusRingIsNotCutByTheScroller)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* form = new CustomModelFormView({*manager, *settings, *endpoints, &policy}, std::nullopt);
    column->addWidget(form);
    host.resize(520, 320); // the fields scroll
    host.show();
    fillCustom(*form, {});
    // The case to check is the ring beside the scroll bar, so the bar must be up before the ring
    // is measured.
    ASSERT_TRUE(waitUntil([&] { return form->fieldsScroll()->verticalScrollBar()->isVisible(); }));
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow(); }));
    QWidget* picker = form->providerPicker();
    // Focusing a widget that already has the focus sends no new focus event, so the Tab reason
    // would be lost without this.
    picker->clearFocus(); // the form may open with it focused
    picker->setFocus(Qt::TabFocusReason);
    KitFocusRing* ring = KitFocusRing::of(picker);
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(waitUntil([&] { return ring->isShown(); }));
    // The path is taken as the middle of the ring's line, so half the width lies outside it.
    // toAlignedRect() rounds outward to whole pixels, and the shift by pos() moves the result from
    // the ring's coordinates to its parent's.
    const qreal half = KitFocusRing::kWidth / 2;
    const QRect drawn =
        ring->ringPath().boundingRect().adjusted(-half, -half, half, half).toAlignedRect().translated(ring->pos());
    EXPECT_TRUE(ring->parentWidget()->rect().contains(drawn))
        << drawn.right() << " in " << ring->parentWidget()->width();
}

TEST_F(ModelLibraryViewTest, AProvidersListStartsOnAModelOfTheKindTheFormAdds)
{
    struct Case {
        const char* name;
        ModelType kind;
    };
    for (const Case& c : {Case{"speech-to-text (the onboarding's engine step)", ModelType::voice},
                          Case{"language model", ModelType::language}}) {
        SCOPED_TRACE(c.name);
        // The fifth value sets the kind of model the form adds. The form is not shown here: its
        // choice of a first model does not need a window.
        CustomModelFormView form({*manager, *settings, *endpoints, &policy, c.kind}, std::nullopt);
        // As the form opens, before any provider is picked.
        EXPECT_EQ(form.selectedModel().type, c.kind) << "opens on " << form.selectedModelID().toStdString();
        for (const IntelligenceProvider& provider : {IntelligenceProvider::openai(), IntelligenceProvider::groq()}) {
            form.selectProvider(provider);
            ASSERT_FALSE(form.selectedModelID().isEmpty());
            EXPECT_EQ(form.selectedModel().type, c.kind) << form.selectedModelID().toStdString();
        }
    }
}
