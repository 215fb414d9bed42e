// Editing, resetting, deleting, adopting and applying templates in the
// detail pane, checked on the template files themselves.
#include "MeetingTemplatesEditorFixture.h"

#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/kit/InlineTextField.h"
#include "ui/kit/SymbolIconChoices.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/settings/MultilineTextField.h"
#include "ui/text/PlainInputField.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace velm;
using namespace velm::test;

namespace {

// Stands in for a removal that did not happen: remove returns normally, with no result and no
// exception, so the one trace of the failure is the file still lying in the folder.
class FailingRemover final : public MeetingTemplateFileRemover {
public:
    void remove(const QString&) override {}
};

// Adds helpers that type through the real widgets, and a digest of the whole folder, so that a
// test can tell an edit that reached the disk from one that stayed in the field.
class MeetingTemplateDetailPaneTest : public MeetingTemplatesEditorFixture {
protected:
    // The callback keeps a copy of each template handed over, in `applied`. It captures the test
    // object, so these options are for an editor that the same test owns. A test that opens
    // without them has no apply action.
    MeetingTemplatesEditor::Options applying()
    {
        MeetingTemplatesEditor::Options options;
        options.onApply = [this](const MeetingTemplate& applied) { this->applied << applied; };
        return options;
    }
    // The caret goes to the end first, so the keys add to what is there: "Ac" followed by "tions"
    // gives "Actions".
    void typeIntoPrompt(const QString& text)
    {
        QPlainTextEdit* edit = pane().promptField()->editor();
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, text);
    }
    // Clearing is a keystroke of its own, so the field passes through an empty prompt before the
    // first new character arrives.
    void replacePrompt(const QString& text)
    {
        QPlainTextEdit* edit = pane().promptField()->editor();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The value is set on the inner editor without key events; commit() then ends the edit. The
    // checks that follow read the file without waiting, so the name has to be on disk by the time
    // commit() returns.
    void commitName(const QString& text)
    {
        InlineTextField* field = pane().nameField();
        field->startEditing();
        field->editor()->setValue(text);
        field->commit();
    }
    /// Each file's name with a digest of its bytes.
    QStringList folderBytes() const
    {
        QStringList bytes;
        // Looks at plain files directly in the folder: no subdirectories, and no hidden files, as
        // QDir::Hidden is not asked for.
        QDirIterator files(folder(), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not
            // compile in a function that returns a list.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            bytes << QFileInfo(path).fileName() + u' ' +
                         QString::fromLatin1(
                             QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
        // QDirIterator promises no order, so two listings of an unchanged folder could differ
        // without the sort.
        bytes.sort();
        return bytes;
    }

    // Filled by the callback from applying(). Its size tells a press that did nothing from one
    // that applied.
    QList<MeetingTemplate> applied;
};

} // namespace

// Takes one custom template from a blank prompt to a finished one. The steps build on each other:
// the prompt, name and icon edited on the way are what the apply button hands over at the end.
TEST_F(MeetingTemplateDetailPaneTest, EditsReachTheFileAndApplyHandsOverTheStoredTemplate)
{
    // The empty prompt is passed on purpose, because the default of writeCustom is "Notes", which
    // is not blank.
    writeCustom("retro", "Retro", true, QString());
    open(applying());
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    ASSERT_EQ(pane().content(), MeetingTemplateDetailPane::Content::editor);

    // Blank prompt: the apply button cannot start.
    MeetingTemplateActionButton* apply = pane().applyButton();
    EXPECT_TRUE(apply->isVisibleTo(&pane()));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(apply->toolTip(), "Write a prompt first");
    QTest::mouseClick(apply, Qt::LeftButton);
    // Called past the disabled button, so the editor has to refuse a blank prompt by itself; the
    // click before it tests just the button.
    editor->applySelected();
    EXPECT_TRUE(applied.isEmpty());
    // A space and a Return make the prompt " \n", which is not empty but still counts as blank:
    // the button stays disabled although both characters are stored.
    typeIntoPrompt(QStringLiteral(" "));
    QTest::keyClick(pane().promptField()->editor(), Qt::Key_Return);
    // Tab leaves the prompt, writing nothing into it.
    QTest::keyClick(pane().promptField()->editor(), Qt::Key_Tab);
    EXPECT_FALSE(apply->isEnabled());
    // ASSERT, since the next line dereferences the optional, which is empty when the file is
    // missing.
    ASSERT_TRUE(fileTemplate("retro"));
    EXPECT_EQ(fileTemplate("retro")->prompt, " \n");

    // Every keystroke is written.
    replacePrompt(QStringLiteral("Ac"));
    EXPECT_EQ(fileTemplate("retro")->prompt, "Ac");
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(apply->toolTip(), "Run this template over the transcript and save it as this meeting's summary");
    typeIntoPrompt(QStringLiteral("tions"));
    EXPECT_EQ(fileTemplate("retro")->prompt, "Actions");
    // An edited prompt is no override for a custom template; the built-in one below does get the
    // flag from the same kind of edit.
    EXPECT_FALSE(fileTemplate("retro")->hasPromptOverride);

    commitName(QStringLiteral("Retro <b>v2</b>"));
    EXPECT_EQ(fileTemplate("retro")->name, "Retro <b>v2</b>");
    EXPECT_EQ(templateRow("retro")->displayName(), "Retro <b>v2</b>");
    // A blank name keeps the stored one.
    const QByteArray before = dir.read(templateFile("retro"));
    // Goes past the name field, so the rule against blank names is checked in the editor itself.
    // Comparing bytes also catches a file that was rewritten with the old name.
    editor->writeName(QStringLiteral("   "));
    EXPECT_EQ(dir.read(templateFile("retro")), before);

    // The icon grid: a click on a cell picks the icon and closes the grid.
    VelmoGridPicker* picker = pane().iconPicker();
    QTest::mouseClick(picker, Qt::LeftButton);
    // The panel may be missing until the picker has opened, so its content is fetched only after
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return picker->panel() && picker->panel()->isVisible(); }));
    auto* grid = qobject_cast<GridPickerPanelView*>(picker->panel()->content());
    ASSERT_TRUE(grid);
    // Cells follow the order of SymbolIconChoices::all(), so the position in that list is the cell
    // number. An icon that left the list would give -1, which is no cell.
    const int bolt = int(SymbolIconChoices::all().indexOf(QStringLiteral("bolt.fill")));
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(bolt).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return !picker->isPanelActive(); }));
    EXPECT_EQ(fileTemplate("retro")->iconName, "bolt.fill");

    QTest::mouseClick(apply, Qt::LeftButton);
    // Exactly one entry: the click and the direct call made while the prompt was blank must not
    // have added any.
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first(), *store->templateForKey(QStringLiteral("retro")));
    EXPECT_EQ(applied.first().prompt, "Actions");

    // The store reads the same template back.
    MeetingTemplateManager reread(folder());
    EXPECT_EQ(reread.templateForKey(QStringLiteral("retro")), store->templateForKey(QStringLiteral("retro")));
}

