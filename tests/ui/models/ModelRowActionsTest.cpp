/*
 * Drives row clicks through `ModelRowActions::trigger` against a real `ModelManager` and checks
 * the returned icon state, the ids put to the user and what the manager holds afterwards. The
 * fixture stands in for the confirmation dialog: its callback records the model id and runs the
 * confirmed step only while `answerDelete` is set. A test can therefore click once as Cancel, flip
 * the flag and click again as Delete.
 */
#include "ui/models/ModelRowActions.h"
#include "ModelLibraryFixture.h"
#include "catalog/CatalogFixture.h"
#include "catalog/EngineSupport.h"
#include "support/EventLoop.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::libraryModel;

namespace {

class ModelRowActionsTest : public velm::test::CatalogFixture {
protected:
    ModelRowActionsTest() { setWhisperEngineAvailable(true); }
    ~ModelRowActionsTest() override { setWhisperEngineAvailable(m_whisperWasAvailable); }

    // Builds a fresh object per call. The callback captures the fixture, not a copy of the flag,
    // so a change to `answerDelete` counts from the next click.
    ModelRowActions actions()
    {
        return ModelRowActions({*manager, [this](const Model& model, std::function<void()> confirmed) {
                                    askedFor.append(model.id);
                                    if (answerDelete)
                                        confirmed();
                                }});
    }

    Model localModel()
    {
        Model model = libraryModel("small-local", "Small local", ModelType::voice, EngineType::ggml,
                                   IntelligenceProvider::openai());
        model.hostURL = "https://127.0.0.1:9/ggml-small-local.bin";
        return model;
    }

    std::unique_ptr<ModelManager> manager = makeManager();
    QStringList askedFor;
    bool answerDelete = false;

private:
    // Member initialisers run before the constructor body, so this reads the flag before it is
    // forced to true, and the destructor can put the old value back for later tests.
    bool m_whisperWasAvailable = whisperEngineAvailable();
};

} // namespace

TEST_F(ModelRowActionsTest, DeletingAnInstalledModelWaitsForTheUsersAnswer)
{
    const Model model = localModel();
    const QString file = model.localFileURL(supportFolder());
    // `QFile::open` creates the file but not its parent folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("weights");
    written.close();
    manager->setDownloadState(model.id, 1.0);

    EXPECT_EQ(actions().trigger(model), ModelRowIconState::downloaded);
    EXPECT_EQ(askedFor, QStringList{model.id});
    EXPECT_TRUE(QFile::exists(file)) << "Cancel keeps the model";
    EXPECT_EQ(manager->downloadState().value(model.id), 1.0);

    answerDelete = true;
    // `trigger` reports the state the row had when clicked: still `downloaded` here, though the
    // file is gone and `rowIconState` then gives `download`.
    EXPECT_EQ(actions().trigger(model), ModelRowIconState::downloaded);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(manager->downloadState().contains(model.id));
    EXPECT_EQ(rowIconState(model, *manager), ModelRowIconState::download);
}

TEST_F(ModelRowActionsTest, RingCancelsTheDownload)
{
    const Model model = localModel();
    manager->setDownloadState(model.id, 0.5);
    EXPECT_EQ(actions().trigger(model), ModelRowIconState::downloading);
    // The cancelled entry is looked for only after the event loop has had a moment to run.
    velm::test::spinFor(20);
    EXPECT_FALSE(manager->downloadState().contains(model.id));
    EXPECT_EQ(rowIconState(model, *manager), ModelRowIconState::download);
    EXPECT_TRUE(askedFor.isEmpty());
}

TEST_F(ModelRowActionsTest, RemovingAUserEndpointWaitsForTheUsersAnswerAndCloudRowsDoNothing)
{
    ModelConfiguration configuration;
    configuration.name = QStringLiteral("My endpoint");
    configuration.providerID = QStringLiteral("openai");
    configuration.modelID = QStringLiteral("gpt-test");
    configuration.APIKey = QStringLiteral("sk-test");
    ASSERT_TRUE(QCoro::waitFor(manager->saveModelConfiguration(configuration)));
    // This copy outlives the manager's entry, so it can still be compared after the removal.
    const std::optional<Model> custom = manager->model(configuration.id);
    ASSERT_TRUE(custom);

    // Cancel (and Escape) keep the endpoint with its address and key.
    EXPECT_EQ(actions().trigger(*custom), ModelRowIconState::custom);
    EXPECT_EQ(askedFor, QStringList{configuration.id});
    ASSERT_TRUE(manager->model(configuration.id)) << "removed before the user answered";
    EXPECT_EQ(manager->model(configuration.id)->APIKey.value_or(QString()), QStringLiteral("sk-test"));

    answerDelete = true;
    EXPECT_EQ(actions().trigger(*custom), ModelRowIconState::custom);
    EXPECT_FALSE(manager->model(configuration.id));
    askedFor.clear();

    // Taken after the endpoint is gone, so only the cloud click could alter the list.
    // `answerDelete` is still true, so a question asked here would be confirmed at once.
    const QList<Model> before = manager->languageModels();
    const Model cloud = ModelManager::builtInCloudLanguageModels().first();
    EXPECT_EQ(actions().trigger(cloud), ModelRowIconState::cloud);
    EXPECT_EQ(manager->languageModels(), before);
}
