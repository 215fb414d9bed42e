/*
 * Drives a one-line field in a window with key clicks, input method events, pastes and
 * accessibility calls, and checks what reaches the handlers, the window and valueChanged. Two
 * directions are kept apart: setValue() is the owner pushing text down and must emit nothing,
 * while an edit by the user must emit the new text. Requested focus is taken on a later turn of
 * the event loop, so the tests run the loop before they look for it. Tests that type call
 * showFocused() first, because the keyboard focus needs an active window.
 */
#include "ui/text/PlainInputField.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using velm::PlainInputField;

namespace {

/// A window with the field and a second line edit after it in the tab chain.
class PlainInputFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Made without a parent; addWidget() hands both to the window, which deletes them. Adding
        // the field first also puts it before the other edit in the tab chain.
        field = new PlainInputField;
        next = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(next);
        window->resize(240, 80);
    }

    // Can be called again in the middle of a test to bring the focus back. A failed ASSERT in here
    // returns from this method only; the calling test runs on with the failure recorded.
    void showFocused()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(field->hasFocus());
    }

    std::unique_ptr<QWidget> window;
    PlainInputField* field = nullptr;
    QLineEdit* next = nullptr;
};

/// Records whether a key reached the window behind the field.
class KeyWitness : public QObject {
public:
    // Watches only: returning false lets each event go on to the window as if no filter were
    // there.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
    QList<int> keys;
};

} // namespace

TEST_F(PlainInputFieldTest, EscapeFollowsTheCancelAndClearFirstRules)
{
    showFocused();
    QSignalSpy values(field, &PlainInputField::valueChanged);
    int cancels = 0;

    // No cancel action: Escape is not consumed, whatever clear-first says.
    field->setClearsOnFirstCancel(true);
    field->setValue(QStringLiteral("draft"));
    // Qt passes a key press on to the parent when the focused widget ignores it, so a filter on
    // the window sees Escape only if the field let it go.
    KeyWitness witness;
    window->installEventFilter(&witness);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), QStringLiteral("draft"));
    EXPECT_TRUE(witness.keys.contains(Qt::Key_Escape));

    // Clear first: the text and the binding empty, focus kept, no cancel.
    field->setOnCancel([&] { ++cancels; });
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    // A single report, from the clearing: neither setValue("draft") nor the Escape that was let
    // through may add one.
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.last().at(0).toString(), QString());
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(field->hasFocus());

    // The second Escape on the empty field releases the focus and cancels.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(field->hasFocus());

    // Without clear-first the first Escape cancels at once and keeps the text.
    showFocused();
    field->setClearsOnFirstCancel(false);
    field->setText(QStringLiteral("kept"));
    QTest::keyClick(field, Qt::Key_Escape);
    // One cancel came from the empty field above and one from this press, which found text and
    // still did not clear it.
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(field->text(), QStringLiteral("kept"));
}

