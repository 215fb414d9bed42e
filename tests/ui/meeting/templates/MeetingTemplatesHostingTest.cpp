// The templates editor inside the meeting window's templates card, reached
// from the template menu's "All templates" and "New template" rows.
#include "ui/meeting/window/MeetingWindowView.h"

#include "../MeetingViewModelFixture.h"
#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/kit/InlineTextField.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIconChoices.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/meeting/templates/MeetingTemplateDetailPane.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"
#include "ui/meeting/templates/MeetingTemplatesEditorFactory.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/meeting/window/MeetingTemplatesLayer.h"
#include "ui/meeting/window/MeetingTemplatesModal.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowKeys.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/settings/MultilineTextField.h"
#include "ui/text/PlainInputField.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "platform/fake/InMemorySecureStore.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include "support/ActiveWindow.h"
#include "support/DifferingPixels.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingSplitView.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace velm {
namespace {

// Each test drives a real meeting view while holding the template store behind it. The editor
// factory and the view's dependencies both point at the same store, so what a test does through
// keys and clicks can be checked directly in the store afterwards. The googletest framework builds
// a new fixture for each test, so no template made in one test is seen by the next.
class MeetingTemplatesHostingTest : public test::MeetingViewModelFixture {
protected:
    // Builds a new struct on each call, but what it points to belongs to the fixture: two views
    // made in one test share one store and one editor factory. The views are locals of the test
    // body, so they are gone before these members are.
    MeetingWindowView::Dependencies dependencies()
    {
        MeetingWindowView::Dependencies deps;
        deps.split.reduceMotion = true;
        deps.templates = &store;
        deps.makeTemplatesEditor = factory.maker();
        deps.toolbar.hasSummaryMode = [] { return true; };
        return deps;
    }
    // A null menu gives an empty list, because the loop condition tests the pointer before it asks
    // for the row count.
    static QStringList labels(const MeetingMenuContent* content)
    {
        QStringList texts;
        for (int row = 0; content && row < content->rowCount(); ++row)
            texts << content->entry(row).label;
        return texts;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, and later ones take earlier ones by reference: the store needs the directory's
    // path, the account needs the API and the vault, and the factory needs the store and the
    // suggestions. Moving one above something it uses would hand it an object that is not built
    // yet.
    test::TempDir templateDir;
    MeetingTemplateManager store{templateDir.path()};
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("device"), QStringLiteral("1.0"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device")};
    // The path is worked out when the lambda is called, not here. It captures the fixture, so it
    // must not be called after the directory is destroyed; the declaration order sees to that.
    MeetingTemplateSuggestionService suggestions{api, account, vault,
                                                 [this] { return templateDir.filePath("suggestions.json"); }};
    MeetingTemplatesEditorFactory factory{{store, suggestions}};
};

// Lets the window close and ignores the other notices, for tests that need a whole window but do
// not look at what it tells its delegate.
class QuietDelegate final : public MeetingWindowDelegate {
public:
    bool windowShouldClose() override { return true; }
    void windowDidBecomeKey() override {}
    void windowDidResignKey() override {}
    void windowDidMiniaturize() override {}
    void windowDidDeminiaturize() override {}
    void windowWillClose() override {}
};

/// A key pressed as a keyboard user's: to whatever has the focus now.
void press(Qt::Key key)
{
    // The focus is looked up on each call, so successive presses follow the keyboard as it moves.
    // The assertion returns from this helper only: the failure is recorded, but the calling test
    // goes on to its next line.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "nothing has the keyboard";
    QTest::keyClick(focus, key);
}

/// Whether a screen reader walking down from `root` reaches `inside`.
bool reads(QAccessibleInterface* node, const QWidget* inside, int depth = 0)
{
    // An invisible node ends the search of its whole branch, so a widget under a hidden parent
    // counts as not read even if its own state looks visible. The depth limit stops a tree that
    // loops back on itself: depths 0 to 64 are looked at, and 65 is refused.
    if (!node || !node->isValid() || node->state().invisible || depth > 64)
        return false;
    // The match is by the object behind the node. A node with no object of its own does not match
    // a real widget, but its children are still searched.
    if (node->object() == inside)
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (reads(node->child(i), inside, depth + 1))
            return true;
    return false;
}

// Starts the walk at the accessible node of the root widget. If the root has none, the answer is
// false.
bool reads(QWidget& root, const QWidget* inside)
{
    return reads(QAccessible::queryAccessibleInterface(&root), inside);
}

} // namespace

TEST_F(MeetingTemplatesHostingTest, TheCardHoldsTheKeyboardAndEscapeGivesItBackToTheOpener)
{
    struct Case {
        const char* name;
        /// Where the focus is in the card when Escape comes.
        std::function<QWidget*(MeetingTemplatesEditor&)> escapeFrom;
    };
    // A null widget means Escape goes to wherever the Tab walk ended. The second case first moves
    // into the multi-line prompt, a text field that sees the key before the card does.
    const Case cases[] = {
        {"from a Tab stop", [](MeetingTemplatesEditor&) { return nullptr; }},
        {"from the prompt field",
         [](MeetingTemplatesEditor& editor) { return editor.detail()->promptField()->editor(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingViewModel& model = reviewModel();
        model.setContentMode(MeetingContentMode::summary);
        model.setSummaryStatus(SummaryStatus::ready);
        // The summary must be editable for this test to prove anything: in a read-only field,
        // stray keys could not change the text, and the later comparisons would pass whatever had
        // the focus.
        model.setLocked(false);
        MeetingWindowView view(model, dependencies());
        view.resize(900, 640);
        view.show();
        ASSERT_TRUE(test::activateWindow(view));
        ASSERT_TRUE(view.splitView().summaryPane());
        MarkdownTextEdit& summary = view.splitView().summaryPane()->summaryEditor().editor().textEdit();
        ASSERT_TRUE(test::waitUntil([&] { return !summary.isReadOnly() && !summary.toPlainText().isEmpty(); }));
        const QString summaryBefore = summary.toPlainText();
        // The baseline for the check made once the card is up. Without it, a summary that was
        // never reachable would look like one the card had hidden.
        ASSERT_TRUE(reads(view, &summary));

        // The row is chosen below by a direct call, with no click on the button, so the button is
        // given the focus by hand. It is then the widget the card has to give the keyboard back
        // to.
        QWidget* opener = view.toolbar().templateButton();
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return opener->hasFocus(); }));
        // A new template: its editor takes the focus as it is built.
        view.toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kNewTemplateKey));
        MeetingTemplatesModal* modal = view.templatesLayer().modal();
        ASSERT_TRUE(modal);
        auto* editor = qobject_cast<MeetingTemplatesEditor*>(modal->editor());
        ASSERT_TRUE(editor);
        // While nothing has the focus, the ancestor test gets a null widget and answers false, so
        // the wait simply goes on.
        ASSERT_TRUE(test::waitUntil([&] { return modal->isAncestorOf(QApplication::focusWidget()); }))
            << "the focus stayed behind the card";
        EXPECT_FALSE(reads(view, &summary)) << "the summary under the card is still read";
        EXPECT_TRUE(reads(view, editor));
        // A prefix is compared, not the whole key: both passes use the same store and the first
        // does not delete its template, so the second may be given a key with something added.
        ASSERT_TRUE(test::waitUntil([&] { return editor->selectedKey().startsWith(QLatin1String("new-template")); }));

