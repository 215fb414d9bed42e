/*
 * Drives the list of modes, its cards, the mode editor and the page that swaps list and editor,
 * using real Qt widgets over modes stored on disk. The base fixture seeds four modes, builds views
 * on fakes and records the delete questions, and two derived fixtures reuse it for a lone editor
 * and for the whole page. Fades and delayed saves run on a manual scheduler, so a test has to
 * advance the clock itself, while queued Qt work needs the event loop to turn. Results are checked
 * on both sides: what the widgets show, and what the settings and mode files hold or how often
 * they were written.
 */
#include "FakeTierModelLookup.h"
#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "modes/ModesFixture.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "support/ReadingOrder.h"
#include "ui/dialogs/SuggestedModeHistory.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/ContextCheckbox.h"
#include "ui/modes/DictationView.h"
#include "ui/modes/ModeCardView.h"
#include "ui/modes/ModeInstructionsSection.h"
#include "ui/modes/ModesListView.h"
#include "ui/modes/ModesListViewModel.h"
#include "ui/settings/MultilineTextField.h"
#include "ui/settings/TopBar.h"
#include "ui/text/ResizingTextView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Stands in for the suggestion models with nothing to offer: the catalog is empty, any model
// counts as runnable here, and a download request finishes at once without fetching anything.
class NoSuggestionModels final : public SuggestedModeModels {
public:
    SuggestedModeCatalog catalog() const override { return {}; }
    bool runsHere(const Model&) const override { return true; }
    QCoro::Task<> ensureDownloaded(QList<Model>) override { co_return; }
};

// Completes an update at once and installs nothing, so the view model can be built without a real
// registry.
class NoRegistry final : public ModeUpdateRegistry {
public:
    QCoro::Task<> installUpdate(RegistryModelUpdate) override { co_return; }
};

// Shared ground for the list tests: modes "a" to "d" in a known order, with the write log emptied
// afterwards. The members below must outlive the views, which holds because each test keeps its
// views in local variables that go before the fixture does.
class ModesListTest : public ModesFixture {
protected:
    ModesListTest()
    {
        // Key "a" gets the name "Mode A", and so on; the delete questions and the "(copy)" names
        // checked later are built from these names.
        for (const char* key : {"a", "b", "c", "d"}) {
            Mode mode = modeNamed(QString::fromLatin1(key), ModeType::message);
            mode.name = QStringLiteral("Mode ") + QString::fromLatin1(key).toUpper();
            EXPECT_TRUE(modes().saveMode(mode));
        }
        modes().setModeOrder({"a", "b", "c", "d"});
        modes().showModesInOrder({"a", "b", "c", "d"});
        // Lets queued work from the seeding finish before the counters are reset, since a write
        // landing later would be counted against the test itself.
        QApplication::processEvents();
        files.writes = 0;
        files.writtenPaths.clear();
    }

    // Builds a fresh set of editor dependencies on the fixture's fakes. The lists and the lone
    // editors both take theirs from here, so their delete questions end up in the same log.
    ModeSettingsView::Dependencies editorDependencies()
    {
        ModeSettingsView::Dependencies deps{modes(),   defaults,     lookup,     selector,
                                            downloads, pickerSource, settings(), notifications};
        // The model lists are read from the lookup when they are asked for, so a change to the
        // fake after the view is built still shows.
        deps.visibleVoiceModels = [this] { return lookup.voices; };
        deps.visibleLanguageModels = [this] { return lookup.languages; };
        deps.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        // Read while the dependencies are built, so a test that wants the real message boxes has
        // to set the flag before it calls list().
        if (!realQuestions)
            deps.confirmDelete = [this](QWidget*, const QString& title, const QString& message) {
                asked.append(title + QStringLiteral(" | ") + message);
                return confirm;
            };
        return deps;
    }

    // Builds and shows a list at a fixed size, then turns the event loop once so that it is laid
    // out before a test measures or clicks it. Each call replaces the fixture's view model, on
    // which an earlier view was built, so a test that calls it twice lets the first view go
    // beforehand.
    std::unique_ptr<ModesListView> list(ModesListView::Options options = {}, QWidget* parent = nullptr)
    {
        // Overrides whatever the caller passed. The 0.15 s wait after closing the editor still
        // remains, but it runs on the manual scheduler.
        options.animated = false;
        viewModel = std::make_unique<ModesListViewModel>(
            ModesListViewModel::Dependencies{modes(), settings(), history, suggestionModels, registry, scheduler, {}});
        ModesListView::Dependencies deps{modes(), *viewModel, notifications, scheduler, editorDependencies()};
        // The list asks its own question for a card's menu, apart from the editor's. Both append
        // "title | message" to the same log and give the same answer.
        if (!realQuestions)
            deps.confirmDelete = [this](QWidget*, const QString& title, const QString& message) {
                asked.append(title + QStringLiteral(" | ") + message);
                return confirm;
            };
        auto made = std::make_unique<ModesListView>(std::move(deps), std::move(options), parent);
        made->resize(600, 700);
        made->show();
        QApplication::processEvents();
        return made;
    }

