/*
 * Checks the rules behind the model picker as plain functions: panel placement and naming, the
 * split of the list into favourites and the rest, and what a row shows, starts or leaves selected.
 * No widget is built; the tests make small Model values with the helpers below and compare
 * returned values. Row tests first turn a model, its raw progress and the selection into
 * ModelRowFacts, then pass those facts to the rule under test. Tables of cases carry a name that
 * is traced on failure, so a broken row can be found without counting.
 */
#include "ui/modelpickers/ModelPickerRules.h"

#include "ui/panel/PanelGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velm;
using namespace velm::ModelPickerRules;

namespace {

// An empty name falls back to the id, so tests that don't care about names still get a model whose
// name is never blank unless its id is.
Model cloudModel(const QString& id, const QString& name = {})
{
    Model model;
    model.id = id;
    model.name = name.isEmpty() ? id : name;
    model.engine = EngineType::cloud;
    return model;
}

// Differs from cloudModel in the engine alone, so when a rule answers differently for the two, the
// engine is the cause.
Model localModel(const QString& id, const QString& name = {})
{
    Model model = cloudModel(id, name);
    model.engine = EngineType::ggml;
    return model;
}

// The engine stays cloud and just the provider changes. A rule that asks about the engine first
// would therefore treat this model as an ordinary cloud model.
Model customModel(const QString& id)
{
    Model model = cloudModel(id);
    model.provider = IntelligenceProvider::custom();
    return model;
}

// Keeps order and repeats, so comparing with an expected list checks the sequence and the count as
// well as membership.
QStringList idsOf(const QList<Model>& models)
{
    QStringList ids;
    for (const Model& model : models)
        ids << model.id;
    return ids;
}

} // namespace

// Placement of the worked example: window left 100, window top 800 and
// a button at (20, 40) of 200 × 28 in a bottom-left screen of height 1000,
// panel frame 300 × 340 with radius 10 and gap 5: origin (40, 407).
TEST(ModelPickerPlacementTest, WorkedExampleConvertsToTopLeftScreen)
{
    const qreal screenHeight = 1000;
    // The window top is measured from the bottom of the screen, so 800 becomes 1000 - 800 = 200
    // from the top.
    const qreal windowTop = screenHeight - 800;
    // In top-left coordinates the button starts at (120, 240), its right edge is 320 and its
    // bottom edge 268.
    const QRectF button(100 + 20, windowTop + 40, 200, 28);
    const QSizeF frame(300, 340);
    // The expected y is 253: button bottom 268 plus gap 5, less the 20 of empty margin above the
    // visible content. The expected x is 40: the frame ends at 40 + 300 = 340, which is 20 beyond
    // the button's right edge, so the visible content lines up with 320.
    const QPointF topLeft = PanelGeometry::pickerPanelTopLeft(button, frame, 2 * 10, 2 * 10, 5);
    EXPECT_DOUBLE_EQ(topLeft.x(), 40);
    // The bottom-left origin's y is the frame's bottom edge.
    EXPECT_DOUBLE_EQ(screenHeight - (topLeft.y() + frame.height()), 407);
    // The visible content's top sits 5 below the button (727 bottom-up).
    EXPECT_DOUBLE_EQ(screenHeight - (topLeft.y() + 20), 727);
    // The excluded area is the button grown by 5 on each side: 120 - 5, 240 - 5, 200 + 10 and 28 +
    // 10.
    EXPECT_EQ(PanelGeometry::pickerExcludeFrame(button), QRectF(115, windowTop + 35, 210, 38));
}

TEST(ModelPickerRulesTest, PanelIdentifierCountsWindowMoves)
{
    EXPECT_EQ(panelIdentifier("VelmoModelPicker-m1-voiceModel", 0), "VelmoModelPicker-m1-voiceModel-0");
    EXPECT_EQ(panelIdentifier("VelmoModelPicker-m1-voiceModel", 3), "VelmoModelPicker-m1-voiceModel-3");
    // A counter that grows for the life of the process never wraps into an old name.
    const quint64 huge = std::numeric_limits<quint64>::max();
    // Neighbouring values this large would become equal if the counter passed through a double on
    // its way to text.
    EXPECT_NE(panelIdentifier("p", huge), panelIdentifier("p", huge - 1));
    // All twenty digits must appear; a signed or 32-bit conversion would print another number.
    EXPECT_EQ(panelIdentifier("p", huge), "p-18446744073709551615");
}

