// The model picker's button and panel over a source of our own and the real
// settings manager on a temporary folder.
#include "ui/modelpickers/VelmoModelPicker.h"

#include "FakePickerSource.h"

#include "modes/SettingsManager.h"
#include "support/AnnouncementRecorder.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/dialogs/WarningState.h"
#include "ui/modelpickers/ModelPickerCards.h"
#include "ui/modelpickers/ModelPickerPanelView.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/text/PlainInputField.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>

#include "ComboPickerChecks.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Sets just the three fields the tests tell models apart by; the rest keep their defaults.
Model makeModel(const QString& id, const QString& name, EngineType engine)
{
    Model model;
    model.id = id;
    model.name = name;
    model.engine = engine;
    return model;
}

/// Records the area of each paint of a widget.
class PaintRecorder : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so a recorder local to a test
    // may go before the widget it watches.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRect> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.append(static_cast<QPaintEvent*>(event)->rect());
        // Returning false passes the event on, so the widget still paints as usual.
        return false;
    }
};

struct ModelPickerFixture : ::testing::Test {
    // The members below build on one another in this order and are destroyed in reverse, so the
    // folder outlives the settings manager that uses it.
    test::TempDir temp;
    // Kept in memory, so a run neither reads nor changes the user's own preferences.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AppFolders folders{defaults,
                       SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                     temp.filePath(QStringLiteral("data"))}};
    NotificationCenter notifications;
    SettingsManager settings{SettingsManager::Dependencies{notifications, folders}};
    test::FakePickerSource source;
    // Comes after the source, the settings and the notifications, so a picker parented to it is
    // destroyed while those still exist.
    QWidget window;
    // Belongs to the window once made. Tests that need a second picker delete this one first; on
    // the first pass of a loop it is still null and the delete does nothing.
    VelmoModelPicker* picker = nullptr;

    // These four, in this order, are the default list, and the expected rows in the tests below
    // follow it.
    Model cloudA = makeModel("cloud-a", "Velmo Cloud Fast", EngineType::cloud);
    Model localB = makeModel("local-b", "Whisper Large Turbo", EngineType::ggml);
    Model localC = makeModel("local-c", "Parakeet Small", EngineType::ggml);
    // Has the cloud engine like cloud-a, but its custom provider sets it apart: its row offers
    // removal where cloud-a shows the cloud.
    Model custom = [] {
        Model model = makeModel("custom-d", "My Server", EngineType::cloud);
        model.provider = IntelligenceProvider::custom();
        return model;
    }();

    // Builds a picker on the given models, or on the four above when the list is empty. It
    // overwrites the pointer without deleting the previous picker. Favourites have to be in the
    // settings, and directly assigned progress in the source, before the panel opens.
    void make(QString selection, bool showsFavorites = true, QList<Model> models = {})
    {
        if (models.isEmpty())
            models = {cloudA, localB, localC, custom};
        VelmoModelPicker::Options options;
        options.id = "VelmoModelPicker-default-voiceModel";
        options.models = models;
        options.showsFavorites = showsFavorites;
        picker = new VelmoModelPicker({source, settings, notifications}, options, std::move(selection), &window);
        picker->move(20, 40);
        picker->resize(200, 28);
        window.resize(500, 420);
        window.show();
    }

    // Opens a new panel even when one is already open, so a reference from an earlier call must
    // not be used afterwards.
    ModelPickerPanelView& openView()
    {
        picker->openPanel();
        // A fatal assertion needs a function that returns void, so this one reports the failure
        // and goes on.
        EXPECT_NE(picker->panelView(), nullptr);
        return *picker->panelView();
    }

    // The trigger takes its drag and release points in screen coordinates. The model must have a
    // row, since the optional rectangle is read without a check.
    QPointF globalCentre(ModelPickerPanelView& view, const QString& id)
    {
        return QPointF(view.mapToGlobal(view.rowRect(id)->center()));
    }
};

} // namespace

