// The templates list, the selection and the layout of the templates editor,
// on a real template store in a temporary folder.
#include "MeetingTemplatesEditorFixture.h"
#include "shell/AppearanceService.h"
#include "support/AccessibilityAudit.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"

#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/InlineTextField.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/settings/MultilineTextField.h"
#include "util/CriticalAlert.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEnterEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

using namespace velm;
using namespace velm::test;

namespace {

class MeetingTemplatesEditorTest : public MeetingTemplatesEditorFixture {
protected:
    // Sends the events straight to the widget, so hovering does not depend on where the real
    // pointer is or on a window system. The three points are the local, scene and global
    // positions.
    void hover(QWidget& widget, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QApplication::sendEvent(&widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&widget, &leave);
        }
    }
    // A widget without an accessible interface gives an empty name, so callers see it as unnamed
    // and fail on it.
    static QString accessibleName(QWidget* widget)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    }
    /// The ring the focused widget shows: its own, or that of the field it sits in.
    static const KitFocusRing* shownRing(QWidget* focus)
    {
        // A ring that exists but is hidden does not end the climb; the search goes on to the
        // parents, as with a text edit whose surrounding field draws the ring. Null means that no
        // ring is visible.
        for (QWidget* up = focus; up; up = up->parentWidget())
            if (const KitFocusRing* ring = KitFocusRing::of(up); ring && ring->isShown())
                return ring;
        return nullptr;
    }
};

// Seven entries, of which only "board" and "interview" are left when Retro and Standup are stored.
// "RETRO!" matches Retro by name, "standup" matches by key although its name is Daily, "board
// meeting" repeats an earlier entry, and the last two dropped ones have a blank name or prompt.
const QByteArray kSuggestions = R"({"templates":[
  {"key":"board","name":"Board meeting","prompt":"Decisions and owners"},
  {"key":"retro-copy","name":"RETRO!","prompt":"Same name as a stored one"},
  {"key":"standup","name":"Daily","prompt":"Same key as a custom one"},
  {"key":"board-2","name":"board  meeting","prompt":"Same name as an earlier suggestion"},
  {"key":"nameless","name":"   ","prompt":"No name to show"},
  {"key":"promptless","name":"Promptless","prompt":" \n "},
  {"key":"interview","name":"Interview","prompt":"Questions and answers"}]})";

} // namespace

// Both custom templates are on disk before open(), one starred and one not, so that each section
// has something in it. Stars are then clicked in the list and checked in the files.
TEST_F(MeetingTemplatesEditorTest, ListsSectionsInOrderAndMovesRowsWithTheirStars)
{
    writeCustom("retro", "Retro", true);
    writeCustom("standup", "Standup", false);
    cacheSuggestions(kSuggestions);
    open();

    // The built-in template leads, followed by starred custom ones, unstarred ones and the
    // suggestions that are left, in the order they were served.
    EXPECT_EQ(shownRows(), (QStringList{"b:Summary", "c:Retro", "c:Standup", "s:Board meeting", "s:Interview"}));
    EXPECT_EQ(list().headers(), (QStringList{"My templates", "All templates", "Suggested templates"}));
    EXPECT_EQ(editor->selectedKey(), "default");
    EXPECT_EQ(selectedRows(), QStringList{"default"});

    // The built-in row has no star at all; a custom row shows its star while hovered.
    MeetingTemplateRow* builtIn = templateRow("default");
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->star(), nullptr);
    MeetingTemplateRow* retro = templateRow("retro");
    ASSERT_TRUE(retro && retro->star());
    // Hidden even though the template is starred: hovering decides whether the star is shown, the
    // template decides whether it is filled.
    EXPECT_FALSE(retro->star()->isVisibleTo(retro));
    hover(*retro, true);
    EXPECT_TRUE(retro->star()->isVisibleTo(retro));
    EXPECT_TRUE(retro->star()->isFavorite());
    EXPECT_EQ(retro->star()->toolTip(), "Remove from the summary dropdown");

    // Unstarring the last starred template takes "My templates" away and writes the file.
    QTest::mouseClick(retro->star(), Qt::LeftButton);
    // Polled, so the list may rearrange itself in a later turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return list().headers() == QStringList{"All templates", "Suggested templates"}; }));
    EXPECT_EQ(shownRows(), (QStringList{"b:Summary", "c:Retro", "c:Standup", "s:Board meeting", "s:Interview"}));
    ASSERT_TRUE(fileTemplate("retro"));
    EXPECT_FALSE(fileTemplate("retro")->isStarred);

    // Looked up after the list has changed, so that it cannot be a row from before the
    // rearranging.
    MeetingTemplateRow* standup = templateRow("standup");
    hover(*standup, true);
    EXPECT_EQ(standup->star()->toolTip(), "Show in the summary dropdown");
    QTest::mouseClick(standup->star(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list().headers().startsWith("My templates"); }));
    // Standup now stands ahead of Retro, because starred templates go before unstarred ones.
    EXPECT_EQ(shownRows().mid(0, 3), (QStringList{"b:Summary", "c:Standup", "c:Retro"}));
    EXPECT_TRUE(fileTemplate("standup")->isStarred);
}