        // Real key presses, to whatever has the focus, as a keyboard user's.
        QStringList walked;
        // The counter hides the helper function of the same name inside this loop, so the keys are
        // sent with QTest directly. Twelve steps are taken, and the class name of each stop is
        // kept so that a failure shows the path walked.
        for (int press = 0; press < 12; ++press) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            walked << (now ? QString::fromLatin1(now->metaObject()->className()) : QStringLiteral("none"));
            // An expectation, not an assertion, so the walk carries on after a failure and later
            // messages show where the focus went next.
            EXPECT_TRUE(now && view.templatesLayer().isAncestorOf(now))
                << "Tab left the card: " << walked.join(QLatin1String(" → ")).toStdString();
        }
        // The way backwards is tried too, since going past the first stop is a different way out
        // of the card from going past the last.
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(view.templatesLayer().isAncestorOf(QApplication::focusWidget()));
        // Tabs or letters that had reached the editable summary under the card would show up here
        // as changed text.
        EXPECT_EQ(summary.toPlainText(), summaryBefore);

        if (QWidget* field = c.escapeFrom(*editor)) {
            field->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(test::waitUntil([&] { return !model.showingTemplatesEditor(); }));
        EXPECT_TRUE(test::waitUntil([&] { return opener->hasFocus(); }))
            << "the focus did not come back: " << walked.join(QLatin1String(" → ")).toStdString() << " now "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_TRUE(reads(view, &summary));
        EXPECT_EQ(summary.toPlainText(), summaryBefore);
        // Pending writes are waited for before the stored meeting is read. Otherwise a stray edit
        // still on its way to storage would be missed, and the old text would pass.
        EXPECT_TRUE(test::waitUntil([&] { return model.writesInFlight() == 0; }));
        EXPECT_EQ(stored().llmResult, QStringLiteral("- first point"));
    }
}