TEST_F(ModelPickerFixture, ThePanelOpensUnderTheButtonAtTheWorkedExample)
{
    // Rows enough to fill the panel's whole height.
    QList<Model> models{cloudA, localB, localC, custom};
    // Six more make ten rows.
    for (int i = 0; i < 6; ++i)
        models.append(makeModel(QStringLiteral("extra-%1").arg(i), QStringLiteral("Extra %1").arg(i), EngineType::ggml));
    make("cloud-a", true, models);
    window.move(100, 60);
    // Lets the window settle at its new place before the panel's position is worked out from it.
    QApplication::processEvents();
    picker->openPanel();
    Panel* panel = picker->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->size(), QSize(300, 340));
    // Bottom-left coordinates with the window's top at y = 800: the example's origin (40, 407).
    const QPoint windowTop = window.mapToGlobal(QPoint(0, 0));
    const QRect frame = panel->geometry();
    // Measured from the window's actual corner, so the check holds wherever the window manager
    // puts it. A result of 40 means the panel starts 60 left of the window, and its right edge is
    // then at -60 + 300 = 240, 20 past the button's right edge at 220.
    EXPECT_EQ(frame.left() - windowTop.x() + 100, 40);
    // The height is flipped to count from the bottom: a panel top 53 below the window's top gives
    // 800 - (53 + 340) = 407.
    EXPECT_EQ(800 - (frame.top() + frame.height() - windowTop.y()), 407);
    const QRectF button(QPointF(picker->mapToGlobal(QPoint(0, 0))), QSizeF(200, 28));
    // The button grown by 5 on each side: (20, 40, 200, 28) becomes (15, 35, 210, 38) in window
    // coordinates.
    EXPECT_EQ(panel->excludeFrame(), button.adjusted(-5, -5, 5, 5));
}

TEST_F(ModelPickerFixture, ThePanelEndsUnderItsLastRowAndGrowsBackToItsHeight)
{
    QList<Model> models{cloudA, localB, localC, custom};
    for (int i = 0; i < 6; ++i)
        models.append(makeModel(QStringLiteral("extra-%1").arg(i), QStringLiteral("Extra %1").arg(i), EngineType::ggml));
    make("cloud-a", true, models);
    ModelPickerPanelView& view = openView();
    Panel* panel = picker->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->height(), 340);
    // Worked out afresh at each call, since the rows change with the search. With no rows there is
    // no last one, so the list's top stands in, and the plate then ends 4 below it instead of 2.
    const auto lastRowBottom = [&] {
        const QStringList ids = view.listedModelIDs();
        return ids.isEmpty() ? view.listRect().top() : view.rowRect(ids.last())->bottom();
    };
    struct Case {
        const char* search;
        int rows;
    };
    // "er" is found in "Whisper Large Turbo" and in "My Server" and in none of the other eight
    // names, hence two rows.
    for (const Case& c : {Case{"whisper", 1}, Case{"er", 2}, Case{"nothing like it", 0}}) {
        SCOPED_TRACE(c.search);
        view.setSearchText(QString::fromUtf8(c.search));
        ASSERT_EQ(view.listedModelIDs().size(), c.rows);
        // No empty plate under the rows: the list ends 2 points (its padding) below the last.
        EXPECT_NEAR(view.plateRect().bottom(), lastRowBottom() + (c.rows > 0 ? 2 : 4), 1.0);
        EXPECT_LT(panel->height(), 340);
        EXPECT_EQ(view.geometry(), panel->rect()) << "the panel window follows its content";
    }
    // Taken while the panel is still short, so the comparison after the search is cleared shows
    // that it grows downwards.
    const int top = panel->geometry().top();
    view.setSearchText(QString());
    EXPECT_EQ(panel->height(), 340);
    EXPECT_EQ(panel->geometry().top(), top) << "its top stays under the button";
}

TEST_F(ModelPickerFixture, ThePanelIsNamedAfterTheWindowMovesSeenWhenItOpens)
{
    make("");
    // The number at the end of the name counts the window moves the picker has seen, none so far.
    EXPECT_EQ(openView().mainPanelId(), "VelmoModelPicker-default-voiceModel-0");
    for (int i = 0; i < 3; ++i)
        notifications.post(QString(notifications::windowDidMove));
    // An open panel keeps its name; the next one counts the moves.
    EXPECT_EQ(picker->panel()->objectName(), "VelmoModelPicker-default-voiceModel-0");
    // Opening again replaces the open panel, and the new one takes the count of three into its
    // name.
    ModelPickerPanelView& view = openView();
    EXPECT_EQ(picker->panel()->objectName(), "VelmoModelPicker-default-voiceModel-3");
    EXPECT_EQ(view.mainPanelId(), "VelmoModelPicker-default-voiceModel-3");
}