// Opened with default options, which carry no onApply. The button is then hidden, not merely
// disabled as it is for a blank prompt. isVisibleTo() asks about the button within the pane,
// whatever the state of the window.
TEST_F(MeetingTemplateDetailPaneTest, NoApplyButtonWithoutAnApplyAction)
{
    open();
    EXPECT_FALSE(pane().applyButton()->isVisibleTo(&pane()));
}

// Changes the built-in template twice, first its prompt and then its name, and takes each change
// back with the reset button. A file for it exists only between a change and its reset.
TEST_F(MeetingTemplateDetailPaneTest, BuiltInTemplateOffersResetOnlyWhileChanged)
{
    open();
    ASSERT_EQ(editor->selectedKey(), "default");
    MeetingTemplateActionButton* reset = pane().resetButton();
    EXPECT_FALSE(reset->isVisibleTo(&pane()));
    EXPECT_FALSE(pane().deleteButton()->isVisibleTo(&pane()));

    // Kept before the first key, because the store's prompt changes with the typing; the later
    // checks compare against this copy.
    const QString shipped = store->templateForKey(QStringLiteral("default"))->prompt;
    typeIntoPrompt(QStringLiteral("!"));
    EXPECT_TRUE(reset->isVisibleTo(&pane()));
    ASSERT_TRUE(fileTemplate("default"));
    EXPECT_EQ(fileTemplate("default")->prompt, shipped + u'!');

    // Typing the shipped prompt back still leaves an override.
    QTest::keyClick(pane().promptField()->editor(), Qt::Key_Backspace);
    EXPECT_EQ(store->templateForKey(QStringLiteral("default"))->prompt, shipped);
    EXPECT_TRUE(reset->isVisibleTo(&pane()));
    // Read by a fresh manager, so the flag has to follow from the file and not from what the
    // running store remembers. Text equal to the shipped prompt is therefore no reason to drop the
    // override.
    EXPECT_TRUE(MeetingTemplateManager(folder()).templateForKey(QStringLiteral("default"))->hasPromptOverride);

    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_FALSE(reset->isVisibleTo(&pane()));
    // Reset removes the file instead of writing the shipped values into it. The template stays
    // listed and selected without one, since a built-in does not depend on its file.
    EXPECT_FALSE(QFile::exists(dir.filePath(templateFile("default"))));
    EXPECT_EQ(editor->selectedKey(), "default");
    EXPECT_EQ(pane().promptField()->text(), shipped);

    // A rename is a change too; the reset brings the translated name back.
    commitName(QStringLiteral("Minutes"));
    EXPECT_EQ(templateRow("default")->displayName(), "Minutes");
    EXPECT_TRUE(reset->isVisibleTo(&pane()));
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(pane().nameField()->text(), "Summary");
    EXPECT_EQ(templateRow("default")->displayName(), "Summary");
}