// "Delete template?" over the meeting window, by keys: it opens with the
// keyboard on Cancel, Tab goes between its two answers with a ring round the
// one that has it, and Escape closes the card alone, the keyboard back on
// the button that asked.
TEST_F(MeetingTemplatesHostingTest, TheDeleteQuestionShowsItsFocusAndEscapeClosesOnlyTheQuestion)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    QuietDelegate delegate;
    MeetingPanelWindow::Options options;
    // One fixed screen at the origin, and a pointer at (100, 100) inside it, are supplied so that
    // the window gets the same answers whatever display and mouse the test runs with.
    options.screens = [] { return QList<ScreenArea>{{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}}; };
    options.pointer = [] { return QPoint(100, 100); };
    std::unique_ptr<MeetingPanelWindow> window =
        MeetingWindowView::makeWindow(model, delegate, options, [this](MeetingPanelWindow&) { return dependencies(); });
    window->show();
    ASSERT_TRUE(test::activateWindow(*window));
    auto* view = qobject_cast<MeetingWindowView*>(window->content());
    ASSERT_TRUE(view);
    view->toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kNewTemplateKey));
    ASSERT_TRUE(view->templatesLayer().modal());
    auto* editor = qobject_cast<MeetingTemplatesEditor*>(view->templatesLayer().modal()->editor());
    ASSERT_TRUE(editor);
    // The whole key can be compared here because this test's store is new and holds no earlier new
    // template.
    ASSERT_TRUE(test::waitUntil([&] { return editor->selectedKey() == "new-template"; }));
    QWidget* remove = editor->detail()->deleteButton();
    ASSERT_TRUE(test::waitUntil([&] { return remove->isVisible(); }));
    // The reason given for the focus matters: it marks the focus as coming from the keyboard, and
    // the ring expected on Cancel below depends on that.
    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return remove->hasFocus(); }));
    press(Qt::Key_Space);
    auto* overlay = window->findChild<WarningModalOverlay*>();
    ASSERT_TRUE(overlay);
    // Waits until the question is fully shown, not just present. The two pictures compared later
    // must differ only by the focus, and a card still fading in would make them differ by itself.
    ASSERT_TRUE(test::waitUntil([&] { return overlay->displayed() && overlay->shownAmount() == 1; }));
    WarningModalView* card = overlay->card();
    ASSERT_TRUE(card);
    // A button with no ring at all counts as one whose ring is not shown, so the lambda can be
    // used on either answer at any time.
    const auto ringShown = [](QWidget* button) {
        const KitFocusRing* ring = KitFocusRing::of(button);
        return ring && ring->isShown();
    };
    QWidget* cancel = card->secondaryButton();
    QWidget* confirm = card->primaryButton();
    ASSERT_TRUE(test::waitUntil([&] { return cancel->hasFocus(); })) << "the question opens on Cancel";
    EXPECT_TRUE(ringShown(cancel)) << "the keyboard came by Tab: Cancel shows it";
    // Both pictures are converted to the same pixel format so that they can be compared pixel by
    // pixel. This one is taken with the ring on Cancel, the second after one Tab.
    const QImage onCancel = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    press(Qt::Key_Tab);
    ASSERT_TRUE(confirm->hasFocus()) << "Tab goes to the other answer";
    EXPECT_TRUE(ringShown(confirm));
    EXPECT_FALSE(ringShown(cancel));
    const QImage onDelete = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_GT(test::differingPixels(onCancel, onDelete), 0) << "the picture does not show where the keyboard is";
    // With two answers, the second Tab has to come round to Cancel: Cancel, Delete, Cancel. If the
    // focus could leave the card, it would show at this step.
    press(Qt::Key_Tab);
    EXPECT_TRUE(cancel->hasFocus()) << "Tab stays inside the question";

    press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !overlay->displayed(); }));
    // Lets queued work run before the checks. If Escape had also asked the editor to close a
    // moment later, that would otherwise happen after the test had already passed.
    QApplication::processEvents();
    EXPECT_TRUE(model.showingTemplatesEditor()) << "Escape closed the templates editor with the question";
    EXPECT_TRUE(store.templateForKey(QStringLiteral("new-template"))) << "Escape deleted the template";
    EXPECT_TRUE(test::waitUntil([&] { return remove->hasFocus(); })) << "the keyboard did not come back";
}