TEST_F(PlainInputFieldTest, TabHandlersTakeTheKeyOrLetTheFocusMoveOn)
{
    struct Case {
        const char* name;
        bool backwards;
        int handler; // 0 absent, 1 returns false, 2 returns true
        bool focusStays;
    };
    const Case cases[] = {
        {"tab without handler", false, 0, false},     {"tab handler declines", false, 1, false},
        {"tab handler takes it", false, 2, true},     {"backtab without handler", true, 0, false},
        {"backtab handler declines", true, 1, false}, {"backtab handler takes it", true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFocused();
        int calls = 0;
        std::function<bool()> handler;
        if (c.handler)
            handler = [&calls, result = c.handler == 2] {
                ++calls;
                return result;
            };
        // Only the direction under test gets the handler. The other slot is set to null, which
        // also removes what the round before left there; with handler 0 both end up empty.
        field->setOnTab(c.backwards ? nullptr : handler);
        field->setOnBacktab(c.backwards ? handler : nullptr);
        // Shift+Tab reaches a widget as Key_Backtab with Shift held, so the test sends it in that
        // form.
        if (c.backwards)
            QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(field, Qt::Key_Tab);
        // A handler that declines is still asked, exactly once; its answer decides only whether
        // the focus moves.
        EXPECT_EQ(calls, c.handler ? 1 : 0);
        // Going backwards from the first widget wraps round to the other line edit, so an untaken
        // key moves the focus away in both directions.
        EXPECT_EQ(field->hasFocus(), c.focusStays);
        EXPECT_FALSE(field->text().contains(QLatin1Char('\t')));
    }
}

TEST_F(PlainInputFieldTest, FocusRequestedBeforeShowingIsTakenOnceShown)
{
    QSignalSpy reports(field, &PlainInputField::focusedChanged);
    field->setFocused(true);
    QApplication::processEvents();
    // The request is only remembered while the window is hidden: even after a turn of the loop no
    // focus call has been made.
    EXPECT_EQ(field->focusAttempts(), 0);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    // The report arrives on a later turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, 2000));
    EXPECT_TRUE(reports.first().at(0).toBool());
    EXPECT_TRUE(field->isFocused());

    // A disabled field waits until it is enabled again.
    field->setFocused(false);
    QApplication::processEvents();
    EXPECT_FALSE(field->hasFocus());
    field->setEnabled(false);
    field->setFocused(true);
    QApplication::processEvents();
    EXPECT_FALSE(field->hasFocus());
    // No second setFocused(true) follows; enabling the field must be enough to carry out the
    // request made while it was disabled.
    field->setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
}

TEST_F(PlainInputFieldTest, SeveralRequestsInOneTurnMakeOneFocusCall)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // With the focus on the other edit, the field can have it at the end only through the requests
    // below.
    next->setFocus();
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i)
        field->setFocused(true);
    QApplication::processEvents();
    // The five requests are made before the loop turns, so they must fold into one call.
    EXPECT_EQ(field->focusAttempts(), 1);
    EXPECT_TRUE(field->hasFocus());

    // Dropping the focus while another control has it changes nothing.
    next->setFocus();
    QApplication::processEvents();
    field->setFocused(false);
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(PlainInputFieldTest, CompositionNeverReachesTheBinding)
{
    showFocused();
    QSignalSpy values(field, &PlainInputField::valueChanged);
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QApplication::sendEvent(field, &preedit);
    EXPECT_TRUE(field->isComposing());
    EXPECT_EQ(values.size(), 0);

    // The model's update does not replace the text under the composition.
    field->setValue(QStringLiteral("from the model"));
    // text() leaves out the preedit "ni", so empty here means that the model's text was held off.
    EXPECT_TRUE(field->text().isEmpty());

    // Part committed with a new preedit: still nothing reported.
    QInputMethodEvent partly(QStringLiteral("hao"), {});
    partly.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(field, &partly);
    // The first character is committed by now, but the new preedit keeps the composition open, so
    // the report has to wait.
    EXPECT_EQ(values.size(), 0);

    // An event without preedit text ends the composition. The one report then carries both commits
    // together, and the text the model pushed in between does not come back over them.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("好"));
    QApplication::sendEvent(field, &commit);
    EXPECT_FALSE(field->isComposing());
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.last().at(0).toString(), QStringLiteral("你好"));

    // After the composition the model's text shows, caret at the end.
    field->setValue(QStringLiteral("new text"));
    EXPECT_EQ(field->text(), QStringLiteral("new text"));
    // Eight is the length of "new text", so the caret is behind the last character.
    EXPECT_EQ(field->cursorPosition(), 8);
    EXPECT_EQ(values.size(), 1);
}