TEST(ModelPickerRulesTest, SectionsFollowFavouritesSearchAndOrder)
{
    // Cloud and local models alternate and two names share each first word, so a search and a
    // favourite can cut the list in different ways.
    const QList<Model> models{cloudModel("a", "Nova Large"), localModel("b", "Whisper Base"),
                              cloudModel("c", "Nova Mini"), localModel("d", "Whisper Small")};
    struct Case {
        const char* name;
        QString search;
        QStringList favorites;
        bool showsFavorites;
        QStringList expectedFavorites;
        QStringList expectedPopular;
    };
    // Favourites are listed in the order of the models, not of the favourites: {"d", "b"} gives b,
    // d. When favourites are hidden their models move to the popular list and are not dropped. The
    // search is one unbroken fragment without regard to case: "ISPER" finds b and d, and b goes to
    // the favourites because it is one, while "Large Nova" finds nothing in "Nova Large".
    const Case cases[] = {
        {"no favourites", "", {}, true, {}, {"a", "b", "c", "d"}},
        {"favourites keep the list's order", "", {"d", "b"}, true, {"b", "d"}, {"a", "c"}},
        {"all favourites", "", {"a", "b", "c", "d"}, true, {"a", "b", "c", "d"}, {}},
        {"favourites hidden", "", {"a", "b"}, false, {}, {"a", "b", "c", "d"}},
        {"stale favourite changes nothing", "", {"gone"}, true, {}, {"a", "b", "c", "d"}},
        {"fragment from the middle, any case", "ISPER", {"b"}, true, {"b"}, {"d"}},
        {"words in another order", "Large Nova", {}, true, {}, {}},
        {"no match", "zzz", {"a"}, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelPickerSections result = sections(models, c.search, c.favorites, c.showsFavorites);
        EXPECT_EQ(idsOf(result.favorites), c.expectedFavorites);
        EXPECT_EQ(idsOf(result.popular), c.expectedPopular);
    }
}

TEST(ModelPickerRulesTest, RepeatedIdsUseTheFirstEntry)
{
    // Both entries with id "a" differ in name, which shows which of them was kept.
    const QList<Model> models{cloudModel("a", "First"), localModel("b"), cloudModel("a", "Second")};
    const ModelPickerSections result = sections(models, "", {}, false);
    // An assertion that stops the test, because first() below must not be called on an empty list.
    ASSERT_EQ(idsOf(result.popular), QStringList({"a", "b"}));
    EXPECT_EQ(result.popular.first().name, "First");
    EXPECT_EQ(shownModel(models, "a", std::nullopt)->name, "First");
}

TEST(ModelPickerRulesTest, ButtonShowsSelectionThenFallbackThenNothing)
{
    const QList<Model> models{cloudModel("a"), localModel("b")};
    EXPECT_EQ(shownModel(models, "b", std::nullopt)->id, "b");
    // The fallback counts when its id equals the selection. Here both are "x"; two lines down the
    // fallback is "y" and the button shows nothing, so a fallback for another model is never
    // shown.
    EXPECT_EQ(shownModel(models, "x", cloudModel("x", "Fallback"))->name, "Fallback");
    EXPECT_FALSE(shownModel(models, "x", cloudModel("y")));
    EXPECT_FALSE(shownModel(models, "", std::nullopt));
}

TEST(ModelPickerRulesTest, ButtonNameIsSecondaryOnlyWhileALocalModelDownloads)
{
    // Progress must lie strictly between 0 and 1: 0.4 counts, 0 and 1.0 do not. The last check
    // repeats the first with a cloud model, so the engine alone turns the answer round.
    EXPECT_TRUE(isButtonDownloading(localModel("b"), 0.4, false));
    EXPECT_FALSE(isButtonDownloading(localModel("b"), 1.0, true));
    EXPECT_FALSE(isButtonDownloading(localModel("b"), 0, false));
    EXPECT_FALSE(isButtonDownloading(cloudModel("a"), 0.4, false));
}

TEST(ModelPickerRulesTest, OnlyCloudAndInstalledRowsTakePartInDrag)
{
    // A cloud model has nothing to download, so progress 0 does not keep it out. A local one needs
    // 1.0, and 0.4 is treated like 0.
    EXPECT_TRUE(takesPartInDrag(cloudModel("a"), 0));
    EXPECT_TRUE(takesPartInDrag(localModel("b"), 1.0));
    EXPECT_FALSE(takesPartInDrag(localModel("b"), 0.4));
    EXPECT_FALSE(takesPartInDrag(localModel("b"), 0));
}

TEST(ModelPickerRowRulesTest, AccessoryPerState)
{
    using A = ModelRowAccessory;
    struct Case {
        const char* name;
        Model model;
        double progress;
        QString selection;
        bool hovered;
        A expected;
        double opacity;
    };
    // The custom provider is decided before the engine, selection and hover. For local models
    // progress comes next, so a selected model at 0.5 still offers to stop its download. Hover
    // matters in one state here: an installed, selected row swaps its checkmark for removal.
    // Labels are dimmed to 0.5 until the model is installed.
    const Case cases[] = {
        {"custom, selected", customModel("c"), 0, "c", false, A::removeCustom, 1.0},
        {"custom, not selected", customModel("c"), 0, "", true, A::removeCustom, 1.0},
        {"local, not downloaded", localModel("l"), 0, "", false, A::download, 0.5},
        {"local, downloading", localModel("l"), 0.5, "l", false, A::stopDownload, 0.5},
        {"installed, selected", localModel("l"), 1.0, "l", false, A::checkmark, 1.0},
        {"installed, selected, hovered", localModel("l"), 1.0, "l", true, A::removeInstalled, 1.0},
        {"installed, not selected", localModel("l"), 1.0, "x", false, A::removeInstalled, 1.0},
        {"cloud", cloudModel("a"), 0, "", false, A::cloud, 1.0},
        {"progress above one is installed", localModel("l"), 7.0, "", false, A::removeInstalled, 1.0},
        {"negative progress is not started", localModel("l"), -2.0, "", false, A::download, 0.5},
        {"NaN progress is not started", localModel("l"), std::numeric_limits<double>::quiet_NaN(), "", false,
         A::download, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raw progress goes in and a held value comes out: 7.0 acts as 1.0, while -2.0 and NaN act
        // as 0.
        const ModelRowFacts facts = ModelRowFacts::of(c.model, c.progress, c.selection);
        EXPECT_EQ(accessory(facts, c.hovered), c.expected);
        EXPECT_DOUBLE_EQ(labelOpacity(facts), c.opacity);
        // These bounds also catch a NaN that slipped through, since a comparison with NaN is
        // false.
        EXPECT_GE(facts.progress, 0.0);
        EXPECT_LE(facts.progress, 1.0);
    }
}

TEST(ModelPickerRowRulesTest, CloudBadge)
{
    using Ink = ModelRowCloudBadge::Ink;
    // The second flag gives white whatever the first says. Without it the first flag chooses
    // between the selected accent and the accessory ink.
    EXPECT_EQ(cloudBadge(true, false), (ModelRowCloudBadge{true, Ink::selectedAccent}));
    EXPECT_EQ(cloudBadge(true, true), (ModelRowCloudBadge{true, Ink::white}));
    EXPECT_EQ(cloudBadge(false, true), (ModelRowCloudBadge{false, Ink::white}));
    EXPECT_EQ(cloudBadge(false, false), (ModelRowCloudBadge{false, Ink::accessory}));
}

TEST(ModelPickerRowRulesTest, RowClickStartsADownloadOnlyWhenNoneRuns)
{
    // A click starts a download for a local model at 0 alone; at 0.5 one is already running, at
    // 1.0 none is needed, and a cloud model has none.
    EXPECT_TRUE(primaryActionStartsDownload(ModelRowFacts::of(localModel("l"), 0, "")));
    EXPECT_FALSE(primaryActionStartsDownload(ModelRowFacts::of(localModel("l"), 0.5, "")));
    EXPECT_FALSE(primaryActionStartsDownload(ModelRowFacts::of(localModel("l"), 1.0, "")));
    EXPECT_FALSE(primaryActionStartsDownload(ModelRowFacts::of(cloudModel("a"), 0, "")));
}

TEST(ModelPickerRowRulesTest, DownloadButtonWithEmptyAndSetSelection)
{
    const Model model = localModel("l");
    // The model's id comes back as the new selection just when a download starts and nothing is
    // selected. An existing selection "other" is left alone, and a toggle during a download, here
    // at 0.5, selects nothing.
    EXPECT_EQ(downloadToggle(ModelRowFacts::of(model, 0, ""), "l", ""),
              (ModelRowDownloadToggle{false, true, QString("l")}));
    EXPECT_EQ(downloadToggle(ModelRowFacts::of(model, 0, "other"), "l", "other"),
              (ModelRowDownloadToggle{false, true, std::nullopt}));
    EXPECT_EQ(downloadToggle(ModelRowFacts::of(model, 0.5, ""), "l", ""),
              (ModelRowDownloadToggle{true, false, std::nullopt}));
}

TEST(ModelPickerRowRulesTest, RemovalMovesTheSelectionToTheFirstCloudModel)
{
    const QList<Model> withCloud{localModel("l1"), cloudModel("c1"), localModel("l2"), cloudModel("c2")};
    const QList<Model> withoutCloud{localModel("l1"), localModel("l2")};
    // The second argument is the current selection and the third the removed id. The selection
    // moves when the two are equal, and to c1 because it comes before c2 in the list.
    EXPECT_EQ(selectionAfterRemoval(withCloud, "l1", "l1"), "c1");
    EXPECT_EQ(selectionAfterRemoval(withCloud, "l2", "l1"), "l2");
    // With no cloud model to move to, the selection keeps the removed id.
    EXPECT_EQ(selectionAfterRemoval(withoutCloud, "l1", "l1"), "l1");
    // A removed custom (cloud) model never stays the selection when another cloud model exists.
    const QList<Model> customFirst{customModel("x"), localModel("l1"), cloudModel("c1")};
    // The removed model is itself the first cloud model in this list, so the search has to pass
    // over it to reach c1.
    EXPECT_EQ(selectionAfterRemoval(customFirst, "x", "x"), "c1");
}

TEST(ModelPickerRowRulesTest, EnglishTagSizeRowTooltipAndMeter)
{
    // The first element names the pair type and the bare braces after it convert to that type. The
    // language must equal "en" exactly: no region, no longer code, no other case.
    for (const auto& [language, shows] :
         {std::pair{"en", true}, {"en-US", false}, {"eng", false}, {"", false}, {"EN", false}, {"de", false}}) {
        Model model = cloudModel("a");
        model.language = language;
        EXPECT_EQ(showsEnglishTag(model), shows) << language;
    }
    // A size of "0 kB" hides the row just as an empty one does.
    for (const auto& [size, shows] : {std::pair{"", false}, {"0 kB", false}, {"142 MB", true}}) {
        Model model = cloudModel("a");
        model.size = size;
        EXPECT_EQ(showsSizeRow(model), shows) << size;
    }
    EXPECT_FALSE(tooltipSuppressed(false, false));
    EXPECT_TRUE(tooltipSuppressed(true, false));
    EXPECT_TRUE(tooltipSuppressed(false, true));
    // The fill is width × value / 10, so 5 on a bar of 200 gives 100.
    EXPECT_DOUBLE_EQ(meterFill(200, 10), 200);
    EXPECT_DOUBLE_EQ(meterFill(200, 0), 0);
    EXPECT_DOUBLE_EQ(meterFill(200, 5), 100);
    // Catalogue values outside 0 to 10 stay inside the bar.
    EXPECT_DOUBLE_EQ(meterFill(200, 14), 200);
    EXPECT_DOUBLE_EQ(meterFill(200, -3), 0);
}
