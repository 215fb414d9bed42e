// Typing in the library's search: the page shows exactly the rows that the
// catalogue as it stands filters and sorts to, after every keystroke and
// after every change of the catalogue between keystrokes.
#include "catalog/CatalogFixture.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "support/EventLoop.h"
#include "ui/dialogs/WarningState.h"
#include "ui/models/CustomModelEndpoints.h"
#include "ui/models/ModelLibraryFilters.h"
#include "ui/models/ModelLibraryRow.h"
#include "ui/models/ModelLibraryView.h"
#include "ui/models/ModelRowIcon.h"
#include "ui/models/ModelRowIconState.h"

#include <QCoroTask>

#include <algorithm>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::waitUntil;

namespace {

class ModelLibrarySearchTest : public velm::test::CatalogFixture {
protected:
    ModelLibrarySearchTest()
    {
        setWhisperEngineAvailable(true);
        manager = makeManager();
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{notifications, folders});
        modes = std::make_unique<ModeManager>(
            ModeManager::Dependencies{defaults, notifications, folders, *manager, *settings, &policy});
        const QUrl base(QStringLiteral("http://127.0.0.1:9"));
        endpoints =
            std::make_unique<CustomModelEndpoints>(network, CustomModelEndpoints::Bases{base, base, base, base});
        view = std::make_unique<ModelLibraryView>(ModelLibraryView::Dependencies{
            *manager, *settings, *modes, notifications, warnings, *endpoints, supportFolder(), &policy});
        view->resize(700, 600);
        view->show();
    }
    ~ModelLibrarySearchTest() override
    {
        view.reset();
        setWhisperEngineAvailable(m_whisperWasAvailable);
    }

    /// The models the catalogue as it stands lists for the page's search.
    QList<Model> expectedModels() const
    {
        const ModelLibraryCatalog catalog = ModelLibraryCatalog::from(
            *manager, settings->activeSettings().favoriteModelIDs, supportFolder());
        return ModelLibraryQuery(catalog, view->state()).filteredModels();
    }

    /// Compares what the page shows, top to bottom, with `expected`: the
    /// same models in the same order, each with its name, star and icon.
    void expectShows(const QList<Model>& expected, const QString& when) const
    {
        QList<ModelLibraryRow*> shown;
        for (ModelLibraryRow* row : view->findChildren<ModelLibraryRow*>()) {
            if (row->isVisibleTo(view.get()))
                shown.append(row);
        }
        std::sort(shown.begin(), shown.end(), [](const ModelLibraryRow* a, const ModelLibraryRow* b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        QStringList shownIDs;
        for (const ModelLibraryRow* row : shown)
            shownIDs << row->model().id;
        QStringList expectedIDs;
        for (const Model& model : expected)
            expectedIDs << model.id;
        ASSERT_EQ(shownIDs, expectedIDs) << qPrintable(when);
        const QStringList favorites = settings->activeSettings().favoriteModelIDs;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const ModelLibraryRow* row = shown[i];
            EXPECT_EQ(row->model().name, expected[i].name) << qPrintable(when);
            EXPECT_EQ(row->isFavorite(), favorites.contains(expected[i].id)) << qPrintable(when);
            EXPECT_EQ(row->icon()->state(), rowIconState(expected[i], *manager)) << qPrintable(when);
            EXPECT_EQ(row->geometry().top(), int(i) * ModelLibraryRow::kHeight) << qPrintable(when);
        }
    }

    void type(const QString& text)
    {
        view->setSearchText(text);
        expectShows(expectedModels(), QStringLiteral("after typing \"%1\"").arg(text));
    }

    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    std::unique_ptr<CustomModelEndpoints> endpoints;
    WarningState warnings{nullptr};
    std::unique_ptr<ModelLibraryView> view;

private:
    bool m_whisperWasAvailable = whisperEngineAvailable();
};

} // namespace

TEST_F(ModelLibrarySearchTest, EveryKeystrokeShowsWhatTheCatalogueFiltersTo)
{
    const QStringList queries{"w", "wh", "whi", "whisper", "whisper ", "whisper l", "whis", "", "g", "gp", "gpt",
                              "gpt-4", "gp", "", "  ", "no model is called this", "", "l", "la", "lar", "large"};
    for (const QString& text : queries)
        type(text);
}

TEST_F(ModelLibrarySearchTest, ChangesOfTheCatalogueBetweenKeystrokesShowAtOnce)
{
    type(QStringLiteral("my"));

    // A model added while the search is set shows in its place at once and
    // on the next keystroke.
    ModelConfiguration configuration;
    configuration.name = QStringLiteral("My endpoint");
    configuration.providerID = QStringLiteral("openai");
    configuration.modelID = QStringLiteral("gpt-test");
    configuration.APIKey = QStringLiteral("sk-test");
    ASSERT_TRUE(QCoro::waitFor(manager->saveModelConfiguration(configuration)));
    ASSERT_TRUE(waitUntil([&] { return view->row(configuration.id) != nullptr; }));
    expectShows(expectedModels(), QStringLiteral("after adding a model"));
    type(QStringLiteral("my e"));
    type(QString());

    // A renamed model shows its new name and is found by it.
    type(QStringLiteral("my"));
    configuration.name = QStringLiteral("Zanzibar endpoint");
    ASSERT_TRUE(QCoro::waitFor(manager->saveModelConfiguration(configuration)));
    ASSERT_TRUE(waitUntil([&] { return view->row(configuration.id) == nullptr; }));
    type(QStringLiteral("zan"));
    EXPECT_NE(view->row(configuration.id), nullptr);
    type(QString());

    // A favourite moves to the top; a download changes its row's icon.
    const QList<ModelLibraryRow*> rows = view->rows();
    ASSERT_GE(rows.size(), 2);
    settings->toggleFavoriteModel(rows.last()->model().id);
    type(QStringLiteral("e"));
    type(QString());
    for (const Model& model : expectedModels()) {
        if (model.isCloud() || isUserEndpointModel(model))
            continue;
        manager->setDownloadState(model.id, 0.5);
        manager->flushProgressUpdates();
        break;
    }
    type(QStringLiteral("e"));
    type(QString());

    // A model deleted while filtered out does not come back.
    type(QStringLiteral("zan"));
    manager->deleteModelConfiguration(*manager->model(configuration.id));
    type(QStringLiteral("my"));
    EXPECT_EQ(view->row(configuration.id), nullptr);
    type(QString());
}