TEST_F(ModelPickerFixture, SectionsFollowTheFavouritesAndTheSearchIsASubstringOfTheName)
{
    struct Case {
        const char* name;
        // When false, the favourites are ignored: local-c keeps its place under "Popular" although
        // the settings name it.
        bool showsFavorites;
        // A favourite leaves "Popular" for its own section, so no model is listed twice. "gone"
        // belongs to no model and adds no row.
        QStringList favorites;
        // Case does not matter, but the words have to stand together and in order: "large tu"
        // finds "Whisper Large Turbo" and "turbo large" does not. A section left without rows
        // loses its title too.
        QString search;
        QStringList titles;
        QStringList rows;
    } const cases[] = {
        {"no favourites", true, {}, "", {"Popular"}, {"cloud-a", "local-b", "local-c", "custom-d"}},
        {"one favourite, a stale id",
         true,
         {"local-c", "gone"},
         "",
         {"Favorites", "Popular"},
         {"local-c", "cloud-a", "local-b", "custom-d"}},
        {"favourites hidden", false, {"local-c"}, "", {"Popular"}, {"cloud-a", "local-b", "local-c", "custom-d"}},
        {"a fragment from the middle", true, {}, "large tu", {"Popular"}, {"local-b"}},
        {"words out of order", true, {}, "turbo large", {}, {}},
        {"only favourites match", true, {"local-c"}, "parakeet", {"Favorites"}, {"local-c"}},
    };
    for (const Case& c : cases) {
        // The settings are read, changed and written back whole, so the other values stay as they
        // were.
        Settings values = settings.activeSettings();
        values.favoriteModelIDs = c.favorites;
        settings.setActiveSettings(values);
        delete picker;
        make("", c.showsFavorites);
        ModelPickerPanelView& view = openView();
        view.setSearchText(c.search);
        EXPECT_EQ(view.sectionTitles(), c.titles) << c.name;
        EXPECT_EQ(view.listedModelIDs(), c.rows) << c.name;
    }
}

TEST_F(ModelPickerFixture, AModelTheManagerNoLongerListsHasNoRowButStaysOnTheButton)
{
    // Set before the picker is built. The model is still in the options passed by make(), which is
    // enough for the button but not for a row.
    source.forgotten = {"local-b"};
    make("local-b");
    EXPECT_EQ(picker->shownModel()->id, "local-b");
    ModelPickerPanelView& view = openView();
    EXPECT_FALSE(view.listedModelIDs().contains("local-b"));
    source.forgotten.clear();
    // Clearing the field directly tells no one, so the signal is sent by hand; the open panel then
    // lists the model again.
    emit source.changed();
    EXPECT_TRUE(view.listedModelIDs().contains("local-b"));
}

TEST_F(ModelPickerFixture, AReleaseOverADownloadingRowChoosesNothingAndOverACloudRowChoosesIt)
{
    // A value between 0 and 1 is a running download and 1.0 an installed model. The cloud model
    // has no entry and can be chosen without one.
    source.progress = {{"local-b", 0.4}, {"local-c", 1.0}};
    make("local-c");
    ModelPickerPanelView& view = openView();
    picker->trigger().handlePress();
    const QPointF downloading = globalCentre(view, "local-b");
    picker->trigger().handleDrag(downloading);
    // A downloading row is no target for the drag, so no option is lit and the release has nothing
    // to choose.
    EXPECT_FALSE(picker->dragState().highlightedOption().isValid());
    picker->trigger().handleRelease(downloading, 50, false);
    EXPECT_EQ(picker->selection(), "local-c");

    // The second gesture starts on a newly opened panel, so its points are measured on that one.
    ModelPickerPanelView& again = openView();
    picker->trigger().handlePress();
    const QPointF cloud = globalCentre(again, "cloud-a");
    picker->trigger().handleDrag(cloud);
    EXPECT_EQ(again.dragHighlightedModelID(), "cloud-a");
    picker->trigger().handleRelease(cloud, 50, false);
    EXPECT_EQ(picker->selection(), "cloud-a");
}