// Asks twice on one template: the first question is cancelled and must change nothing, the second
// is confirmed and must remove both row and file.
TEST_F(MeetingTemplateDetailPaneTest, DeleteAsksFirstAndMovesTheSelection)
{
    writeCustom("retro", "Retro", true);
    writeCustom("standup", "Standup", false);
    // The host owns the overlay as its Qt parent. The fixture declares `warnings` before `host`,
    // so the overlay is destroyed while the state it was given still exists.
    new WarningModalOverlay(&host, warnings);
    open();
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    // Taken after the row was clicked, so the later comparison covers just the question and its
    // cancelling.
    const QStringList before = folderBytes();

    QTest::mouseClick(pane().deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return warnings.config().has_value(); }));
    EXPECT_EQ(warnings.config()->title, "Delete \"Retro\"?");
    EXPECT_EQ(warnings.config()->message, "Meetings already summarized with it keep their summaries.");
    EXPECT_EQ(warnings.config()->primaryButtonText, "Delete template");
    EXPECT_EQ(warnings.config()->primaryButtonRole, PrimaryButtonRole::destructive);
    EXPECT_TRUE(warnings.config()->secondaryIsCancel);
    EXPECT_EQ(warnings.config()->contentAlignment, ContentAlignment::leading);
    auto* overlay = host.findChild<WarningModalOverlay*>();
    // The question being set and its card being on screen are two moments; the buttons can be
    // clicked only once the card is visible.
    ASSERT_TRUE(waitUntil([&] { return overlay->card() && overlay->card()->isVisible(); }));

    QTest::mouseClick(overlay->card()->secondaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !warnings.config(); }));
    EXPECT_EQ(folderBytes(), before);
    EXPECT_EQ(editor->selectedKey(), "retro");

    QTest::mouseClick(pane().deleteButton(), Qt::LeftButton);
    // The config was empty after the cancel, so finding it set again, with a visible card, shows
    // that the second press asked anew.
    ASSERT_TRUE(waitUntil([&] { return overlay->card() && overlay->card()->isVisible() && warnings.config(); }));
    QTest::mouseClick(overlay->card()->primaryButton(), Qt::LeftButton);
    // templateRow() gives null once the row is gone. The file and the selection are checked after
    // that, when the deletion has gone through.
    ASSERT_TRUE(waitUntil([&] { return !templateRow("retro"); }));
    EXPECT_FALSE(QFile::exists(dir.filePath(templateFile("retro"))));
    EXPECT_EQ(editor->selectedKey(), "default");
    EXPECT_EQ(selectedRows(), QStringList{"default"});
}

TEST_F(MeetingTemplateDetailPaneTest, DeleteWhoseFileStaysKeepsTheTemplate)
{
    FailingRemover failing;
    // Must be set before open(), which hands the remover to the store at the moment it builds it.
    remover = &failing;
    writeCustom("retro", "Retro", true);
    open();
    QTest::mouseClick(templateRow("retro"), Qt::LeftButton);
    // Starts at the step after the question, so no overlay or click is needed. Since the file
    // stays, the row, the selection and the pane must all stay with it.
    editor->deleteConfirmed(*store->templateForKey(QStringLiteral("retro")));
    EXPECT_TRUE(templateRow("retro"));
    EXPECT_EQ(editor->selectedKey(), "retro");
    EXPECT_EQ(pane().content(), MeetingTemplateDetailPane::Content::editor);
}