    // Counts writes of the settings file since the log was last cleared. Paths are compared by
    // their ending, so saves of single mode files are left out.
    int settingsWrites() const
    {
        return int(std::count_if(files.writtenPaths.cbegin(), files.writtenPaths.cend(),
                                 [](const QString& path) { return path.endsWith(QLatin1String("settings.json")); }));
    }
    // Reads the order back from the file rather than from the store, so a test sees what would
    // survive a restart. A failed open is reported with EXPECT, because ASSERT returns without a
    // value and does not compile in a function that returns one.
    QStringList storedOrder() const
    {
        QFile file(QDir(settingsDir()).filePath(QStringLiteral("settings.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList keys;
        for (const QJsonValue& key : QJsonDocument::fromJson(file.readAll()).object()["modeKeys"].toArray())
            keys.append(key.toString());
        return keys;
    }
    // The keys in the order the view lists its cards, to be held against storedOrder(): a move has
    // to reach both.
    QStringList shownOrder(const ModesListView& view) const
    {
        QStringList keys;
        for (ModeCardView* card : view.cards())
            keys.append(card->mode().key);
        return keys;
    }

    /// Sends a drag event carrying `text` to `target`; whether it was taken.
    static bool drag(QEvent::Type type, QWidget* target, const QString& text)
    {
        // The data lives on the stack, which is enough because sendEvent() delivers the event
        // before it returns.
        QMimeData data;
        data.setText(text);
        const QPoint at = target->rect().center();
        if (type == QEvent::DragEnter) {
            // Qt starts drag and drop events as ignored, so a true result means that a handler
            // accepted this one.
            QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            return enter.isAccepted();
        }
        if (type == QEvent::DragMove) {
            // Copy and move are both offered here, so acceptance alone proves little; the result
            // is true only if the action settled on is a move.
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            return move.isAccepted() && move.dropAction() == Qt::MoveAction;
        }
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    FakeTierDownloads downloads;
    FakePickerSource pickerSource;
    SuggestedModeHistory history{defaults};
    NoSuggestionModels suggestionModels;
    NoRegistry registry;
    ManualScheduler scheduler;
    // Declared after the history, models, registry and scheduler it is built on. Members are
    // destroyed in reverse order, so it goes before they do.
    std::unique_ptr<ModesListViewModel> viewModel;
    // One entry for each question asked, as "title | message", in the order they came.
    QStringList asked;
    // The answer to the recorded questions. It is read when a question is asked, so a test can
    // change it between two clicks on the same view.
    bool confirm = true;
    /// The program's own question boxes rather than the recorded answers.
    bool realQuestions = false;
};

// The order changes while the drag is still under way: entering a card moves the dragged one to
// that card's place. The drop then merely ends the drag.
TEST_F(ModesListTest, ADragEnteringThreeCardsStoresTheOrderOncePerCard)
{
    auto view = list();
    ASSERT_EQ(shownOrder(*view), (QStringList{"a", "b", "c", "d"}));
    view->beginDrag(QStringLiteral("a"));
    // Mode "a" starts at index 0 and takes the index of each card it enters: 1 at "b", 2 at "c", 3
    // at "d". The others close up behind it, which is how "b, c, a, d" follows from "b, a, c, d".
    const QList<std::pair<const char*, QStringList>> steps{
        {"b", {"b", "a", "c", "d"}}, {"c", {"b", "c", "a", "d"}}, {"d", {"b", "c", "d", "a"}}};
    int writes = 0;
    for (const auto& [target, order] : steps) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(drag(QEvent::DragEnter, view->card(QString::fromLatin1(target)), QStringLiteral("a")));
        QApplication::processEvents();
        // Exactly one more write per card entered. A second write for the same step, or one put
        // off until the drop, would break the count here.
        EXPECT_EQ(settingsWrites(), ++writes);
        EXPECT_EQ(storedOrder(), order);
        EXPECT_EQ(shownOrder(*view), order);
        // Every update proposes a move, never a copy.
        EXPECT_TRUE(drag(QEvent::DragMove, view->card(QString::fromLatin1(target)), QStringLiteral("a")));
    }
    EXPECT_TRUE(drag(QEvent::Drop, view->card(QStringLiteral("d")), QStringLiteral("a")));
    EXPECT_TRUE(view->draggingKey().isEmpty());
    // Still three after the drop, since the order was already stored when the last card was
    // entered.
    EXPECT_EQ(settingsWrites(), 3);
}

// Three kinds of drag that must leave the order alone: onto the dragged card itself, onto the list
// outside the cards, and with text that is not the key being dragged. The first two are accepted,
// so the drag ends properly, yet they write nothing.
TEST_F(ModesListTest, DropsOnTheDraggedCardOrTheEmptyAreaAndForeignTextChangeNothing)
{
    auto view = list();
    view->beginDrag(QStringLiteral("b"));
    drag(QEvent::DragEnter, view->card(QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_TRUE(drag(QEvent::Drop, view->card(QStringLiteral("b")), QStringLiteral("b")));
    // The drop above ended the first drag, so the next case has to begin its own.
    view->beginDrag(QStringLiteral("b"));
    EXPECT_TRUE(drag(QEvent::DragEnter, view.get(), QStringLiteral("b")));
    EXPECT_TRUE(drag(QEvent::Drop, view.get(), QStringLiteral("b")));
    QApplication::processEvents();
    EXPECT_EQ(settingsWrites(), 0);
    EXPECT_EQ(shownOrder(*view), (QStringList{"a", "b", "c", "d"}));

    // Text from another application is no mode being dragged here.
    EXPECT_FALSE(drag(QEvent::DragEnter, view->card(QStringLiteral("c")), QStringLiteral("a")));
    // No drag is running at this point, so even the key of an existing mode is refused: the text
    // has to match a drag that this list began.
    EXPECT_FALSE(drag(QEvent::Drop, view->card(QStringLiteral("c")), QStringLiteral("a")));
    view->beginDrag(QStringLiteral("a"));
    // A drag is running now, but the text is not its key, so it is turned away all the same.
    EXPECT_FALSE(drag(QEvent::DragEnter, view->card(QStringLiteral("c")), QStringLiteral("not a mode")));
    view->endDrag();
    QApplication::processEvents();
    EXPECT_EQ(settingsWrites(), 0);
}

// Qt keeps override cursors on a stack, so each push needs exactly one pop. Another owner's wait
// cursor is put underneath to show both mistakes: a missing pop leaves the closed hand on top, and
// one too many takes away the wait cursor.
TEST_F(ModesListTest, TheClosedHandIsSetOnceAndEveryEndOfADragRestoresIt)
{
    auto view = list();
    QApplication::setOverrideCursor(Qt::WaitCursor); // another owner's cursor
    struct End {
        const char* name;
        std::function<void()> end;
    };
    const QList<End> ends{
        {"drop",
         [&] {
             drag(QEvent::DragEnter, view.get(), QStringLiteral("a"));
             drag(QEvent::Drop, view.get(), QStringLiteral("a"));
         }},
        {"cancel outside any target", [&] { view->endDrag(); }},
        {"escape", [&] { QTest::keyClick(view.get(), Qt::Key_Escape); }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        view->beginDrag(QStringLiteral("a"));
        // Beginning the same drag twice must push the cursor once. With two pushes, the single end
        // below would uncover another closed hand instead of the wait cursor.
        view->beginDrag(QStringLiteral("a"));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
        EXPECT_TRUE(view->card(QStringLiteral("a"))->isDragged());
        end.end();
        EXPECT_TRUE(view->draggingKey().isEmpty());
        EXPECT_FALSE(view->card(QStringLiteral("a"))->isDragged());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        view->endDrag(); // a late second end pops nothing
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Takes off the test's own cursor. Nothing may be left after that, which shows that the three
    // drags kept the stack even.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ModesListTest, TheEditorOpensClosesAndClosesOnReselection)
{
    auto view = list();
    // Emits the card's signal directly instead of clicking. Index 1 is mode "b" in the seeded
    // order.
    emit view->card(QStringLiteral("b"))->selected(modes().modes().at(1));
    ASSERT_TRUE(view->showsSettings());
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->editor().mode().key, "b");
    EXPECT_EQ(view->editor()->presentation(), ModeSettingsView::Presentation::mode);
    // The list stays alive beneath the editor, so it is disabled and fully transparent; otherwise
    // its cards could still take input.
    EXPECT_FALSE(view->listLayer()->isEnabled());
    EXPECT_EQ(view->listOpacity(), 0);

    // Closing happens in two steps: the settings count as closed at once, while the selection and
    // the list's own state come back once the fade time has passed on the scheduler.
    view->closeEditor();
    EXPECT_FALSE(view->showsSettings());
    EXPECT_EQ(view->selectedModeKey(), "b"); // cleared with the fade back, 0.15 s later
    scheduler.advance(0.15);
    EXPECT_FALSE(view->selectedModeKey().has_value());
    EXPECT_EQ(view->listOpacity(), 1);
    EXPECT_TRUE(view->listLayer()->isEnabled());

    view->createModeButton()->clicked();
    EXPECT_TRUE(view->isCreatingNewMode());
    EXPECT_TRUE(view->editor()->editor().isNewMode());
    // Choosing the settings tab again closes an open editor just as closeEditor() does, with the
    // same wait before the creating state is cleared.
    notifications.post(QString(notifications::settingsTabReselected), QVariant());
    QApplication::processEvents();
    EXPECT_FALSE(view->showsSettings());
    scheduler.advance(0.15);
    EXPECT_FALSE(view->isCreatingNewMode());
    EXPECT_TRUE(view->createModeButton()->accessibleName() == "Create mode");
}

// When the list is opened just to create a mode, leaving without one calls onBack. Once a mode
// exists, leaving shows the list instead and onBack is not called.
TEST_F(ModesListTest, ACreationStartedFromOutsideGoesBackUnlessAModeWasMade)
{
    int backs = 0;
    ModesListView::Options options;
    options.startsCreatingMode = true;
    options.onBack = [&] { ++backs; };
    {
        // The inner block ends this view before the second list() call replaces the view model.
        // The options are passed by copy, so they can be used again below.
        auto view = list(options);
        ASSERT_TRUE(view->isCreatingNewMode());
        view->closeEditor();
        EXPECT_EQ(backs, 1);
    }
    auto view = list(options);
    // Choosing a preset creates the mode there and then: four seeded modes become five before the
    // editor is closed.
    view->editor()->selectPreset(ModeType::email);
    ASSERT_EQ(modes().modes().size(), 5);
    view->closeEditor();
    // Still one, from the first view; the second went to its list without calling back.
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(view->showsSettings());
    scheduler.advance(0.15);
    EXPECT_EQ(view->cards().size(), 5);
    EXPECT_EQ(view->cards().first()->mode().type, ModeType::email);
}

// Edits to a card are saved after a quiet spell, and each new edit starts the wait again. A save
// still waiting when its mode is deleted must not bring the file back.
TEST_F(ModesListTest, TheCardSavesOncePerBurstOfEditsAndNeverAfterADeletion)
{
    auto view = list();
    ModeCardView* card = view->card(QStringLiteral("c"));
    const QString path = modes().modeFilePath(QStringLiteral("c"));
    auto savesOfC = [&] { return int(files.writtenPaths.count(path)); };
    for (const char* name : {"One", "Two", "Three"}) {
        Mode edited = card->mode();
        edited.name = QString::fromLatin1(name);
        card->setMode(edited);
        // The edits come at 0, 0.5 and 1.0 s, and the clock stands at 1.5 s after the loop. The
        // last edit is then 0.5 s old and nothing is written; half a second more makes it 1 s old,
        // and one save carries "Three".
        scheduler.advance(0.5);
    }
    EXPECT_EQ(savesOfC(), 0);
    scheduler.advance(0.5);
    EXPECT_EQ(savesOfC(), 1);
    EXPECT_EQ(modes().readModeFile(QStringLiteral("c"))->name, "Three");
    // Five further seconds without an edit add no write, so the earlier edits left no timers of
    // their own behind.
    scheduler.advance(5);
    EXPECT_EQ(savesOfC(), 1);

    // The copy is taken while the mode still exists, then given to the card after the deletion
    // with no turn of the event loop between. Two seconds is longer than the save delay, so a save
    // that ignored the deletion would have recreated the file.
    Mode late = card->mode();
    modes().deleteMode(QStringLiteral("c"));
    late.name = QStringLiteral("Late");
    card->setMode(late);
    scheduler.advance(2);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ModesListTest, TheContextMenuActivatesDuplicatesAndDeletesAfterConfirmation)
{
    // Makes "a" active before the list is built. An active mode's menu has no "Set Active Mode",
    // so its entries sit one place higher than those of the others.
    modes().selectMode(QStringLiteral("a"));
    auto view = list();
    auto texts = [](const QList<QAction*>& actions) {
        QStringList names;
        for (QAction* action : actions)
            names.append(action->text());
        return names;
    };
    EXPECT_EQ(texts(view->card(QStringLiteral("a"))->contextMenuActions()),
              (QStringList{"Duplicate Mode", "Delete Mode"}));
    // With "b" not active, index 0 is "Set Active Mode". Once that is triggered, the menu is asked
    // for again below and index 0 is "Duplicate Mode".
    QList<QAction*> actions = view->card(QStringLiteral("b"))->contextMenuActions();
    ASSERT_EQ(texts(actions), (QStringList{"Set Active Mode", "Duplicate Mode", "Delete Mode"}));
    actions.at(0)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(modes().activeModeKey(), "b");
    EXPECT_TRUE(view->card(QStringLiteral("b"))->isActive());
    EXPECT_TRUE(view->card(QStringLiteral("b"))->accessibleName().contains("active"));

    view->card(QStringLiteral("b"))->contextMenuActions().at(0)->trigger(); // now: Duplicate
    QApplication::processEvents();
    ASSERT_EQ(modes().modes().size(), 5);
    // A copy takes the original's name with " (copy)" added and goes to the top of the order.
    EXPECT_EQ(modes().modes().first().name, "Mode B (copy)");
    EXPECT_EQ(view->cards().size(), 5);

    confirm = false;
    view->card(QStringLiteral("c"))->confirmAndDelete();
    // A refused question deletes nothing, but it was still asked, which is why the log holds two
    // entries at the end.
    EXPECT_EQ(modes().modes().size(), 5);
    confirm = true;
    view->card(QStringLiteral("c"))->confirmAndDelete();
    QApplication::processEvents();
    EXPECT_EQ(modes().modes().size(), 4);
    EXPECT_FALSE(QFile::exists(modes().modeFilePath(QStringLiteral("c"))));
    EXPECT_EQ(view->card(QStringLiteral("c")), nullptr);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last(), "Delete this mode? | This will permanently delete the Mode C mode.");
}

// Deleting from the editor asks first, in wording of its own that differs from the card menu's.
// After a refusal the editor stays open; after consent the mode goes and the editor closes with
// it.
TEST_F(ModesListTest, TheEditorDeleteCardAsksThenDeletesAndLeaves)
{
    auto view = list();
    emit view->card(QStringLiteral("d"))->selected(modes().modes().at(3));
    ModeSettingsView* editor = view->editor();
    ASSERT_NE(editor->deleteButton(), nullptr);
    confirm = false;
    editor->deleteButton()->click();
    EXPECT_EQ(modes().modes().size(), 4);
    EXPECT_TRUE(view->showsSettings());
    confirm = true;
    editor->deleteButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(modes().modes().size(), 3);
    EXPECT_FALSE(view->showsSettings());
    EXPECT_EQ(asked.last(), "Delete Mode D mode | This will permanently delete the Mode D mode");
}

// Uses the program's own message boxes to check that a key pressed by reflex as the question opens
// cannot delete. Each of the two ways to ask is tried with three keys, and deletion then has to
// come from the Delete button.
TEST_F(ModesListTest, BothQuestionsBeforeDeletingAModeOpenOnCancelAndOnlyDeleteDeletes)
{
    realQuestions = true;
    auto view = list();
    // Focus and activation are checked below, and they mean something only while the window is
    // active.
    ASSERT_TRUE(activateWindow(*view));
    struct Opening {
        const char* name;
        std::function<void()> ask;
    };
    const QString key = QStringLiteral("c");
    // Looks the mode up afresh on each call and returns a copy, so it turns empty as soon as the
    // mode is gone from the store.
    const auto stored = [&]() -> std::optional<Mode> {
        for (const Mode& mode : modes().modes())
            if (mode.key == key)
                return mode;
        return std::nullopt;
    };
    const std::vector<Opening> openings = {
        {"the card's menu", [&] { view->card(key)->confirmAndDelete(); }},
        {"the mode's page",
         [&] {
             // After a Cancel the mode's page is still open, so the card is selected just the
             // first time and later rounds click Delete again on the same page.
             if (!view->showsSettings())
                 emit view->card(key)->selected(*stored());
             ASSERT_NE(view->editor()->deleteButton(), nullptr);
             view->editor()->deleteButton()->click();
         }},
    };
    const auto openBox = [&](const Opening& opening) -> QMessageBox* {
        // The call returns while the box is still up, which lets the test look for it among the
        // top-level windows and press keys in it.
        opening.ask();
        QMessageBox* box = nullptr;
        const bool up = waitUntil([&] {
            box = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible())
                    box = found;
            // Being visible is not enough: a key sent before the box is the active window could go
            // to a widget of the list behind it.
            return box && QApplication::activeWindow() == box;
        });
        EXPECT_TRUE(up) << "the question comes up with the keyboard";
        return up ? box : nullptr;
    };
    const auto gone = [](QMessageBox* box) {
        // The box may be destroyed while it is waited for, so a guarded pointer is used; a deleted
        // box counts as gone just as a hidden one does.
        QPointer<QMessageBox> watched(box);
        return waitUntil([&] { return !watched || !watched->isVisible(); });
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        for (const Qt::Key key_ : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space}) {
            QMessageBox* box = openBox(opening);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            // Escape dismisses the box, while Return and Space act on the button they reach. They
            // are harmless here because Cancel has the focus and is the default button too.
            EXPECT_EQ(qobject_cast<QAbstractButton*>(QApplication::focusWidget())->text(), "Cancel");
            EXPECT_EQ(box->defaultButton()->text(), "Cancel");
            QTest::keyClick(QApplication::focusWidget(), key_);
            ASSERT_TRUE(gone(box));
            EXPECT_TRUE(stored().has_value()) << "a key on opening kept the mode";
        }
    }
    // The last way of asking is the mode's page, still open from the loop, so this also shows that
    // the page closes once its mode is deleted.
    QMessageBox* box = openBox(openings.back());
    ASSERT_NE(box, nullptr);
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Delete")
            remove = button;
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return !stored().has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return !view->showsSettings(); })) << "the deleted mode's page closes";
}

// The cards by keys alone: Tab goes down them as they are drawn (also after
// a new mode comes in at the top), each a named button with its ring, and
// Return or Space opens the mode with the keyboard on its page.
TEST_F(ModesListTest, TabGoesDownTheCardsWithARingAndReturnOrSpaceOpensTheMode)
{
    auto view = list();
    ASSERT_TRUE(activateWindow(*view));
    // A duplicate: a card made last, drawn first.
    for (QAction* action : view->card(QStringLiteral("b"))->contextMenuActions())
        if (action->text() == "Duplicate Mode")
            action->trigger();
    ASSERT_TRUE(waitUntil([&] { return view->cards().size() == 5; }));
    const QList<ModeCardView*> drawn = view->cards();
    // Checks that the order of cards() is the order down the screen, so that the Tab walk below is
    // compared with what a user sees and not with the order in which the cards were made.
    for (qsizetype i = 1; i < drawn.size(); ++i)
        ASSERT_LT(drawn[i - 1]->y(), drawn[i]->y());
    drawn.first()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return drawn.first()->hasFocus(); }));
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        ModeCardView* card = drawn[i];
        SCOPED_TRACE(card->mode().key.toStdString());
        // The first card was given the focus above; the rest have to be reached by one Tab each,
        // sent to whatever widget holds the focus at that moment.
        if (i > 0) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), card) << "Tab does not go down the cards as drawn";
        }
        // The focus came by Tab or with the Tab reason, the case in which the ring has to show.
        const KitFocusRing* ring = KitFocusRing::of(card);
        EXPECT_TRUE(ring && ring->isShown()) << "no ring round the focused card";
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(card);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
        // A screen reader presses the card through this interface, so the press action has to be
        // listed and not just the button role.
        ASSERT_NE(node->actionInterface(), nullptr);
        EXPECT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        ModeCardView* card = view->card(QStringLiteral("c"));
        card->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return card->hasFocus(); }));
        QTest::keyClick(card, key);
        ASSERT_TRUE(waitUntil([&] { return view->showsSettings(); })) << "the key did not open the mode";
        EXPECT_EQ(view->editor()->editor().mode().key, "c");
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && view->editor()->isAncestorOf(focus)) << "the keyboard did not go on into the page";
        view->closeEditor();
        // Closing finishes only after the 0.15 s on the manual clock. Without this step the list
        // would still be disabled when the next key is tried.
        scheduler.advance(0.15);
        ASSERT_TRUE(waitUntil([&] { return !view->showsSettings(); }));
    }
    // The create button opens a new mode's page with the keyboard in it.
    QWidget* create = view->createModeButton()->circle();
    create->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return create->hasFocus(); }));
    QTest::keyClick(create, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view->showsSettings(); }));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && view->editor()->isAncestorOf(focus)) << "the keyboard did not go into the new mode's page";
}