TEST_F(ModelPickerFixture, TheButtonNameIsSecondaryWhileItsModelDownloads)
{
    make("local-b");
    // The source has no progress for local-b, which counts as not downloading. The name turns
    // secondary at 0.5 and back at 1.0.
    EXPECT_FALSE(picker->isNameSecondary());
    // The button already exists here, so it has to follow the source's change without being
    // rebuilt.
    source.setProgress("local-b", 0.5);
    EXPECT_TRUE(picker->isNameSecondary());
    source.setProgress("local-b", 1.0);
    EXPECT_FALSE(picker->isNameSecondary());

    picker->setSelection("cloud-a");
    EXPECT_FALSE(picker->isNameSecondary());
    picker->setSelection("unknown");
    // An ID outside the models gives the button nothing to show until a fallback model with that
    // ID is supplied.
    EXPECT_FALSE(picker->shownModel().has_value());
    picker->setSelectedModelFallback(makeModel("unknown", "Old Model", EngineType::cloud));
    EXPECT_EQ(picker->shownModel()->name, "Old Model");
}

TEST_F(ModelPickerFixture, EachRowShowsTheAccessoryOfItsState)
{
    source.progress = {{"local-b", 0.5}, {"local-c", 1.0}};
    make("local-c");
    ModelPickerPanelView& view = openView();
    EXPECT_EQ(view.accessoryOf("cloud-a"), ModelRowAccessory::cloud);
    EXPECT_EQ(view.accessoryOf("local-b"), ModelRowAccessory::stopDownload);
    EXPECT_EQ(view.accessoryOf("local-c"), ModelRowAccessory::checkmark);
    EXPECT_EQ(view.accessoryOf("custom-d"), ModelRowAccessory::removeCustom);
    // The point lies over the row's text, clear of the star and the accessory. Hovering swaps the
    // checkmark of an installed model for the button that removes it.
    view.hoverAt(view.rowRect("local-c")->topLeft() + QPointF(30, 10));
    EXPECT_EQ(view.accessoryOf("local-c"), ModelRowAccessory::removeInstalled);
    // Back at 0 the model is neither installed nor downloading, so its row offers the download
    // again.
    source.setProgress("local-b", 0);
    EXPECT_EQ(view.accessoryOf("local-b"), ModelRowAccessory::download);
}

TEST_F(ModelPickerFixture, ARowClickChoosesTheModelStartsItsDownloadAndCloses)
{
    make("cloud-a");
    ModelPickerPanelView& view = openView();
    // A point over the name, since a click on the accessory or the star does something else.
    view.clickAt(view.rowRect("local-b")->topLeft() + QPointF(40, 12));
    EXPECT_EQ(picker->selection(), "local-b");
    // local-b has no progress yet, so choosing it also starts the download.
    EXPECT_EQ(source.calls, QStringList{"start local-b"});
    EXPECT_EQ(picker->panel(), nullptr);

    // Already downloading: the click only chooses it.
    source.calls.clear();
    // Assigned without a signal, so it has to be in place before the panel opens.
    source.progress = {{"local-c", 0.5}};
    ModelPickerPanelView& again = openView();
    again.clickAt(again.rowRect("local-c")->topLeft() + QPointF(40, 12));
    EXPECT_EQ(picker->selection(), "local-c");
    EXPECT_TRUE(source.calls.isEmpty());
}