TEST_F(MeetingTemplateDetailPaneTest, AdoptsASuggestionServedByTheLoopbackServer)
{
    // Comes before open(), because a showing without an account key asks the server nothing.
    storeAccountKey();
    // The second entry has the key of the built-in template but a name of its own. It is therefore
    // still offered, yet cannot be stored under the key it came with.
    server.route(MeetingTemplateSuggestionService::kPath, LoopbackHttpServer::json(R"({"templates":[
      {"key":"interview","name":"Interview","iconName":"eyeglasses","description":"For hiring","prompt":"Q and A"},
      {"key":"default","name":"Board notes","prompt":"Board"}]})"));
    open();
    ASSERT_TRUE(waitUntil([&] { return suggestionRow("interview") && suggestionRow("default"); }));
    EXPECT_EQ(server.requestCount(), 1);

    QTest::mouseClick(suggestionRow("interview"), Qt::LeftButton);
    EXPECT_EQ(pane().content(), MeetingTemplateDetailPane::Content::preview);
    EXPECT_EQ(pane().previewName()->text(), "Interview");
    EXPECT_EQ(pane().previewDescription()->text(), "For hiring");
    EXPECT_EQ(pane().previewPrompt()->text(), "Q and A");
    EXPECT_TRUE(pane().previewPrompt()->editor()->isReadOnly());
    EXPECT_EQ(selectedRows(), QStringList{"interview"});
    // Keys are sent as well as asking isReadOnly(), to see that a preview cannot be changed by
    // typing.
    QTest::keyClicks(pane().previewPrompt()->editor(), QStringLiteral("typed"));
    EXPECT_EQ(pane().previewPrompt()->text(), "Q and A");

    QTest::mouseClick(pane().addButton(), Qt::LeftButton);
    EXPECT_EQ(editor->selectedKey(), "interview");
    EXPECT_FALSE(editor->previewedSuggestionKey());
    EXPECT_FALSE(suggestionRow("interview"));
    ASSERT_TRUE(fileTemplate("interview"));
    // The served entry says nothing about a star, so the star comes from adopting it.
    EXPECT_TRUE(fileTemplate("interview")->isStarred);
    EXPECT_EQ(fileTemplate("interview")->prompt, "Q and A");
    EXPECT_EQ(list().headers().first(), "My templates");

    // A suggestion under a key a stored template has is stored under its name.
    QTest::mouseClick(suggestionRow("default"), Qt::LeftButton);
    QTest::mouseClick(pane().addButton(), Qt::LeftButton);
    // "default" is taken, so the key is made from the name: "Board notes" becomes "board-notes".
    // The built-in template keeps its own name, as checked below.
    EXPECT_EQ(editor->selectedKey(), "board-notes");
    EXPECT_EQ(fileTemplate("board-notes")->prompt, "Board");
    EXPECT_EQ(store->templateForKey(QStringLiteral("default"))->name, "Summary");

    // Shown again within five minutes: no second request.
    reshow();
    EXPECT_EQ(server.requestCount(), 1);
    // The service reads the time through the fixture's clock, so moving `now` replaces a real
    // wait. The step is exactly kStaleAfterSeconds, so an age equal to the limit already counts as
    // stale.
    now = now.addSecs(MeetingTemplateSuggestionService::kStaleAfterSeconds);
    reshow();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
}

