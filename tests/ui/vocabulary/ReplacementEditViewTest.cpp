/*
 * Checks the sheet that adds or edits one replacement rule: which field gets the focus first, when
 * saving is allowed, what reaches the store, and the keyboard and delete paths. Some tests build
 * the editor directly over the fixture's settings and hand-driven clock, and the delete test
 * reaches it through the page. Results are read back from the settings manager, so a test covers
 * the store's refusals as well as the editor.
 */
#include "VocabularyFixture.h"

#include "ui/text/PlainInputField.h"
#include "ui/text/ResizingTextView.h"
#include "ui/vocabulary/ReplacementEditView.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace velm::test {
namespace {

using ReplacementEditor = VocabularyFixture;
using Focus = ReplacementEditFieldFocus;

// When editing, an explicit focus wins. With none, the focus goes to the second field only if the
// original is empty and the other is filled. For a new rule the requested focus is ignored and an
// empty original decides: (Focus::with, "", "x") still starts on the original, while " " counts as
// filled and starts on the second field.
TEST(ReplacementEditorFocus, FirstFieldTable)
{
    struct Case {
        bool editing;
        Focus focus;
        QString original, with;
        bool originalFirst;
    };
    const QList<Case> cases{
        {true, Focus::original, "", "x", true},     {true, Focus::with, "a", "", false},
        {true, Focus::none, "", "x", false},        {true, Focus::none, "", "", true},
        {true, Focus::none, "a", "x", true},        {false, Focus::with, "", "x", true},
        {false, Focus::original, "btw", "", false}, {false, Focus::none, " ", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplacementEditView::focusesOriginalFirst(c.editing, c.focus, Replacement{"id", c.original, c.with}),
                  c.originalFirst)
            << c.editing << int(c.focus) << c.original.toStdString() << "|" << c.with.toStdString();
    }
}

TEST_F(ReplacementEditor, SaveNeedsBothFieldsAndSpacesCount)
{
    ReplacementEditView editor({settings, &time}, Replacement{"NEW", "", ""}, false, Focus::none);
    editor.show();
    EXPECT_EQ(editor.saveButton()->text(), "Add Replacement");
    EXPECT_EQ(editor.deleteButton(), nullptr);
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    // A single space fills a field as far as the button is concerned, so it is enabled after the
    // second space and not after the first.
    QTest::keyClicks(editor.originalField(), " ");
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    QTest::keyClicks(editor.withField()->editor(), " ");
    EXPECT_TRUE(editor.saveButton()->isEnabled());

    int closes = 0;
    QObject::connect(&editor, &ReplacementEditView::closeRequested, [&] { ++closes; });
    editor.save(); // a new blank rule: the store refuses, the sheet closes
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(settings.activeSettings().replacements.isEmpty());
}

// The editor lets blank text through and the store turns it down, so a refused save leaves R1 as
// it was. Spaces around real text are not trimmed.
TEST_F(ReplacementEditor, EditingToBlanksIsRefusedSpacesAroundTextKept)
{
    setLists({}, {Replacement{"R1", "btw", "by the way"}});
    struct Case {
        QString original, with;
        Replacement expected;
    };
    const QList<Case> cases{
        {"   ", "by the way", Replacement{"R1", "btw", "by the way"}},
        {"btw", " \n ", Replacement{"R1", "btw", "by the way"}},
        {" btw ", " by the way ", Replacement{"R1", " btw ", " by the way "}},
    };
    // The stored rule carries over from one case to the next. The refused cases come first because
    // they expect the untouched rule, and the last one changes it.
    for (const Case& c : cases) {
        ReplacementEditView editor({settings, &time}, Replacement{"R1", c.original, c.with}, true, Focus::original);
        EXPECT_TRUE(editor.canSave()); // spaces count as filled
        editor.save();
        ASSERT_EQ(settings.activeSettings().replacements.size(), 1);
        EXPECT_EQ(settings.activeSettings().replacements.first(), c.expected);
    }
}

TEST_F(ReplacementEditor, TabCyclesAndCtrlReturnSaves)
{
    setLists({}, {Replacement{"R1", "btw", "by the way"}});
    ReplacementEditView editor({settings, &time}, settings.activeSettings().replacements.first(), true, Focus::with);
    editor.show();
    editor.activateWindow();
    // A widget reports focus only while its window is active, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    EXPECT_EQ(editor.saveButton()->text(), "Save");
    // The first focus is set after a delay of 0.05 s: not yet at 0.049, there at 0.049 + 0.001.
    time.advance(0.049);
    EXPECT_FALSE(editor.withField()->editor()->hasFocus());
    time.advance(0.001);
    EXPECT_TRUE(editor.withField()->editor()->hasFocus());

    QTest::keyClick(editor.withField()->editor(), Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([&] { return editor.originalField()->hasFocus(); }));
    QTest::keyClick(editor.originalField(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return editor.withField()->editor()->hasFocus(); }));

    // Return in the text field is a line break, kept when saved.
    QTest::keyClick(editor.withField()->editor(), Qt::Key_End, Qt::ControlModifier);
    // The caret was moved to the end of the text first, so the break and the new word follow "by
    // the way" wherever the focus had left the caret.
    QTest::keyClick(editor.withField()->editor(), Qt::Key_Return);
    QTest::keyClicks(editor.withField()->editor(), "indeed");
    int closes = 0;
    QObject::connect(&editor, &ReplacementEditView::closeRequested, [&] { ++closes; });
    // With Ctrl held, Return saves and asks to close once instead of adding another line break.
    QTest::keyClick(editor.withField()->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(settings.activeSettings().replacements.first().with, "by the way\nindeed");
}

TEST_F(ReplacementEditor, DeleteLeavesAFreshBlankCopy)
{
    setLists({}, {Replacement{"R1", "btw", "by the way"}});
    show();
    page().selectItem(SettingsTextItem{settings.activeSettings().replacements.first()});
    // The page runs its delays on the fixture's clock, so they pass only when the test advances
    // it.
    time.advance(1);
    ReplacementEditView* editor = page().replacementEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->deleteButton(), nullptr);
    editor->deleteButton()->click();
    EXPECT_TRUE(settings.activeSettings().replacements.isEmpty());
    EXPECT_FALSE(page().isReplacementSheetShown());
    // The page must not keep the deleted rule as its active one, or a later save could bring R1
    // back. It holds a blank rule under a new id of 36 characters, the length of a hyphenated
    // UUID.
    EXPECT_NE(page().activeReplacement().id, "R1");
    EXPECT_EQ(page().activeReplacement().id.size(), 36);
    EXPECT_TRUE(page().activeReplacement().original.isEmpty());
    EXPECT_TRUE(page().activeReplacement().with.isEmpty());
}

} // namespace
} // namespace velm::test