TEST_F(ModelPickerFixture, TheArrowsInTheSearchLightARowAndReturnChoosesIt)
{
    make("cloud-a", false);
    ModelPickerPanelView& view = openView();
    QWidget* field = view.searchField();
    // From the chosen row down to the last one, where the highlight stops.
    // The painted rows take no focus, so a screen reader hears each lit row
    // as it changes, and nothing when the highlight stays.
    const struct {
        Qt::Key key;
        const char* lit;
        // The names announced for this key press; empty when the highlight stays on the last row.
        QStringList heard;
    } steps[] = {{Qt::Key_Down, "local-b", {"Whisper Large Turbo"}},
                 {Qt::Key_Down, "local-c", {"Parakeet Small"}},
                 {Qt::Key_Down, "custom-d", {"My Server"}},
                 {Qt::Key_Down, "custom-d", {}},
                 {Qt::Key_Up, "local-c", {"Parakeet Small"}}};
    for (const auto& step : steps) {
        // A new recorder for each step, so its alerts hold what that one key press caused.
        test::AnnouncementRecorder announcements;
        QTest::keyClick(field, step.key);
        EXPECT_EQ(view.keyboardModelID(), step.lit);
        EXPECT_EQ(announcements.alerts, step.heard) << step.lit;
    }
    // Moving the highlight leaves the choice alone; Return is what makes it.
    EXPECT_EQ(picker->selection(), "cloud-a");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(picker->selection(), "local-c");
    EXPECT_EQ(source.calls, QStringList{"start local-c"}) << "Return chooses as a click on the row does";
    EXPECT_EQ(picker->panel(), nullptr);

    // Nothing lit and nothing searched: Return chooses nothing.
    delete picker;
    // The last Return closed the panel. A new picker with no selection starts with no row lit.
    make("", false);
    ModelPickerPanelView& empty = openView();
    QTest::keyClick(empty.searchField(), Qt::Key_Return);
    EXPECT_EQ(picker->selection(), "");
    EXPECT_NE(picker->panel(), nullptr);
    // With no choice, Down lights the first row.
    QTest::keyClick(empty.searchField(), Qt::Key_Down);
    EXPECT_EQ(empty.keyboardModelID(), "cloud-a");

    // A search and Return: its first row; a search that hides the lit row drops it.
    ModelPickerPanelView& searched = openView();
    QTest::keyClick(searched.searchField(), Qt::Key_Down);
    // Down has lit cloud-a, and "my serv" then leaves custom-d as the one row. The lit row is
    // gone, so the highlight is cleared and Return takes the first row found.
    QTest::keyClicks(searched.searchField(), "my serv");
    EXPECT_EQ(searched.listedModelIDs(), QStringList{"custom-d"});
    EXPECT_EQ(searched.keyboardModelID(), "");
    QTest::keyClick(searched.searchField(), Qt::Key_Return);
    EXPECT_EQ(picker->selection(), "custom-d");
    EXPECT_EQ(picker->panel(), nullptr);
}

TEST_F(ModelPickerFixture, TheDownloadButtonChoosesOnlyWhenNothingIsChosenAndLeavesThePanelOpen)
{
    struct Case {
        const char* name;
        QString selection;
        // Decides what the accessory does: at 0 it starts the download, at 0.5 it cancels the
        // running one.
        double progress;
        QStringList calls;
        // Starting a download fills an empty selection with local-b, but an existing choice such
        // as cloud-a stays.
        QString after;
    } const cases[] = {
        {"empty selection", "", 0, {"start local-b"}, "local-b"},
        {"set selection", "cloud-a", 0, {"start local-b"}, "cloud-a"},
        {"running download", "cloud-a", 0.5, {"cancel local-b"}, "cloud-a"},
    };
    for (const Case& c : cases) {
        delete picker;
        source.calls.clear();
        source.progress = {{"local-b", c.progress}};
        make(c.selection);
        ModelPickerPanelView& view = openView();
        view.clickAt(view.accessoryRect("local-b")->center());
        EXPECT_EQ(source.calls, c.calls) << c.name;
        EXPECT_EQ(picker->selection(), c.after) << c.name;
        // Unlike a click on the row, one on the accessory leaves the panel open, so the download
        // can be followed or stopped there.
        EXPECT_NE(picker->panel(), nullptr) << c.name;
    }
}

