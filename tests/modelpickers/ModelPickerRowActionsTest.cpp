/*
 * Checks what a click, the download button and a removal do for a picker row: which calls reach
 * the source and which model id comes back as the selection. The fake source logs calls in order,
 * and its progress map decides a model's state: 0 is missing, exactly 1.0 is ready, anything
 * between is downloading.
 */
#include "ui/modelpickers/ModelPickerRowActions.h"
#include "ui/modelpickers/ModelPickerSource.h"

#include "FakePickerSource.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

Model makeModel(const QString& id, EngineType engine)
{
    Model model;
    model.id = id;
    model.name = id;
    model.engine = engine;
    return model;
}

class ModelPickerRowActionsTest : public ::testing::Test {
protected:
    test::FakePickerSource source;
    ModelPickerRowActions actions{source};
    Model local = makeModel("local", EngineType::ggml);
    Model cloud = makeModel("cloud", EngineType::cloud);
    Model custom = [] {
        Model model = makeModel("custom", EngineType::cloud);
        model.provider = IntelligenceProvider::custom();
        return model;
    }();
    // The custom entry has the cloud engine too and stands before "cloud"; the removal test
    // depends on this order.
    QList<Model> models{local, custom, cloud};
};

} // namespace

TEST_F(ModelPickerRowActionsTest, ClickSelectsAndStartsOnlyAMissingLocalModel)
{
    struct Case {
        const char* name;
        double progress;
        const Model* model;
        QStringList calls;
    };
    const Case cases[] = {
        {"not downloaded", 0, &local, {"start local"}},
        {"downloading", 0.5, &local, {}},
        {"installed", 1.0, &local, {}},
        {"cloud", 0, &cloud, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.calls.clear();
        source.progress[c.model->id] = c.progress;
        // The clicked id replaces "other" in every case, even while the model is missing or still
        // downloading.
        EXPECT_EQ(actions.choose(*c.model, "other"), c.model->id);
        EXPECT_EQ(source.calls, c.calls);
    }
}

TEST_F(ModelPickerRowActionsTest, DownloadButtonStepsThroughStartAndCancel)
{
    EXPECT_EQ(actions.toggleDownload(local, ""), "local");
    // Starting a download fills an empty selection with "local" but leaves an existing one, here
    // "cloud", alone.
    EXPECT_EQ(actions.toggleDownload(local, "cloud"), "cloud");
    source.progress["local"] = 0.5;
    EXPECT_EQ(actions.toggleDownload(local, ""), "");
    EXPECT_EQ(source.calls, QStringList({"start local", "start local", "cancel local"}));
}

TEST_F(ModelPickerRowActionsTest, RemovalDeletesFilesOrConfigurationAndMovesTheSelection)
{
    // The fake only logs deletions, so progress stays at 1.0 and the same model can be removed
    // again below.
    source.progress["local"] = 1.0;
    EXPECT_EQ(actions.remove(local, models, "local"), "custom"); // the custom entry is the first cloud model
    EXPECT_EQ(actions.remove(local, models, "cloud"), "cloud");
    EXPECT_EQ(actions.remove(custom, models, "custom"), "cloud"); // never the removed entry itself
    // With no cloud model in the list to move to, the selection stays on "local" though its files
    // are deleted.
    EXPECT_EQ(actions.remove(local, {local}, "local"), "local");
    EXPECT_EQ(source.calls, QStringList({"delete files local", "delete files local", "delete configuration custom",
                                         "delete files local"}));
}