TEST_F(PlainInputFieldTest, FindAndModifiedReturnReachTheWindowShortcuts)
{
    showFocused();
    int finds = 0, sends = 0, submits = 0;
    // The shortcuts have the window as parent but live on the stack. They are destroyed when the
    // test body ends, before the fixture's window, so the window never tries to delete them.
    QShortcut find(QKeySequence(Qt::CTRL | Qt::Key_F), window.get());
    QObject::connect(&find, &QShortcut::activated, [&] { ++finds; });
    QShortcut send(QKeySequence(Qt::CTRL | Qt::Key_Return), window.get());
    QObject::connect(&send, &QShortcut::activated, [&] { ++sends; });
    field->setOnSubmit([&] { ++submits; });

    // Qt first offers a shortcut's key to the focused widget as a ShortcutOverride event, and
    // accepting it would keep the key from the window. The counters rise only if the field lets
    // both keys pass.
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(sends, 1);
    // Ctrl+Return belongs to the window alone; if it submitted as well, one key press would act
    // twice.
    EXPECT_EQ(submits, 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    // Ctrl+A stays the field's own.
    field->setText(QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("abc"));
}

TEST_F(PlainInputFieldTest, PastedLineBreaksBecomeOneLineAndHugePastesStayResponsive)
{
    showFocused();
    QSignalSpy values(field, &PlainInputField::valueChanged);
    // Three kinds of break: a line feed, a CR LF pair and the Unicode line separator. Each becomes
    // one space, the pair included, which gives "a b c d" with the caret at 7.
    QApplication::clipboard()->setText(QStringLiteral("a\nb\r\nc\u2028d"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("a b c d"));
    EXPECT_EQ(field->cursorPosition(), 7);
    // Only the last report is compared, so a paste may report more than once as long as it ends on
    // the final text.
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.last().at(0).toString(), QStringLiteral("a b c d"));

    field->clear();
    QString huge;
    huge.reserve(1 << 20);
    // Each piece has 14 characters, so the loop ends at 1,048,586, just over 1 << 20.
    while (huge.size() < (1 << 20))
        huge += QStringLiteral("word and line\n");
    QApplication::clipboard()->setText(huge);
    // Started after the clipboard is filled, so building the text is not timed.
    QElapsedTimer timer;
    timer.start();
    field->paste();
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(field, Qt::Key_X);
    // repaint() draws at once instead of queuing an update, so the drawing counts towards the
    // time.
    field->repaint();
    // Capped at the line edit's limit, so each keystroke stays cheap; a
    // generous bound that a loaded machine still meets.
    EXPECT_LE(field->text().size(), field->maxLength());
    EXPECT_FALSE(field->text().contains(QLatin1Char('\n')));
    EXPECT_LT(timer.elapsed(), 5000);
}

namespace {

/// One edit made through the field's accessible interface.
struct AccessibleEdit {
    const char* name;
    // A plain function pointer: the lambdas in the table can't capture anything and work only on
    // the interface they are given.
    void (*apply)(QAccessibleInterface* field);
    const char* expected;
};

} // namespace

TEST_F(PlainInputFieldTest, AccessibleEditsReachTheBindingLikeTyping)
{
    // Every edit starts from "abcd", and end offsets are exclusive: deleting 1 to 3 removes "bc"
    // and leaves "ad", and replacing 0 to 2 swaps "ab" for "z".
    const AccessibleEdit edits[] = {
        {"set the value", [](QAccessibleInterface* i) { i->setText(QAccessible::Value, "served"); }, "served"},
        {"insert", [](QAccessibleInterface* i) { i->editableTextInterface()->insertText(2, "XY"); }, "abXYcd"},
        {"delete", [](QAccessibleInterface* i) { i->editableTextInterface()->deleteText(1, 3); }, "ad"},
        {"replace", [](QAccessibleInterface* i) { i->editableTextInterface()->replaceText(0, 2, "z"); }, "zcd"},
        {"set with a line break", [](QAccessibleInterface* i) { i->setText(QAccessible::Value, "a\nb"); }, "a b"},
    };
    for (const AccessibleEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Resets the text left by the edit before. The spy is made afterwards, so it counts only
        // the accessible edit.
        field->setValue("abcd");
        QSignalSpy changed(field, &PlainInputField::valueChanged);
        // Qt's accessibility cache owns the interface, so the test must not delete it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->editableTextInterface(), nullptr);
        edit.apply(accessible);
        EXPECT_EQ(field->text(), QString::fromUtf8(edit.expected));
        // Exactly one report per edit: a replace done as a delete and an insert must not let the
        // half-done "cd" out.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toString(), QString::fromUtf8(edit.expected));
        EXPECT_EQ(accessible->text(QAccessible::Value), field->text());
    }
}

TEST_F(PlainInputFieldTest, AccessibleEditsLeaveAReadOnlyFieldAloneAndPasswordsHidden)
{
    field->setValue("secret");
    // Fetched once and used through the changes of echo mode and read-only below, so its state has
    // to be read from the field each time.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    field->setEchoMode(QLineEdit::Password);
    EXPECT_TRUE(accessible->state().passwordEdit);
    EXPECT_NE(accessible->text(QAccessible::Value), "secret");
    // The text interface is a second way to the same characters and must mask them too; 0 to 6
    // covers the whole word.
    EXPECT_NE(accessible->textInterface()->text(0, 6), "secret");

    field->setReadOnly(true);
    QSignalSpy changed(field, &PlainInputField::valueChanged);
    // Tries both routes, the whole value and a range, since each could change the text by itself.
    accessible->setText(QAccessible::Value, "other");
    accessible->editableTextInterface()->deleteText(0, 3);
    // text() returns the real characters even in password mode, so it can show that nothing was
    // changed.
    EXPECT_EQ(field->text(), "secret");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_FALSE(accessible->state().editable);
}