TEST_F(MeetingTemplatesEditorTest, SuggestionSectionFollowsWhatIsStillFree)
{
    cacheSuggestions(R"({"templates":[{"key":"board","name":"Board meeting","prompt":"Decisions"}]})");
    open();
    // The built-in template alone brings no header for stored templates.
    ASSERT_EQ(list().headers(), QStringList{"Suggested templates"});

    // Once a stored template takes the name, the separator and header go too.
    MeetingTemplate taken;
    taken.key = QStringLiteral("mine");
    // The key differs from the suggestion's, so only the name can match: "Board-Meeting" and
    // "Board meeting" count as the same, whatever their case and the hyphen.
    taken.name = QStringLiteral("Board-Meeting");
    taken.prompt = QStringLiteral("Mine");
    // Saved through the store, not the editor, and checked without waiting: the list has to follow
    // the store's change within the call. The star is not set here, yet the template lands under
    // "My templates", so a new MeetingTemplate starts out starred.
    store->save(taken);
    EXPECT_EQ(list().headers(), QStringList{"My templates"});
    // A separator may stay in the widget tree, so it is asked whether it shows and not whether it
    // exists.
    for (QWidget* separator : list().findChildren<QWidget*>(QStringLiteral("MeetingTemplateSeparator")))
        EXPECT_FALSE(separator->isVisibleTo(&list()));
}

TEST_F(MeetingTemplatesEditorTest, NewTemplatesGetFreeKeysAndAreSelectedAtOnce)
{
    cacheSuggestions(kSuggestions);
    open();
    // Starts from a preview, so creating a template also has to leave the preview and bring the
    // editor back.
    QTest::mouseClick(suggestionRow("board"), Qt::LeftButton);
    ASSERT_EQ(pane().content(), MeetingTemplateDetailPane::Content::preview);

    QTest::mouseClick(editor->newTemplateButton(), Qt::LeftButton);
    EXPECT_EQ(editor->selectedKey(), "new-template");
    EXPECT_FALSE(editor->previewedSuggestionKey());
    EXPECT_EQ(pane().content(), MeetingTemplateDetailPane::Content::editor);
    EXPECT_EQ(selectedRows(), QStringList{"new-template"});

    QTest::mouseClick(editor->newTemplateButton(), Qt::LeftButton);
    // "new-template" is taken by now, so the second key gets a hyphen and four capital letters.
    // The letters are not foreseeable, hence the pattern and the message with the actual key.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^new-template-[A-Z]{4}$")).match(editor->selectedKey()).hasMatch())
        << editor->selectedKey().toStdString();
    for (const QString& key : {QStringLiteral("new-template"), editor->selectedKey()}) {
        SCOPED_TRACE(key.toStdString());
        const std::optional<MeetingTemplate> stored = fileTemplate(key);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, "New template");
        EXPECT_EQ(stored->iconName, "doc.text");
        EXPECT_TRUE(stored->prompt.isEmpty());
        EXPECT_TRUE(stored->isStarred);
        EXPECT_FALSE(stored->hasPromptOverride);
    }
    EXPECT_EQ(list().headers().first(), "My templates");
    // Two templates may share a name; what tells them apart is the key.
    EXPECT_EQ(shownRows().mid(0, 3), (QStringList{"b:Summary", "c:New template", "c:New template"}));
    // Blank prompts keep new templates out of the summary menu.
    EXPECT_TRUE(store->starredTemplates().isEmpty());
}