// A request that must not happen leaves nothing to wait for. The count is therefore read after a
// later request that must happen: 1 means the first showing was silent, 2 would mean it was not.
TEST_F(MeetingTemplateDetailPaneTest, WithoutAnAccountKeyNothingIsAsked)
{
    server.route(MeetingTemplateSuggestionService::kPath,
                 LoopbackHttpServer::json(R"({"templates":[{"key":"a","name":"A","prompt":"a"}]})"));
    open();
    // The key arrives later: the next showing after the quiet period asks once,
    // so the first showing asked nothing.
    storeAccountKey();
    now = now.addSecs(MeetingTemplateSuggestionService::kStaleAfterSeconds);
    reshow();
    ASSERT_TRUE(waitUntil([&] { return suggestionRow("a") != nullptr; }));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(MeetingTemplateDetailPaneTest, PreviewFallsBackWhenTheSuggestionLeaves)
{
    storeAccountKey();
    server.route(MeetingTemplateSuggestionService::kPath,
                 LoopbackHttpServer::json(R"({"templates":[{"key":"a","name":"A","prompt":"a"}]})"));
    open();
    ASSERT_TRUE(waitUntil([&] { return suggestionRow("a") != nullptr; }));
    QTest::mouseClick(suggestionRow("a"), Qt::LeftButton);
    // Replaces the earlier answer for the same path, so the next refresh finds the previewed
    // suggestion gone.
    server.route(MeetingTemplateSuggestionService::kPath, LoopbackHttpServer::json(R"({"templates":[]})"));
    // Asks directly, without moving `now`: the quiet period holds back showings, not a call to
    // refresh(). waitFor() runs the event loop until the coroutine is done, so the checks below
    // need no polling.
    QCoro::waitFor(suggestions->refresh());
    EXPECT_EQ(pane().content(), MeetingTemplateDetailPane::Content::editor);
    // The previewed key is kept although its suggestion is gone. The pane shows the stored
    // template meanwhile, and no row is marked as selected.
    EXPECT_TRUE(editor->previewedSuggestionKey());
    EXPECT_TRUE(selectedRows().isEmpty());
}

TEST_F(MeetingTemplateDetailPaneTest, StrangeTemplatesShowAsPlainTextAndStayUntouched)
{
    // 20 characters repeated 6000 times make a prompt of 120,000 characters.
    const QString longPrompt = QString(QStringLiteral("Line of the prompt.\n")).repeated(6000);
    // Markup in the name, an unknown icon and a field of its own: anything dropped or normalized
    // by a rewrite would show in the folder digests.
    writeTemplate("markup", QJsonObject{{"key", "markup"},
                                        {"name", "<b>Bold</b> &amp; <i>x</i>"},
                                        {"iconName", "no.such.symbol"},
                                        {"prompt", longPrompt},
                                        {"isStarred", true},
                                        {"extra", "kept"}});
    // The text edit turns "\r\n" into its own line break and gives the prompt back as "p\nq". That
    // difference from the stored text must not be taken for an edit.
    writeTemplate("blank", QJsonObject{{"key", "blank"}, {"name", ""}, {"prompt", "p\r\nq"}, {"isStarred", true}});
    // Sync may bring a file whose key is no safe file name.
    writeTemplate("escape",
                  QJsonObject{{"key", "../escape"}, {"name", "Escape"}, {"prompt", "Stored"}, {"isStarred", true}});
    // Taken before open(), so loading the files is covered as well as showing them.
    const QStringList before = folderBytes();
    open(applying());
    ASSERT_TRUE(templateRow("markup") && templateRow("blank") && templateRow("../escape"));

    // Passes each template through the same fields in turn, so a write triggered by loading one of
    // them would change the folder.
    for (MeetingTemplateRow* row : list().rows()) {
        SCOPED_TRACE(row->key().toStdString());
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_EQ(pane().content(), MeetingTemplateDetailPane::Content::editor);
    }
    QTest::mouseClick(templateRow("markup"), Qt::LeftButton);
    EXPECT_EQ(templateRow("markup")->displayName(), "<b>Bold</b> &amp; <i>x</i>");
    EXPECT_EQ(pane().nameField()->text(), "<b>Bold</b> &amp; <i>x</i>");
    // A QLabel left on its default text format guesses whether its text is markup and would draw
    // this name in bold.
    for (QLabel* label : pane().nameField()->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(pane().promptField()->text(), longPrompt);
    // An unknown icon is drawn as the document symbol and stored as it was.
    EXPECT_EQ(pane().iconPicker()->selection().toString(), "no.such.symbol");
    reshow();
    EXPECT_EQ(folderBytes(), before);

    // A redraw from elsewhere leaves the caret where the user put it, also in
    // a prompt stored with Windows line ends.
    QTest::mouseClick(templateRow("blank"), Qt::LeftButton);
    QPlainTextEdit* edit = pane().promptField()->editor();
    QTextCursor caret = edit->textCursor();
    // Position 1 lies between "p" and the line break. Setting the text anew would send the caret
    // back to 0.
    caret.setPosition(1);
    edit->setTextCursor(caret);
    // Two toggles on another template cause two changes in the store and leave the star as it was.
    store->toggleStar(QStringLiteral("markup"));
    store->toggleStar(QStringLiteral("markup"));
    EXPECT_EQ(edit->textCursor().position(), 1);
    // Toggling the star writes the file again, so its bytes need not match `before` any more and a
    // new snapshot is needed.
    const QStringList afterStars = folderBytes();

    // A key the store refuses: the edit is not written and the stored prompt shows again.
    QTest::mouseClick(templateRow("../escape"), Qt::LeftButton);
    typeIntoPrompt(QStringLiteral("x"));
    EXPECT_EQ(pane().promptField()->text(), "Stored");
    EXPECT_EQ(store->templateForKey(QStringLiteral("../escape"))->prompt, "Stored");
    EXPECT_EQ(folderBytes(), afterStars);
    // The key joined to the folder would give "templates/../escape.json", which is escape.json
    // beside the folder, outside what folderBytes() looks at.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.json"))));
}