TEST_F(ModelPickerFixture, RemovingTheChosenModelMovesTheChoiceToTheFirstCloudModel)
{
    struct Case {
        const char* name;
        QList<Model> models;
        QString selection;
        QString removed;
        // An installed model loses its files and a custom one its configuration, so the two are
        // recorded as different calls.
        QString call;
        // The choice moves only when the removed model was the chosen one. From {local-c, local-b,
        // cloud-a} it passes over local-b, which is not a cloud model, and lands on cloud-a. With
        // no cloud model in the list it stays on local-c.
        QString after;
    } const cases[] = {
        {"chosen installed model", {localC, localB, cloudA}, "local-c", "local-c", "delete files local-c", "cloud-a"},
        {"another model", {localC, localB, cloudA}, "cloud-a", "local-c", "delete files local-c", "cloud-a"},
        {"no cloud model to move to", {localC, localB}, "local-c", "local-c", "delete files local-c", "local-c"},
        {"custom model", {custom, cloudA}, "custom-d", "custom-d", "delete configuration custom-d", "cloud-a"},
    };
    for (const Case& c : cases) {
        delete picker;
        source.calls.clear();
        source.progress = {{"local-c", 1.0}};
        make(c.selection, false, c.models);
        ModelPickerPanelView& view = openView();
        // An installed row shows its remove button only under the pointer, so the hover has to
        // come before the click.
        view.hoverAt(view.rowRect(c.removed)->topLeft() + QPointF(30, 10));
        view.clickAt(view.accessoryRect(c.removed)->center());
        // The click only asks, as the Models library does.
        ASSERT_TRUE(velm::test::waitUntil([&] { return view.removalConfirmation().config().has_value(); }, 2000))
            << c.name;
        EXPECT_TRUE(view.removalConfirmation().config()->title.contains("Delete")) << c.name;
        EXPECT_TRUE(source.calls.isEmpty()) << c.name << ": deleted before the user confirmed";
        EXPECT_EQ(picker->selection(), c.selection) << c.name;
        // The primary button is the one that deletes. The source is called and the choice moved
        // before this returns, so the checks need no wait.
        view.removalConfirmation().runPrimary();
        EXPECT_EQ(source.calls, QStringList{c.call}) << c.name;
        EXPECT_EQ(picker->selection(), c.after) << c.name;
    }
}

TEST_F(ModelPickerFixture, CancellingTheRemovalQuestionKeepsTheModel)
{
    source.progress = {{"local-c", 1.0}};
    make("local-c", false, {localC, cloudA});
    ModelPickerPanelView& view = openView();
    view.hoverAt(view.rowRect("local-c")->topLeft() + QPointF(30, 10));
    view.clickAt(view.accessoryRect("local-c")->center());
    ASSERT_TRUE(velm::test::waitUntil([&] { return view.removalConfirmation().config().has_value(); }, 2000));
    // Both ways out of the question are taken, the second button and the dismissal, and neither
    // may reach the source.
    view.removalConfirmation().runSecondary();
    view.removalConfirmation().dismiss();
    EXPECT_TRUE(source.calls.isEmpty());
    EXPECT_EQ(picker->selection(), "local-c");
}

TEST_F(ModelPickerFixture, TheStarTogglesAFavouriteAndMovesTheRowBetweenSections)
{
    make("");
    ModelPickerPanelView& view = openView();
    // The open panel has to regroup its rows on the click, without being opened again: local-c
    // goes from third place to first.
    view.clickAt(view.starRect("local-c")->center());
    EXPECT_EQ(settings.activeSettings().favoriteModelIDs, QStringList{"local-c"});
    EXPECT_EQ(view.sectionTitles(), (QStringList{"Favorites", "Popular"}));
    EXPECT_EQ(view.listedModelIDs().first(), "local-c");
    // The star lies inside the row, but a click on it must not count as choosing the model.
    EXPECT_EQ(picker->selection(), "");
}

TEST_F(ModelPickerFixture, TheTooltipStaysAwayFromTheStarAndTheRemoveButtonWhichShowsTheDeleteCard)
{
    source.progress = {{"local-c", 1.0}};
    make("");
    ModelPickerPanelView& view = openView();
    // Copied out of the optional, so it stays valid for the later hovers.
    const QRectF row = *view.rowRect("local-c");
    view.hoverAt(row.topLeft() + QPointF(30, 10));
    EXPECT_TRUE(view.isTooltipShown());
    EXPECT_EQ(view.deleteCard(), nullptr);

    // Tooltip and delete card exclude each other: the row's text shows the tooltip, the star
    // neither of them, and the remove button the card.
    view.hoverAt(view.starRect("local-c")->center());
    EXPECT_FALSE(view.isTooltipShown());

    view.hoverAt(view.accessoryRect("local-c")->center());
    EXPECT_FALSE(view.isTooltipShown());
    Panel* card = view.deleteCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    // The card's frame begins 10 points left of the row's right edge, centred on the row.
    const QRectF rowOnScreen(QPointF(view.mapToGlobal(row.topLeft())), row.size());
    EXPECT_NEAR(card->geometry().left(), rowOnScreen.right() - 10, 1);
    EXPECT_NEAR(card->geometry().center().y(), rowOnScreen.center().y(), 1);

    view.hoverAt(row.topLeft() + QPointF(30, 10));
    // Moving back to the text closes the card at once, with no wait for events in between.
    EXPECT_TRUE(card->isClosed());
    EXPECT_TRUE(view.isTooltipShown());
}