// The option stays in force for the life of the editor: opening it makes the first template, and
// hiding and showing it makes another with a new key.
TEST_F(MeetingTemplatesEditorTest, CreateOnAppearMakesOneTemplatePerShowing)
{
    MeetingTemplatesEditor::Options options;
    options.createOnAppear = true;
    open(options);
    EXPECT_EQ(editor->selectedKey(), "new-template");
    EXPECT_EQ(store->customTemplates().size(), 1);
    reshow();
    EXPECT_EQ(store->customTemplates().size(), 2);
    EXPECT_NE(editor->selectedKey(), "new-template");
    EXPECT_EQ(selectedRows(), QStringList{editor->selectedKey()});
}

TEST_F(MeetingTemplatesEditorTest, ATemplateThatCannotBeWrittenIsToldAndLeavesTheSelectionAsItWas)
{
    QStringList alerts;
    // The presenter is shared by the whole process. Collecting the messages here keeps real
    // dialogs from opening and lets the test read them.
    setCriticalAlertPresenter([&](const QString& message, const QString&) { alerts << message; });
    writeCustom("retro", "Retro", true);
    open();
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    ASSERT_EQ(editor->selectedKey(), "retro");
    // The folder turns into a file: every write fails, even for root.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    // A plain file now has the folder's name, so no file can be created beneath it, whatever the
    // user's rights. The store still knows Retro from when it was opened.
    dir.write(QStringLiteral("templates"), "x");

    QTest::mouseClick(editor->newTemplateButton(), Qt::LeftButton);
    EXPECT_EQ(editor->selectedKey(), "retro") << "a template that was never saved was selected";
    EXPECT_EQ(pane().content(), MeetingTemplateDetailPane::Content::editor);
    editor->writePrompt(QStringLiteral("Changed"));
    // The store must not run ahead of the disk: after a failed write it still gives the old
    // prompt.
    EXPECT_EQ(store->templateForKey(QStringLiteral("retro"))->prompt, "Notes");
    // Alerts show in a later turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return alerts.size() >= 2; }));
    // Joined into one string, the alerts are checked for text, order and number at once; a third
    // one would make it differ.
    EXPECT_EQ(alerts.join(u'|'), "Could not create the template|Could not save the template");
    // The presenter refers to the local list, so it is taken down before that list goes away.
    setCriticalAlertPresenter({});
}

TEST_F(MeetingTemplatesEditorTest, SelectionIsMendedOnlyWhenShown)
{
    writeCustom("retro", "Retro", true);
    MeetingTemplatesEditor::Options options;
    // No template has this key, so opening has to choose another one.
    options.selectedKey = QStringLiteral("gone");
    open(options);
    EXPECT_EQ(editor->selectedKey(), "default");

    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    ASSERT_EQ(editor->selectedKey(), "retro");
    // Deleted elsewhere: nothing is selected and the pane says what templates are for.
    store->deleteTemplate(QStringLiteral("retro"));
    EXPECT_EQ(editor->selectedKey(), "retro");
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_EQ(pane().content(), MeetingTemplateDetailPane::Content::empty);
    EXPECT_TRUE(pane().emptyText()->isVisibleTo(&pane()));
    EXPECT_FALSE(pane().promptField()->isVisibleTo(&pane()));
    EXPECT_TRUE(pane().emptyText()->text().startsWith("Every meeting gets a summary automatically."));

    // Showing the editor again is what mends the selection: the missing key gives way to
    // "default".
    reshow();
    EXPECT_EQ(editor->selectedKey(), "default");
    EXPECT_EQ(pane().content(), MeetingTemplateDetailPane::Content::editor);
}