// Every Tab stop of a mode's page and of a new mode's page is a control a
// screen reader names, and so are its text editors.
TEST_F(ModesListTest, EveryStopOfAModesPageAndANewModesPageHasARoleAndAName)
{
    // A custom mode's page shows its instructions.
    Mode custom = modes().modes().at(1);
    // Saved before the list is built. The same custom type is chosen for the new mode below, so
    // both pages are checked with their instructions showing.
    custom.type = ModeType::custom;
    ASSERT_TRUE(modes().saveMode(custom));
    // Inside the settings window, as the Transcribe page holds it (made
    // first: it goes after the list).
    QWidget window;
    window.resize(600, 700);
    auto view = list({}, &window);
    window.show();
    for (const bool creating : {false, true}) {
        SCOPED_TRACE(creating ? "a new mode's page" : "a mode's page");
        if (creating)
            view->createModeButton()->clicked();
        else
            emit view->card(custom.key)->selected(custom);
        ASSERT_TRUE(view->showsSettings());
        ModeSettingsView* page = view->editor();
        // Only the new page needs a preset chosen; the existing mode brings its type along.
        if (creating)
            page->selectPreset(ModeType::custom);
        QApplication::processEvents();
        // Gathers the failures and reports them together, so one run names each control that still
        // lacks a role or a name.
        QStringList unnamed;
        // The list itself too: it holds both pages.
        QList<QWidget*> widgets = view->findChildren<QWidget*>();
        widgets << view.get();
        QList<QWidget*> checked;
        // A Tab stop here is a visible widget that takes focus by Tab and has no focus proxy. One
        // with a proxy passes the focus on, so the widget to judge is the proxy.
        for (QWidget* widget : std::as_const(widgets))
            if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
                checked << widget;
        for (QWidget* stop : checked) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(stop);
            // A generic role tells a screen reader nothing, so it counts as a failure even when
            // the widget has a name.
            const bool filler = !node || node->role() == QAccessible::Client || node->role() == QAccessible::NoRole;
            if (filler || node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describeWidget(stop) + QStringLiteral(" in ") +
                               (stop->parentWidget() ? describeWidget(stop->parentWidget()) : QString());
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
        view->closeEditor();
        scheduler.advance(0.15);
        ASSERT_TRUE(waitUntil([&] { return !view->showsSettings(); }));
    }
}

// Follows a mode with a slash in its key and name, and a name of over 300 characters, through
// showing, duplicating, reordering and deleting.
TEST_F(ModesListTest, LongNamesAndSlashesAreShownDuplicatedAndDeletedWithoutLoss)
{
    Mode odd = modeNamed(QStringLiteral("odd/key"), ModeType::message);
    odd.name = QStringLiteral("Notes/Drafts ") + QString(300, QLatin1Char('x'));
    ASSERT_TRUE(modes().addMode(odd));
    // A key named twice and a key of no mode in the stored order.
    modes().setModeOrder({"odd/key", "a", "ghost", "a", "b", "c", "d"});
    QApplication::processEvents();
    auto view = list();
    // The second "a" and the unknown "ghost" are dropped on showing, so seven stored entries give
    // five cards.
    ASSERT_EQ(shownOrder(*view), (QStringList{"odd/key", "a", "b", "c", "d"}));
    ModeCardView* card = view->card(QStringLiteral("odd/key"));
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->sizeHint().height(), 60); // one line, elided
    EXPECT_FALSE(card->grab().isNull());

    // The mode is not active, so "Set Active Mode" holds index 0 and duplicating is at index 1.
    card->contextMenuActions().at(1)->trigger(); // Duplicate Mode (not active)
    QApplication::processEvents();
    ASSERT_EQ(modes().modes().size(), 6);
    const Mode copy = modes().modes().first();
    EXPECT_TRUE(copy.name.endsWith(QStringLiteral(" (copy)")));
    // The copy's file has to lie directly in the modes folder: a slash carried into the file name
    // would have pointed into a subfolder.
    EXPECT_TRUE(QFileInfo(modes().modeFilePath(copy.key)).dir() == QDir(modesDir()));
    EXPECT_TRUE(QFile::exists(modes().modeFilePath(copy.key)));

    view->beginDrag(copy.key);
    drag(QEvent::DragEnter, view->card(QStringLiteral("d")), copy.key);
    drag(QEvent::Drop, view->card(QStringLiteral("d")), copy.key);
    EXPECT_EQ(storedOrder().last(), copy.key);
    // Six entries for six modes: the order written after the move no longer holds the repeated key
    // or the one without a mode.
    EXPECT_EQ(storedOrder().size(), 6);

    view->card(QStringLiteral("odd/key"))->confirmAndDelete();
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(modes().modeFilePath(QStringLiteral("odd/key"))));
    // Deleting the original has to leave its copy alone, which would fail if both keys led to the
    // same file.
    EXPECT_TRUE(QFile::exists(modes().modeFilePath(copy.key)));
    EXPECT_EQ(view->cards().size(), 5);
}