TEST_F(ModelPickerFixture, AProgressChangeRepaintsOnlyItsRow)
{
    QList<Model> models;
    for (int i = 0; i < 20; ++i)
        models.append(makeModel(QString("m%1").arg(i), QString("Model %1").arg(i), EngineType::ggml));
    make("", true, models);
    ModelPickerPanelView& view = openView();
    // Works off the paints caused by opening the panel, so the recorder installed next sees those
    // that follow the progress change.
    QApplication::processEvents();
    PaintRecorder paints(&view);
    source.setProgress("m2", 0.3);
    QApplication::processEvents();
    // With no paint recorded, the loop below would pass without checking anything.
    ASSERT_FALSE(paints.painted.isEmpty());
    // Rounded outwards to whole pixels, so a paint that touches a partly covered edge pixel still
    // counts as inside the row.
    const QRect row = view.rowRect("m2")->toAlignedRect();
    for (const QRect& painted : paints.painted)
        EXPECT_TRUE(row.contains(painted)) << "painted beyond the row";
}

TEST_F(ModelPickerFixture, AssistiveTechnologiesSeeAComboBoxOfTheModels)
{
    make("local-b");
    picker->setAccessibleName("Voice Model");
    // The chosen model is second in the list, hence 1. Choosing option 0 has to change the value
    // read out and, as checked below, the picker's own selection.
    test::expectComboPicker(picker,
                            {.name = "Voice Model",
                             .value = "Whisper Large Turbo",
                             .options = {"Velmo Cloud Fast", "Whisper Large Turbo", "Parakeet Small", "My Server"},
                             .selected = 1,
                             .choose = 0,
                             .valueAfterChoosing = "Velmo Cloud Fast",
                             .isOpen = [this] { return picker->isOpen(); }});
    EXPECT_EQ(picker->selection(), "cloud-a");
}

TEST(ModelPickerMeterAccessibility, AFactBarIsAProgressBarWithItsValue)
{
    // Both ends of the range and a value between them.
    for (int value : {0, 7, 10}) {
        ModelPickerMeter meter("Speed", value);
        // Qt keeps the interface in its own cache, so the test must not delete it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&meter);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
        EXPECT_EQ(accessible->text(QAccessible::Name), "Speed");
        // The text names the scale, as in "7 of 10", while the value interface below gives the
        // bare number with its limits.
        EXPECT_EQ(accessible->text(QAccessible::Value), QString("%1 of 10").arg(value));
        QAccessibleValueInterface* values = accessible->valueInterface();
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->currentValue().toInt(), value);
        EXPECT_EQ(values->minimumValue().toInt(), 0);
        EXPECT_EQ(values->maximumValue().toInt(), 10);
    }
}

// A picker removed while its panels close or fade out takes them along: their
// rows report to the drag state the picker owns.
TEST_F(ModelPickerFixture, PanelsStillLeavingGoWithThePicker)
{
    make("cloud-a");
    picker->openPanel();
    // The second opening replaces this panel and closePanel sends the next one away, so one panel
    // is leaving in each way.
    const QPointer<Panel> replaced = picker->panel();
    picker->openPanel();
    const QPointer<Panel> fading = picker->panel();
    picker->closePanel();
    // Both panels must still exist here, or the checks after the delete would prove nothing.
    ASSERT_TRUE(replaced && fading);
    delete picker;
    // No events run in between, so the panels have to be destroyed within the picker's own
    // destructor; a deferred deletion would come too late.
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(fading);
}