TEST_F(MeetingTemplatesEditorTest, CompactLayoutNarrowsTheListAndShortensNewTemplate)
{
    open();
    const QSize wide = editor->newTemplateButton()->sizeHint();
    // The button's parent is the list column, so its width is that of the list.
    EXPECT_EQ(editor->newTemplateButton()->parentWidget()->width(), MeetingTemplatesEditor::kListWidth);
    editor->setCompact(true);
    // Lets the layout run; before that the column could still have its old width.
    QApplication::processEvents();
    EXPECT_EQ(editor->newTemplateButton()->parentWidget()->width(), MeetingTemplatesEditor::kCompactListWidth);
    EXPECT_LT(editor->newTemplateButton()->sizeHint().width(), wide.width());
    EXPECT_LE(editor->newTemplateButton()->sizeHint().width(), MeetingTemplatesEditor::kCompactListWidth);
    // The detail keeps the rest of the width.
    EXPECT_GT(pane().width(), editor->width() - MeetingTemplatesEditor::kListWidth - 14 - 8 - 20);

    MeetingTemplatesEditor::Options compact;
    compact.compact = true;
    // Replaces the first editor. Compact from the start must give the same column as switching to
    // it later.
    open(compact);
    EXPECT_EQ(editor->newTemplateButton()->parentWidget()->width(), MeetingTemplatesEditor::kCompactListWidth);
}

TEST_F(MeetingTemplatesEditorTest, RowsAndFieldsHaveAccessibleNames)
{
    writeCustom("retro", "Retro", false);
    cacheSuggestions(kSuggestions);
    MeetingTemplatesEditor::Options options;
    // Does nothing when called; it is there because the apply button shows only when there is an
    // apply action.
    options.onApply = [](const MeetingTemplate&) {};
    open(options);
    EXPECT_EQ(accessibleName(templateRow("default")), "Summary");
    EXPECT_EQ(accessibleName(templateRow("retro")), "Retro");
    EXPECT_EQ(accessibleName(suggestionRow("interview")), "Interview");
    EXPECT_EQ(accessibleName(editor->newTemplateButton()), "New template");
    EXPECT_EQ(accessibleName(pane().iconPicker()), "Template icon");
    EXPECT_EQ(accessibleName(pane().nameField()), "Template name");
    EXPECT_EQ(accessibleName(pane().promptField()->editor()), "Template prompt");
    EXPECT_EQ(accessibleName(pane().applyButton()), "Apply template");
    // A custom template has to be open for the delete button, which the built-in one does not
    // show.
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    EXPECT_EQ(accessibleName(pane().deleteButton()), "Delete this template");
    EXPECT_TRUE(templateRow("retro")->accessibleDescription().startsWith("Selected"));
    // Rows act on Space, as buttons do.
    templateRow("default")->setFocus();
    // Retro is selected at this point, so the change to "default" can come only from the key
    // press.
    QTest::keyClick(templateRow("default"), Qt::Key_Space);
    EXPECT_EQ(editor->selectedKey(), "default");
    QTest::mouseClick(suggestionRow("interview"), Qt::LeftButton);
    EXPECT_EQ(accessibleName(pane().addButton()), "Add to my templates");
    EXPECT_EQ(accessibleName(pane().previewPrompt()->editor()), "Suggested prompt");
}