// The card's badge follows the download state of the language model its mode uses, appearing with
// progress and leaving when the state is cleared.
TEST_F(ModesListTest, ALocalModelDownloadingShowsOnItsCardAndACloudOneNever)
{
    Mode local = modes().modes().first();
    local.languageModelID = QStringLiteral("k4-mini");
    ASSERT_TRUE(modes().saveMode(local));
    // The card is built on its own, without a list, and after the save, so that it starts with the
    // local model already set.
    ModeCardView card({modes(), notifications, scheduler, models.get()}, modes().modes().first());
    ASSERT_NE(card.badge(), nullptr);
    EXPECT_FALSE(card.showsDownloadingBadge());
    models->setDownloadState(QStringLiteral("k4-mini"), 0.4);
    QApplication::processEvents();
    EXPECT_TRUE(card.showsDownloadingBadge());
    models->setDownloadState(QStringLiteral("kl-4"), 0.4); // a cloud model never downloads
    // The card's own model is cleared while "kl-4" still has progress, so the badge would stay if
    // progress on any other model counted.
    models->setDownloadState(QStringLiteral("k4-mini"), std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(card.showsDownloadingBadge());
}

// Opens the mode editor by itself, with no list around it, and reads prompt examples straight from
// the mode's file.
class ModeInstructionsTest : public ModesListTest {
protected:
    // Opens the editor on a copy of the mode. The tests save custom modes first, so that the file
    // they read back already exists.
    std::unique_ptr<ModeSettingsView> editorFor(const Mode& mode)
    {
        ModeSettingsView::Options options;
        options.mode = mode;
        options.presentation = ModeSettingsView::Presentation::mode;
        auto made = std::make_unique<ModeSettingsView>(editorDependencies(), options);
        made->resize(700, 900);
        made->show();
        QApplication::processEvents();
        return made;
    }
    // Reads the file again on each call, so a check made straight after a click or a key press
    // shows that the change is already on disk.
    QJsonArray storedExamples(const QString& key)
    {
        QFile file(modes().modeFilePath(key));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object()["promptExamples"].toArray();
    }
};

// Both examples carry the same id on purpose. Finding a row by its id could change or delete the
// wrong one or both; going by position cannot.
TEST_F(ModeInstructionsTest, ExamplesAreAddedEditedAndDeletedByPositionEvenWithSharedIds)
{
    Mode custom = modeNamed(QStringLiteral("custom"), ModeType::custom);
    const QUuid shared = QUuid::createUuid();
    custom.promptExamples = {{shared, "first in", "first out"}, {shared, "second in", "second out"}};
    ASSERT_TRUE(modes().saveMode(custom));
    auto page = editorFor(custom);
    ModeInstructionsSection* section = page->instructionsSection();
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(section->isVisibleTo(page.get()));
    ASSERT_EQ(section->exampleRowCount(), 2);
    EXPECT_TRUE(section->addExampleButton()->isVisibleTo(page.get()));

    QPlainTextEdit* typed = section->inputEditor(1)->editor();
    typed->setFocus();
    typed->selectAll();
    // The old text is selected, so the first key replaces it and the field ends as "edited" rather
    // than as old and new text joined.
    QTest::keyClicks(typed, QStringLiteral("edited"));
    EXPECT_EQ(storedExamples("custom").at(1)["input"].toString(), "edited");
    EXPECT_EQ(storedExamples("custom").at(0)["input"].toString(), "first in");

    section->deleteButton(0)->click();
    QApplication::processEvents();
    ASSERT_EQ(storedExamples("custom").size(), 1);
    // Row 0 is removed and the edited row moves up from index 1 to 0. Had the deletion gone by id,
    // the edited row could have gone as well.
    EXPECT_EQ(storedExamples("custom").at(0)["input"].toString(), "edited");
    EXPECT_EQ(section->exampleRowCount(), 1);

    section->addExampleButton()->click();
    ASSERT_EQ(storedExamples("custom").size(), 2);
    EXPECT_EQ(storedExamples("custom").at(1)["input"].toString(), "");
    // An added example gets an id of its own, unlike the shared one it joins.
    EXPECT_NE(storedExamples("custom").at(1)["id"], storedExamples("custom").at(0)["id"]);

    // Deleted from the bottom up, so index 0 still names the remaining row after the first click.
    section->deleteButton(1)->click();
    section->deleteButton(0)->click();
    QApplication::processEvents();
    EXPECT_EQ(section->exampleRowCount(), 0);
    EXPECT_TRUE(section->addExampleButton()->isVisibleTo(page.get()));
}

// With no rows at all, the add button has to be visible, or a mode without examples could never
// get its first one.
TEST_F(ModeInstructionsTest, AModeWithoutExamplesOffersAddingItsFirst)
{
    Mode custom = modeNamed(QStringLiteral("custom"), ModeType::custom);
    ASSERT_TRUE(custom.promptExamples.isEmpty());
    ASSERT_TRUE(modes().saveMode(custom));
    auto page = editorFor(custom);
    ModeInstructionsSection* section = page->instructionsSection();
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->exampleRowCount(), 0);
    ASSERT_TRUE(section->addExampleButton()->isVisibleTo(page.get()));

    section->addExampleButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(storedExamples("custom").size(), 1);
    EXPECT_EQ(storedExamples("custom").at(0)["input"].toString(), "");
    EXPECT_EQ(section->exampleRowCount(), 1);
    ASSERT_NE(section->inputEditor(0), nullptr);
    EXPECT_TRUE(section->inputEditor(0)->isVisibleTo(page.get()));
    EXPECT_TRUE(section->addExampleButton()->isVisibleTo(page.get()));
}

