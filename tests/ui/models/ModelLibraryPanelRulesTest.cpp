/*
 * Checks the rules behind the library's quick filters, provider panel, sheets and row icons by
 * calling functions and value types directly, with no widget or application object. The larger
 * rule sets are tables of cases run through one loop, which streams the case's name or input so
 * that a failure shows which row broke. Models and providers come from the shared fixture, and a
 * test changes single fields where a rule depends on them.
 */
#include "ui/models/ModelLibraryPanelRules.h"
#include "ModelLibraryFixture.h"
#include "ui/models/ModelLibrarySheetMode.h"
#include "ui/models/ModelRowIconState.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::libraryModel;
using velm::testing::provider;
using F = ModelQuickFilter;

TEST(QuickFilterToggle, ExclusionsAndTheThreeFilterLimit)
{
    struct Case {
        const char* name;
        QSet<F> before;
        F clicked;
        QSet<F> after;
    };
    // The limit of three is applied before the exclusions. With voice, offline and favourites on,
    // clicking language would swap out voice and still leave three, yet the set must come back
    // unchanged. Turning a filter off is the one click a full set accepts.
    const Case cases[] = {
        {"first", {}, F::favorites, {F::favorites}},
        {"turn off", {F::favorites, F::cloud}, F::cloud, {F::favorites}},
        {"voice replaces language", {F::voiceModels}, F::languageModels, {F::languageModels}},
        {"language replaces voice", {F::languageModels}, F::voiceModels, {F::voiceModels}},
        {"cloud removes offline and downloaded", {F::offline, F::downloaded}, F::cloud, {F::cloud}},
        {"downloaded removes cloud", {F::cloud}, F::downloaded, {F::downloaded}},
        {"offline removes cloud", {F::cloud, F::favorites}, F::offline, {F::offline, F::favorites}},
        {"offline and downloaded together", {F::offline}, F::downloaded, {F::offline, F::downloaded}},
        {"full set refuses a replacement",
         {F::voiceModels, F::offline, F::favorites},
         F::languageModels,
         {F::voiceModels, F::offline, F::favorites}},
        {"full set refuses favourites",
         {F::voiceModels, F::offline, F::downloaded},
         F::favorites,
         {F::voiceModels, F::offline, F::downloaded}},
        {"full set still turns one off",
         {F::voiceModels, F::offline, F::favorites},
         F::favorites,
         {F::voiceModels, F::offline}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggledQuickFilters(c.before, c.clicked), c.after) << c.name;
}

TEST(QuickFilterToggle, DisabledRows)
{
    for (const F filter : allQuickFilters())
        EXPECT_FALSE(isQuickFilterDisabled({}, filter));
    // Language models and cloud would each push out a filter already in this set, but they count
    // as disabled all the same, matching the clicks that a full set refuses.
    const QSet<F> full{F::voiceModels, F::offline, F::favorites};
    EXPECT_TRUE(isQuickFilterDisabled(full, F::languageModels));
    EXPECT_TRUE(isQuickFilterDisabled(full, F::cloud));
    EXPECT_TRUE(isQuickFilterDisabled(full, F::downloaded));
    // A filter that is on stays clickable at the limit, otherwise the user could never get back
    // below three.
    EXPECT_FALSE(isQuickFilterDisabled(full, F::favorites));
    // Turning favourites off leaves voice and offline, so cloud opens up again even though
    // choosing it would remove offline.
    EXPECT_FALSE(isQuickFilterDisabled(toggledQuickFilters(full, F::favorites), F::cloud));
}

TEST(ProviderPanel, HeightAndFade)
{
    struct Case {
        qsizetype options;
        double height;
        bool fades;
    };
    // The uncapped heights fit 12 plus 34 per option: 9 options give 12 + 306 = 318. Ten would
    // need 352, so the height stops at 320 and the fade begins there. Nine and ten options pin
    // both sides of that edge.
    const Case cases[] = {{0, 12, false}, {1, 46, false}, {9, 318, false}, {10, 320, true}, {40, 320, true}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(providerPanelHeight(c.options), c.height) << c.options;
        EXPECT_EQ(providerPanelFades(c.options), c.fades) << c.options;
    }
}

TEST(ProviderPanel, ClickingTheSelectedProviderReturnsToAll)
{
    const ModelProviderFilter openai{provider("openai", "OpenAI"), "OpenAI"};
    const ModelProviderFilter meta{provider("meta", "Meta"), "Meta"};
    EXPECT_EQ(selectedProviderAfterClick(openai, openai), ModelProviderFilter::all());
    // The "all" choice is the one that carries no provider, so code can test for its absence.
    EXPECT_FALSE(selectedProviderAfterClick(openai, openai).provider);
    EXPECT_EQ(selectedProviderAfterClick(openai, meta), meta);
    EXPECT_EQ(selectedProviderAfterClick(ModelProviderFilter::all(), meta), meta);
}

TEST(ModelLibrarySheetModeTest, IdentityAndEquality)
{
    const Model model = libraryModel("m1", "One", ModelType::voice, EngineType::cloud, provider("openai", "OpenAI"));
    Model renamed = model;
    renamed.name = "One renamed";

    EXPECT_EQ(ModelLibrarySheetMode::detail(model).id(), "detail-m1");
    EXPECT_EQ(ModelLibrarySheetMode::editCustom(model).id(), "editCustom-m1");
    EXPECT_EQ(ModelLibrarySheetMode::createCustom().id(), "createCustom");
    EXPECT_NE(ModelLibrarySheetMode::detail(model), ModelLibrarySheetMode::editCustom(model));
    // The id is built from the kind of sheet and the model's id, so a rename keeps it. Equality
    // also looks at the model's content, so the same rename makes the two modes unequal.
    EXPECT_EQ(ModelLibrarySheetMode::detail(model).id(), ModelLibrarySheetMode::detail(renamed).id());
    EXPECT_NE(ModelLibrarySheetMode::detail(model), ModelLibrarySheetMode::detail(renamed));
    EXPECT_EQ(ModelLibrarySheetMode::detail(model), ModelLibrarySheetMode::detail(model));
    EXPECT_EQ(ModelLibrarySheetMode::createCustom(), ModelLibrarySheetMode::createCustom());
}

TEST(ModelRowIconStateTest, FirstRuleThatHoldsWins)
{
    // Engine and format both say cloud here and only the provider differs, so the custom state
    // appears only if the provider is looked at before the engine.
    Model custom = libraryModel("c", "Custom", ModelType::language, EngineType::cloud, IntelligenceProvider::openai());
    custom.provider = IntelligenceProvider::custom();
    Model ollama = libraryModel("o", "Ollama", ModelType::language, EngineType::cloud, IntelligenceProvider::openai());
    ollama.provider = IntelligenceProvider::ollama();
    const Model cloud = libraryModel("k", "Cloud", ModelType::voice, EngineType::cloud, provider("openai", "OpenAI"));
    const Model local = libraryModel("l", "Local", ModelType::voice, EngineType::ggml, provider("nvidia", "Nvidia"));

    struct Case {
        const char* name;
        Model model;
        bool ready;
        double status;
        ModelRowIconState state;
        const char* key;
    };
    // Order decides the overlaps: the local server is also ready and cloud-based, yet stays
    // custom. Readiness comes before progress, so a ready model at 1.0 is downloaded. Without
    // readiness, 0.5 is downloading, while both 0.0 and 1.0 fall back to download.
    const Case cases[] = {
        {"custom endpoint", custom, false, 0.0, ModelRowIconState::custom, "custom"},
        {"local server", ollama, true, 1.0, ModelRowIconState::custom, "custom"},
        {"cloud", cloud, false, 0.0, ModelRowIconState::cloud, "cloud"},
        {"ready", local, true, 1.0, ModelRowIconState::downloaded, "downloaded"},
        {"halfway", local, false, 0.5, ModelRowIconState::downloading, "downloading"},
        {"complete but not ready", local, false, 1.0, ModelRowIconState::download, "download"},
        {"not started", local, false, 0.0, ModelRowIconState::download, "download"},
    };
    for (const Case& c : cases) {
        const ModelRowIconState state = rowIconState(c.model, c.ready, c.status);
        EXPECT_EQ(state, c.state) << c.name;
        EXPECT_EQ(stateKey(state), c.key) << c.name;
    }
}

TEST(ModelRowIconStateTest, ProgressTextCutsToAWholeNumber)
{
    EXPECT_EQ(progressText(0.42), "42%");
    EXPECT_EQ(progressText(0.429), "42%");
    // As a double, 0.29 * 100 is slightly below 29, so a bare cast to int would print 28%. The cut
    // has to allow for that error and still turn 0.429 into 42%.
    EXPECT_EQ(progressText(0.29), "29%");
    EXPECT_EQ(progressText(0.0), "0%");
    // Progress above 1 is capped at 100%.
    EXPECT_EQ(progressText(1.7), "100%");
}