TEST_F(MeetingTemplatesEditorTest, TabWalksThroughEveryFieldAndWritesNothingIntoTheTemplate)
{
    // The prompt is not blank, so the apply button is enabled and can be a stop: Tab passes over
    // disabled widgets.
    writeCustom("retro", "Retro", false, QStringLiteral("Write the retro notes"));
    const QByteArray before = dir.read(templateFile("retro"));
    MeetingTemplatesEditor::Options options;
    options.onApply = [](const MeetingTemplate&) {};
    open(options);
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    ASSERT_EQ(editor->selectedKey(), "retro");
    ASSERT_TRUE(waitUntil([&] { return pane().nameField()->isVisible() && pane().iconPicker()->isVisible(); }));
    // Qt reports a focus widget only within the active window, so the host is made active before
    // any focus is asked for.
    QApplication::setActiveWindow(&host);
    pane().promptField()->editor()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return pane().promptField()->editor()->hasFocus(); }, 5000));

    // Every press moves on, to a stop with a name, and comes round again.
    QStringList walk;
    // 40 presses are a limit for a walk that never comes round; it then ends at the check after
    // the loop instead of hanging.
    for (int press = 0; press < 40; ++press) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr) << "Tab left nothing focused after " << walk.join(", ").toStdString();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "Tab left nothing focused after " << walk.join(", ").toStdString();
        // A text field may take Tab as a character of its own, in which case the focus would not
        // move.
        EXPECT_NE(to, from) << "Tab stayed in " << accessibleName(from).toStdString();
        EXPECT_FALSE(accessibleName(to).trimmed().isEmpty())
            << "an unnamed Tab stop, a " << to->metaObject()->className() << " after " << walk.join(", ").toStdString();
        walk << accessibleName(to);
        const KitFocusRing* ring = nullptr;
        // The condition also stores the ring it finds, for the check of its edges below. The
        // pointer stays null if the wait runs out.
        EXPECT_TRUE(waitUntil([&] { return (ring = shownRing(to)) != nullptr; }))
            << "no focus ring on " << accessibleName(to).toStdString();
        // Widgets inside a scroll area sit in its viewport, whose parent is the area. The test is
        // therefore true for a ring placed directly in a viewport, and rings elsewhere are passed
        // over.
        if (ring && qobject_cast<QAbstractScrollArea*>(ring->parentWidget()->parentWidget())) {
            // Drawn whole: the scrolling pane it sits in does not cut it.
            const qreal half = KitFocusRing::kWidth / 2;
            // toAlignedRect() rounds outwards to whole pixels, and the shift by pos() turns the
            // ring's own coordinates into those of its parent, where the comparison is made.
            const QRect drawn = ring->ringPath()
                                    .boundingRect()
                                    .adjusted(-half, -half, half, half)
                                    .toAlignedRect()
                                    .translated(ring->pos());
            EXPECT_TRUE(ring->parentWidget()->rect().contains(drawn))
                << "the ring of " << accessibleName(to).toStdString() << " is cut: " << drawn.x() << "," << drawn.y()
                << " " << drawn.width() << "x" << drawn.height() << " in " << ring->parentWidget()->width() << "x"
                << ring->parentWidget()->height() << " " << ring->parentWidget()->metaObject()->className();
        }
        // The prompt is already on the list when the loop ends, so it stands last in `walk`.
        if (to == pane().promptField()->editor())
            break;
    }
    EXPECT_EQ(QApplication::focusWidget(), pane().promptField()->editor())
        << "the walk never came back to the prompt: " << walk.join(", ").toStdString();
    EXPECT_EQ(pane().promptField()->text(), "Write the retro notes");
    for (const char* field :
         {"Template icon", "Template name", "Templates", "New template", "Delete this template", "Apply template"})
        EXPECT_TRUE(walk.contains(QString::fromLatin1(field)))
            << field << " is no Tab stop: " << walk.join(", ").toStdString();

    // Shift+Tab goes through the same stops the other way round.
    QStringList back;
    // Stops met backwards are put in front and the prompt goes to the end. For a walk of A, B, C,
    // prompt the way back meets C, B, A, prompt and is stored as A, B, C, prompt, so both lists
    // can be compared directly.
    for (int press = 0; press < 40; ++press) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "Shift+Tab left nothing focused after " << back.join(", ").toStdString();
        if (to == pane().promptField()->editor()) {
            back.append(accessibleName(to));
            break;
        }
        back.prepend(accessibleName(to));
    }
    EXPECT_EQ(back.join(", ").toStdString(), walk.join(", ").toStdString());

    // Closed, the editor saved nothing the user did not type.
    editor->hide();
    QApplication::processEvents();
    EXPECT_EQ(fileTemplate("retro")->prompt, "Write the retro notes");
    // Stricter than comparing the prompt: a rewrite that changed any other field or the formatting
    // would also fail here.
    EXPECT_EQ(dir.read(templateFile("retro")), before);
}