// Each context option changes its own field and leaves its neighbours alone, and the instructions
// section stays hidden for a mode that is not custom.
TEST_F(ModeInstructionsTest, ContextOptionsFlipOneFieldEachAndOnlyCustomModesShowTheSection)
{
    Mode custom = modeNamed(QStringLiteral("custom"), ModeType::custom);
    ASSERT_TRUE(modes().saveMode(custom));
    auto page = editorFor(custom);
    ModeInstructionsSection* section = page->instructionsSection();
    // Clicks 3 pixels from the right edge at half height, away from the box itself, so that the
    // whole control has to react and not just its square.
    QTest::mouseClick(section->clipboardCheckbox(), Qt::LeftButton, {},
                      QPoint(section->clipboardCheckbox()->width() - 3, section->clipboardCheckbox()->height() / 2));
    std::optional<Mode> stored = modes().readModeFile(QStringLiteral("custom"));
    EXPECT_TRUE(stored->contextFromClipboard);
    EXPECT_FALSE(stored->contextFromActiveApplication);
    EXPECT_FALSE(stored->contextFromSelection);
    EXPECT_TRUE(section->clipboardCheckbox()->isChecked());

    section->instructionsField()->setText(QStringLiteral("Be brief."));
    // Read back with no turn of the loop and no step of the clock: unlike a card's edits, the
    // instructions are saved at once.
    EXPECT_EQ(modes().readModeFile(QStringLiteral("custom"))->prompt, "Be brief.");

    auto message = editorFor(modes().modes().first());
    EXPECT_FALSE(message->instructionsSection()->isVisibleTo(message.get()));
}