TEST_F(MeetingTemplatesHostingTest, NewTemplateFromTheMenuIsCreatedEditedAndApplied)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingWindowView view(model, dependencies());
    view.resize(900, 640);
    view.show();

    MeetingToolbarMenu* menu = view.toolbar().templateMenu();
    QTest::mouseClick(view.toolbar().templateButton(), Qt::LeftButton);
    // Both conditions are needed: the rows are read from the content, and the wait must not end on
    // an open menu that has none yet.
    ASSERT_TRUE(test::waitUntil([&] { return menu->isOpen() && menu->content(); }));
    const QStringList rows = labels(menu->content());
    EXPECT_TRUE(rows.contains("All templates")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("New template")) << rows.join(", ").toStdString();
    // Only the labels are checked in the open menu. The row is then chosen by its key, so the rest
    // of the test does not depend on where the row sits in the list.
    menu->close();

    view.toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kNewTemplateKey));
    ASSERT_TRUE(view.templatesLayer().modal());
    auto* editor = qobject_cast<MeetingTemplatesEditor*>(view.templatesLayer().modal()->editor());
    ASSERT_TRUE(editor);
    // At a width of 900 the editor uses its wide layout; the narrow test below opens it at 500 and
    // expects the compact one.
    EXPECT_FALSE(editor->isCompact());
    ASSERT_TRUE(test::waitUntil([&] { return editor->selectedKey() == "new-template"; }));
    ASSERT_TRUE(store.templateForKey(QStringLiteral("new-template")));

    QPlainTextEdit* prompt = editor->detail()->promptField()->editor();
    prompt->setFocus();
    QTest::keyClicks(prompt, QStringLiteral("Only the decisions"));
    // There is no wait here, so this also requires typing to reach the store at once, with no save
    // step and no delay. An edit that was saved later would fail this line.
    EXPECT_EQ(store.templateForKey(QStringLiteral("new-template"))->prompt, "Only the decisions");

    QTest::mouseClick(editor->detail()->applyButton(), Qt::LeftButton);
    // Also checked without waiting: applying has to clear the model's flag and hide the layer
    // before the click returns.
    EXPECT_FALSE(model.showingTemplatesEditor());
    EXPECT_FALSE(view.templatesLayer().isVisible());
}

