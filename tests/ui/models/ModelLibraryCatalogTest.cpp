/*
 * Checks the catalogue that ModelLibraryCatalog::from builds out of a model manager, where the
 * filter tests fill one by hand. The fixture makes the manager, the catalogue is built from it
 * with a set of favourites, and isObtainable or a ModelLibraryQuery then tells what may be listed.
 * The fixture class keeps the global Whisper switch on while a test runs. Policy changes have to
 * come before makeManager, so that manager and catalogue are built under them.
 */
#include "ModelLibraryFixture.h"
#include "catalog/CatalogFixture.h"
#include "catalog/EngineSupport.h"
#include "ui/models/ModelLibraryFilters.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::libraryModel;

namespace {

class ModelLibraryCatalogTest : public velm::test::CatalogFixture {
protected:
    ModelLibraryCatalogTest() { setWhisperEngineAvailable(true); }
    ~ModelLibraryCatalogTest() override { setWhisperEngineAvailable(m_whisperWasAvailable); }

private:
    // Initialised before the constructor body runs, so it holds the value from before the switch
    // was turned on. Reading it after the set call would save true and leave the switch on for
    // later tests.
    bool m_whisperWasAvailable = whisperEngineAvailable();
};

Model deprecatedLocal(const QString& id, EngineType engine)
{
    Model model = libraryModel(id, id, ModelType::voice, engine, IntelligenceProvider::nvidia());
    model.deprecated = true;
    return model;
}

} // namespace

TEST_F(ModelLibraryCatalogTest, OlderEntriesFollowTheCatalogsVisibility)
{
    const auto manager = makeManager();
    const ModelLibraryCatalog catalog = ModelLibraryCatalog::from(*manager, {}, supportFolder());

    // Apart from its id this differs from old-nowhere only in having a hostURL, and that alone
    // turns the expected answer to true.
    Model withSource = deprecatedLocal("old-whisper", EngineType::ggml);
    withSource.hostURL = "https://example.invalid/ggml-old.bin";
    struct Case {
        const char* name;
        Model model;
        bool listed;
    };
    const Case cases[] = {
        {"Core ML only", deprecatedLocal("old-coreml", EngineType::coreml), false},
        {"MLX only", deprecatedLocal("old-mlx", EngineType::mlx), false},
        {"argmax only", deprecatedLocal("old-argmax", EngineType::argmax), false},
        {"local without a source", deprecatedLocal("old-nowhere", EngineType::ggml), false},
        {"local with a source", withSource, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalog.isObtainable(c.model), c.listed) << c.name;
}

TEST_F(ModelLibraryCatalogTest, BuiltInCatalogGivesOneRowPerModelAndNoUnrunnableEngine)
{
    const auto manager = makeManager();
    const ModelLibraryCatalog catalog =
        ModelLibraryCatalog::from(*manager, {QStringLiteral("no-longer-in-the-catalog")}, supportFolder());
    ModelLibraryState state;
    const ModelLibraryQuery query(catalog, state);
    const QList<Model> current = query.filteredModels();
    const QList<Model> older = query.olderModels();
    ASSERT_FALSE(current.isEmpty());
    ASSERT_FALSE(older.isEmpty()) << "the built-in catalogue has retired cloud models";

    // One set spans both lists, so an id found in the current and the older list fails just like a
    // repeat within one list.
    QSet<QString> seen;
    for (const QList<Model>* list : {&current, &older}) {
        for (const Model& model : *list) {
            EXPECT_FALSE(seen.contains(model.id)) << model.id.toStdString();
            seen.insert(model.id);
            EXPECT_TRUE(isModelEngineAvailable(model)) << model.id.toStdString();
        }
    }
    for (const Model& model : older)
        EXPECT_TRUE(model.deprecated);

    state.activeQuickFilters = {ModelQuickFilter::favorites};
    EXPECT_TRUE(ModelLibraryQuery(catalog, state).filteredModels().isEmpty()) << "a stale favourite matches nothing";
}

TEST_F(ModelLibraryCatalogTest, OlderCloudModelsLeaveWithTheOrganisationsCloudSwitch)
{
    policy.cloudModelsEnabled = false;
    const auto manager = makeManager();
    const ModelLibraryCatalog catalog = ModelLibraryCatalog::from(*manager, {}, supportFolder());
    for (const Model& model : ModelLibraryQuery(catalog, ModelLibraryState()).olderModels())
        EXPECT_FALSE(model.isCloud()) << model.id.toStdString();
}