// Paints the checkbox on a known background and compares pixels with the expected fill, in both
// schemes and both states.
TEST(ContextCheckboxTest, TheBoxCentreAndFillFollowTheStateAndScheme)
{
    struct Case {
        const char* name;
        bool dark;
        bool on;
    };
    for (const Case& test : {Case{"dark on", true, true}, Case{"dark off", true, false}, Case{"light on", false, true},
                             Case{"light off", false, false}}) {
        SCOPED_TRACE(test.name);
        ContextCheckbox box(QStringLiteral("Application"));
        QPalette palette = box.palette();
        const QColor background = test.dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Button, background);
        palette.setColor(QPalette::WindowText, test.dark ? Qt::white : Qt::black);
        box.setPalette(palette);
        // The fill may be translucent, so the background beneath it has to be painted with a known
        // colour for the result to be predictable.
        box.setAutoFillBackground(true);
        box.setChecked(test.on);
        box.resize(box.sizeHint());
        const QImage image = box.grab().toImage();
        const QRect square = box.boxRect();
        // Inside the box, clear of the mark and the rounded corner.
        const QColor fill = image.pixelColor(square.left() + 8, square.top() + 2);
        const QColor expected = ContextCheckbox::fillColor(test.on, test.dark);
        // Lays the fill over the background by its alpha. For example, a channel of 255 at alpha
        // 0.2 over 30 gives 51 + 24 = 75. The checks allow 3 either way for rounding.
        const auto blend = [&](int channel, int over) {
            return int(std::lround(channel * expected.alphaF() + over * (1 - expected.alphaF())));
        };
        EXPECT_NEAR(fill.red(), blend(expected.red(), background.red()), 3);
        EXPECT_NEAR(fill.green(), blend(expected.green(), background.green()), 3);
        bool whiteMark = false;
        // Searches the 7 by 7 pixels round the centre for one light pixel, so the mark may be
        // shaped or smoothed differently without failing the test.
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                whiteMark = whiteMark || image.pixelColor(square.center() + QPoint(dx, dy)).lightness() > 200;
        // The search result is read just for the checked state. Unchecked, the centre is compared
        // with the plain fill, since a light scheme has light pixels there without any mark.
        if (test.on) {
            EXPECT_TRUE(whiteMark);
        } else {
            const QColor centre = image.pixelColor(square.center());
            EXPECT_NEAR(centre.red(), blend(expected.red(), background.red()), 3);
        }
    }
}

} // namespace
} // namespace velm::test