// The name and the icon are edited by keys alone: Return on the name starts
// the edit and Return ends it; Space on the icon opens the grid, an arrow
// lights another icon and Return chooses it.
TEST_F(MeetingTemplatesEditorTest, TheNameAndTheIconAreEditedByKeysAlone)
{
    writeCustom("retro", "Retro", false, QStringLiteral("Write the retro notes"));
    open();
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    ASSERT_EQ(editor->selectedKey(), "retro");
    ASSERT_TRUE(waitUntil([&] { return pane().nameField()->isVisible() && pane().iconPicker()->isVisible(); }));
    QApplication::setActiveWindow(&host);

    InlineTextField* name = pane().nameField();
    ASSERT_NE(name, nullptr);
    // Focus on the field alone does not start the edit; the inner editor gets the keyboard once
    // Return has been pressed.
    name->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return name->isEditing() && name->editor()->hasFocus(); }));
    // Selects the old name so that the typed one replaces it; otherwise the keys could be added to
    // "Retro".
    name->editor()->selectAll();
    QTest::keyClicks(name->editor(), QStringLiteral("Sprint retro"));
    QTest::keyClick(name->editor(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !name->isEditing(); }));
    EXPECT_TRUE(waitUntil([&] { return fileTemplate("retro") && fileTemplate("retro")->name == "Sprint retro"; }));
    // Ending the edit must give the focus back to the field, so the next key press or Tab has
    // somewhere to start from.
    EXPECT_TRUE(name->hasFocus()) << "the keyboard was left nowhere after the edit";

    VelmoGridPicker* icon = pane().iconPicker();
    ASSERT_NE(icon, nullptr);
    // The test does not say which icon the arrow reaches, only that it is another one than this.
    const QVariant before = icon->selection();
    icon->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return icon->hasFocus(); }));
    // All three keys go to the picker itself, so it has to steer its open grid without the grid
    // taking over the keyboard.
    QTest::keyClick(icon, Qt::Key_Space);
    QTest::keyClick(icon, Qt::Key_Right);
    QTest::keyClick(icon, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return icon->selection() != before; }));
    // Compares the file with the picker, so it holds whichever icon was chosen.
    EXPECT_TRUE(waitUntil(
        [&] { return fileTemplate("retro") && fileTemplate("retro")->iconName == icon->selection().toString(); }));
}

// The icon picker's focus ring shows whole: the detail pane's scroller does
// not cut it at the pane's top left corner.
TEST_F(MeetingTemplatesEditorTest, TheIconPickersFocusRingIsNotCutByThePane)
{
    writeCustom("retro", "Retro", false, QStringLiteral("Write the retro notes"));
    open();
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane().iconPicker() && pane().iconPicker()->isVisible(); }));
    QApplication::setActiveWindow(&host);
    VelmoGridPicker* icon = pane().iconPicker();
    icon->setFocus(Qt::TabFocusReason);
    // The ring is found before it is shown, so a picker without a ring fails here and one whose
    // ring stays hidden fails at the wait below.
    KitFocusRing* ring = KitFocusRing::of(icon);
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(waitUntil([&] { return ring->isShown(); }));
    // The same reckoning as in the Tab walk: half the pen width outwards, then into the parent's
    // coordinates. Here it is done whatever the ring's parent is, so the picker's ring cannot be
    // passed over.
    const qreal half = KitFocusRing::kWidth / 2;
    const QRect drawn =
        ring->ringPath().boundingRect().adjusted(-half, -half, half, half).toAlignedRect().translated(ring->pos());
    EXPECT_TRUE(ring->parentWidget()->rect().contains(drawn))
        << drawn.x() << "," << drawn.y() << " in " << ring->parentWidget()->width() << "x"
        << ring->parentWidget()->height();
}

// The templates editor as a screen reader and a reader of low contrast meet
// it, light and dark, with a built-in, custom and suggested templates listed
// and a custom one open: every control named and acting, every editable text
// typed into through EditableText, every label readable on its ground.
TEST_F(MeetingTemplatesEditorTest, TheEditorPassesTheAccessibilityAuditInBothThemes)
{
    // Comes before the first open(), so it is in place when the editor's widgets are made.
    KitAccessibility::install();
    writeCustom("retro", "Retro", true);
    cacheSuggestions(kSuggestions);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette());
        QApplication::processEvents(); // the widgets take the palette on a later turn
        // The store and the service are kept from the first theme; the editor is made anew under
        // the palette just set.
        open();
        // The two keys bring out different controls: the custom template has a delete button, the
        // built-in one has not.
        for (const char* key : {"default", "retro"}) {
            SCOPED_TRACE(key);
            MeetingTemplateRow* row = templateRow(key);
            ASSERT_TRUE(row);
            QTest::mouseClick(row, Qt::LeftButton);
            QApplication::processEvents();
            // Both audits start at the host, so the list, the pane and their controls are taken
            // together. The findings are joined into one list and printed line by line on failure.
            const QStringList findings = test::auditAccessibleTree(&host) + test::auditLabelContrast(&host);
            EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
        }
        // Destroyed before the palette changes, so no widget is carried over from one theme to the
        // next.
        editor.reset();
    }
    // The palette belongs to the whole application, so it is set back to light for tests that run
    // later in the same process.
    QApplication::setPalette(AppearanceService::lightPalette());
    QApplication::processEvents();
}