TEST_F(MeetingTemplatesHostingTest, AllTemplatesOpensOnTheFirstTemplateInANarrowWindow)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingWindowView view(model, dependencies());
    view.resize(500, 480);
    view.show();
    view.toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kViewTemplatesKey));
    ASSERT_TRUE(view.templatesLayer().modal());
    auto* editor = qobject_cast<MeetingTemplatesEditor*>(view.templatesLayer().modal()->editor());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isCompact());
    EXPECT_EQ(editor->selectedKey(), "default");
    // Looking at the templates must not create one. This row opens on the existing default, where
    // the other row adds a template to the store.
    EXPECT_TRUE(store.customTemplates().isEmpty());
}

// In a saved meeting's window, where Space plays and the arrows scrub, the
// editor's name and icon are still worked by keys alone: Space starts the
// rename, Escape cancels it and leaves the editor open, and the icon grid's
// arrows move its highlight; a screen reader finds every part named.
TEST_F(MeetingTemplatesHostingTest, TheNameAndTheIconTakeTheirKeysInASavedMeetingsWindow)
{
    // Comes before any widget is built or asked for its accessible node, because Qt keeps the node
    // it first makes for an object and would go on using it.
    KitAccessibility::install();
    MeetingViewModel& model = reviewModel();
    model.setPlaybackUnavailable(false);
    model.setSummaryStatus(SummaryStatus::ready);
    QuietDelegate delegate;
    MeetingPanelWindow::Options options;
    options.screens = [] { return QList<ScreenArea>{{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}}; };
    options.pointer = [] { return QPoint(100, 100); };
    std::unique_ptr<MeetingPanelWindow> window =
        MeetingWindowView::makeWindow(model, delegate, options, [this](MeetingPanelWindow&) { return dependencies(); });
    window->show();
    ASSERT_TRUE(test::activateWindow(*window));
    auto* view = qobject_cast<MeetingWindowView*>(window->content());
    ASSERT_TRUE(view);
    // Makes sure the window's own keys are live. If scrubbing were not possible, the later checks
    // that Space did not play and the arrows did not scrub would pass without proving anything.
    ASSERT_TRUE(view->keys().canScrub());

    view->toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kViewTemplatesKey));
    ASSERT_TRUE(view->templatesLayer().modal());
    auto* editor = qobject_cast<MeetingTemplatesEditor*>(view->templatesLayer().modal()->editor());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(test::waitUntil([&] { return editor->selectedKey() == "default"; }));
    // The name field may not exist yet when the key is selected, so the wait tests the pointer
    // first; only after it succeeds is the pointer kept.
    ASSERT_TRUE(
        test::waitUntil([&] { return editor->detail()->nameField() && editor->detail()->nameField()->isVisible(); }));
    InlineTextField* name = editor->detail()->nameField();
    const QString before = name->text();
    ASSERT_FALSE(before.isEmpty());

    // Space on the focused name starts the rename instead of playing.
    name->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return name->hasFocus(); }));
    press(Qt::Key_Space);
    // Editing alone is not enough. The inner text field must also have the focus, since the Escape
    // below goes to whatever has it.
    ASSERT_TRUE(test::waitUntil([&] { return name->isEditing() && name->editor()->hasFocus(); }))
        << "Space did not start the rename";
    EXPECT_FALSE(model.isPlaying());
    // The field and its buttons are named for a screen reader.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(name->editor())->text(QAccessible::Name), "Template name");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(name->confirmButton())->text(QAccessible::Name), "Save name");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(name->cancelButton())->text(QAccessible::Name).isEmpty());

    // Escape cancels the rename and leaves the editor open.
    QTest::keyClicks(name->editor(), QStringLiteral(" typed"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !name->isEditing(); }));
    QApplication::processEvents();
    EXPECT_TRUE(model.showingTemplatesEditor()) << "Escape closed the editor";
    EXPECT_EQ(name->text(), before);
    ASSERT_TRUE(store.templateForKey(QStringLiteral("default")));
    // The stored name is put through the same localisation as the one on display before the two
    // are compared, because the name kept for a built-in template need not be the text shown.
    EXPECT_EQ(MeetingTemplate::localizedName(store.templateForKey(QStringLiteral("default"))->name,
                                             QStringLiteral("default")),
              before)
        << "the typed name was saved";
    EXPECT_TRUE(name->hasFocus()) << "the keyboard was left nowhere";

    // The icon grid: Space opens it, the arrows move its highlight, Return picks.
    VelmoGridPicker* icon = editor->detail()->iconPicker();
    ASSERT_TRUE(icon);
    // Kept from before the grid opens: it tells which cell should be checked while the highlight
    // moves, and what the pick must differ from.
    const QVariant chosen = icon->selection();
    icon->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return icon->hasFocus(); }));
    press(Qt::Key_Space);
    // The panel pointer is null while the grid is closed, so it is tested before its visibility;
    // the wait after Return relies on the same rule.
    ASSERT_TRUE(test::waitUntil([&] { return icon->panel() && icon->panel()->isVisible(); }))
        << "Space did not open the icon grid";
    auto* grid = qobject_cast<GridPickerPanelView*>(icon->panel()->content());
    ASSERT_TRUE(grid);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Left);
    // Two steps right and one left try both directions and, away from the ends of the grid, leave
    // the highlight one cell on: from 3 it goes to 4, 5 and back to 4. The index is negative when
    // nothing is lit.
    const int lit = grid->hoveredIndex();
    EXPECT_GE(lit, 0) << "the arrows lit no icon";
    EXPECT_EQ(model.playbackPosition().playhead(), 0) << "the arrows scrubbed the meeting";

    // On the bus, the grid is a list of radio buttons named for their icons.
    QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->text(QAccessible::Name), "Template icon");
    // The counts must match before the loop, because the loop treats child number i as option
    // number i when it compares it with the lit index.
    ASSERT_EQ(cells->childCount(), grid->optionCount());
    QStringList names;
    int checked = 0;
    for (int i = 0; i < cells->childCount(); ++i) {
        QAccessibleInterface* cell = cells->child(i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->role(), QAccessible::RadioButton);
        names << cell->text(QAccessible::Name);
        checked += cell->state().checked ? 1 : 0;
        // Exactly the lit cell may report the focus. With cell 4 lit, cell 4 must say yes and each
        // of the others no, so a reader follows the highlight and not the checked icon.
        EXPECT_EQ(cell->state().focused, i == lit);
        ASSERT_TRUE(cell->actionInterface());
        EXPECT_TRUE(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    // The arrows only move the highlight, so the old choice is still the checked one at this
    // point. If the template's icon is not among the offered symbols, no cell is checked and the
    // count is 0.
    EXPECT_EQ(checked, SymbolIconChoices::all().contains(chosen.toString()) ? 1 : 0);
    EXPECT_TRUE(names.contains("Star")) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains(QString())) << "an icon has no name";

    press(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !icon->panel(); }));
    EXPECT_NE(icon->selection(), chosen);
    // The template is fetched again on each try, so the wait sees the store as it is now and not a
    // copy taken before the new icon was saved.
    EXPECT_TRUE(test::waitUntil([&] {
        const auto stored = store.templateForKey(QStringLiteral("default"));
        return stored && stored->iconName == icon->selection().toString();
    }));
    // Return must end at the grid: it closes the panel and picks the icon, while the editor around
    // it stays open.
    EXPECT_TRUE(model.showingTemplatesEditor());
}

} // namespace velm