namespace velm::test {
namespace {

// Tests the page that shows either the list or a single mode's editor, and lets it create its
// lists through a factory working on the fixture's fakes.
class TranscribePageSwitchTest : public ModesListTest {
protected:
    // Builds and shows the page. The view model is made first, because the factory uses it
    // whenever the page asks for a list, which may be long after this returns.
    std::unique_ptr<DictationView> page()
    {
        viewModel = std::make_unique<ModesListViewModel>(
            ModesListViewModel::Dependencies{modes(), settings(), history, suggestionModels, registry, scheduler, {}});
        // Can be called more than once, as the page drops a list and later needs another. Each
        // result belongs to the parent it is given, and all of them share the one view model.
        DictationView::ModesListFactory makeList = [this](ModesListView::Options options, QWidget* parent) {
            options.animated = false;
            return new ModesListView({modes(), *viewModel, notifications, scheduler, editorDependencies()},
                                     std::move(options), parent);
        };
        auto made = std::make_unique<DictationView>(editorDependencies(), nullptr, std::move(makeList));
        made->resize(600, 700);
        made->show();
        QApplication::processEvents();
        return made;
    }
};

// The page picks its content by the number of modes: a list for several, the editor for a single
// one. Adding a mode from that editor shows a list for as long as the creation lasts.
TEST_F(TranscribePageSwitchTest, SeveralModesShowTheListAndOnePlainModeItsEditor)
{
    auto several = page();
    EXPECT_NE(several->modesList(), nullptr);
    EXPECT_EQ(several->editor(), nullptr);
    // The first page goes before page() replaces the view model it works on.
    several.reset();

    // Leaves "a" as the only mode, so the next page opens on its editor.
    for (const char* key : {"b", "c", "d"})
        modes().deleteMode(QString::fromLatin1(key));
    auto single = page();
    EXPECT_EQ(single->modesList(), nullptr);
    ASSERT_NE(single->editor(), nullptr);
    ASSERT_NE(single->editor()->addModeButton(), nullptr);

    // "Add another mode", then leaving without a mode: back to the editor.
    single->editor()->addModeButton()->click();
    QApplication::processEvents();
    ASSERT_NE(single->modesList(), nullptr);
    EXPECT_TRUE(single->modesList()->isCreatingNewMode());
    notifications.post(QString(notifications::settingsTabReselected), QVariant());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(single->modesList(), nullptr);
    EXPECT_TRUE(single->editor()->isVisible());

    // This time a mode is made: the list stays, and its back button leaves for the plain list.
    single->editor()->addModeButton()->click();
    QApplication::processEvents();
    ModesListView* list = single->modesList();
    ASSERT_NE(list, nullptr);
    list->editor()->selectPreset(ModeType::email);
    QApplication::processEvents();
    list->closeEditor();
    scheduler.advance(0.15);
    QApplication::processEvents();
    // The same list object as before: making a mode kept it in place instead of having it rebuilt.
    ASSERT_EQ(single->modesList(), list);
    // The remaining "a" and the new email mode.
    EXPECT_EQ(list->cards().size(), 2);
    emit list->topBar()->backRequested();
    QApplication::processEvents();
    QApplication::processEvents();
    // The list is asked for again rather than read through the earlier pointer, because going back
    // may have replaced it.
    ASSERT_NE(single->modesList(), nullptr);
    EXPECT_FALSE(single->isCreatingFromEditor());
    // With two modes stored, the page stays with a list and does not return to the single editor.
    EXPECT_EQ(single->editor(), nullptr);
}

// "Add another mode" pressed by keys hands the keyboard on to the new
// mode's page, where Tab shows it, not to the window's sidebar.
TEST_F(TranscribePageSwitchTest, AddAnotherModeByKeysPutsTheKeyboardOnTheNewModesPage)
{
    for (const char* key : {"b", "c", "d"})
        modes().deleteMode(QString::fromLatin1(key));
    // Declared before the page, so the page is destroyed first and takes itself out of the
    // window's children. Otherwise both the window and the smart pointer would delete it.
    QWidget window;
    // A focusable button outside the page gives the keyboard a wrong place to land, which makes
    // the check below meaningful. The window owns it.
    auto* before = new QPushButton(QStringLiteral("Home"), &window);
    auto single = page();
    // Changing the parent hides the widget. It appears again together with the window, which is
    // why the window is shown after this.
    single->setParent(&window);
    single->move(0, 40);
    window.resize(600, 760);
    window.show();
    ASSERT_TRUE(activateWindow(window));
    ASSERT_NE(single->editor(), nullptr);
    QPushButton* add = single->editor()->addModeButton();
    ASSERT_NE(add, nullptr);
    // The Tab reason marks the focus as coming from the keyboard, and it is that kind of focus
    // which has to carry on to the new page with its ring.
    add->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return add->hasFocus(); }));
    QTest::keyClick(add, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return single->modesList() && single->modesList()->isCreatingNewMode(); }));
    ModesListView* list = single->modesList();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, before);
    ASSERT_TRUE(focus && list->editor() && list->editor()->isAncestorOf(focus))
        << "the keyboard went to " << (focus ? describeWidget(focus).toStdString() : "nothing");
    // Space opened the page, so the place where the focus lands has to show its ring without a
    // further key press.
    const KitFocusRing* ring = KitFocusRing::of(focus);
    EXPECT_TRUE(ring && ring->isShown()) << "the keyboard came by keys: its place shows";
}

} // namespace
} // namespace velm::test
