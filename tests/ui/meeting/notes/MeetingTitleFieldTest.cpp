/*
 * Checks the meeting title's field: its height, its limit for very long titles, the keys that
 * leave it, and when a title from the model may replace what is shown. A helper window puts the
 * field above a plain line edit that stands for the notes, passes inputs in and counts the
 * requests to move on. The tests work through real keyboard focus, since the field treats a title
 * being typed differently from one at rest.
 */
#include "ui/meeting/notes/MeetingTitleField.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// A title above a stand-in for the notes, in a shown, active window.
struct TitleWindow {
    QWidget window;
    MeetingTitleField* title = nullptr;
    QLineEdit* notes = nullptr;
    // Read when inputs are applied and again when the field asks to move on. A change therefore
    // needs a new apply() before the field itself turns read-only.
    bool locked = false;
    int moves = 0;

    // Ends with the focus in the notes, so each test starts with a title nobody is typing in.
    TitleWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        title = new MeetingTitleField;
        notes = new QLineEdit;
        layout->addWidget(title);
        layout->addWidget(notes);
        layout->addStretch();
        window.resize(300, 400);
        apply(u""_s);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(test::waitUntil([this] { return window.isActiveWindow(); }));
        notes->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([this] { return QApplication::focusWidget() == notes; }));
    }
    // `identity` names the meeting. Calls that leave it out all speak of the same one, so their
    // titles count as updates.
    void apply(const QString& text, const QString& identity = u"live"_s)
    {
        MeetingTitleInputs in;
        in.text = text;
        in.isEditable = !locked;
        in.placeholder = u"Meeting title"_s;
        in.identity = identity;
        // Counts every request, but hands the focus on only while unlocked, so a test can tell a
        // request from a move.
        in.onMoveToNotes = [this] {
            ++moves;
            if (!locked)
                notes->setFocus(Qt::TabFocusReason);
        };
        title->applyInputs(in);
    }
    int lineHeight() const { return QFontMetrics(title->editor()->font()).lineSpacing(); }
    void focusTitle()
    {
        title->editor()->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(test::waitUntil([this] { return QApplication::focusWidget() == title->editor(); }));
    }
};

} // namespace

TEST(MeetingTitleField, HeightFollowsTheTextUpToThreeLines)
{
    TitleWindow w;
    // All heights are asked for the same width, so they differ by their text alone.
    const int one = w.title->heightForWidth(280);
    EXPECT_LT(one, 2 * w.lineHeight()); // empty: one line high
    w.apply(u"one\ntwo"_s);
    const int two = w.title->heightForWidth(280);
    EXPECT_GT(two, one);
    w.apply(u"one\ntwo\nthree"_s);
    const int three = w.title->heightForWidth(280);
    w.apply(u"one\ntwo\nthree\nfour"_s);
    EXPECT_EQ(w.title->heightForWidth(280), three); // four lines show three
    EXPECT_TRUE(w.title->isTruncated());
    // There is no line break in this text; the limit has to hold for wrapped lines as well.
    w.apply(QString(2000, u'w')); // a long title from the model
    EXPECT_EQ(w.title->heightForWidth(280), three);
}

// A title of a meta.json far past what three lines show: its start is shown,
// the field takes no edits, and nothing it shows goes back to the owner.
TEST(MeetingTitleField, AHugeTitleShowsItsStartAndIsNotEdited)
{
    TitleWindow w;
    QStringList told;
    QObject::connect(w.title, &ResizingTextView::textChanged, w.title, [&told](const QString& t) { told << t; });
    // 25 times the longest title shown, so the cut cannot go unnoticed.
    const QString huge = QString(MeetingTitleField::kLongestShownTitle * 25, u'T');
    w.apply(huge);
    EXPECT_EQ(w.title->text().size(), MeetingTitleField::kLongestShownTitle);
    // The inputs keep the full title although the field shows its start, so the cut text does not
    // take the place of the real one.
    EXPECT_EQ(w.title->inputs().text, huge);
    EXPECT_TRUE(w.title->editor()->isReadOnly());
    w.focusTitle();
    QTest::keyClicks(w.title->editor(), u"x"_s);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(w.title->inputs().text, huge);
    // Back to a title of a sensible length, it is edited again.
    w.notes->setFocus(Qt::OtherFocusReason);
    // A title being typed in holds back text from the model, so the focus leaves it before the
    // next title is applied.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == w.notes; }));
    w.apply(u"Plan"_s);
    EXPECT_FALSE(w.title->editor()->isReadOnly());
    EXPECT_EQ(w.title->text(), u"Plan"_s);
}

TEST(MeetingTitleField, ReturnAndTabMoveOnShiftReturnBreaksTheLine)
{
    TitleWindow w;
    w.focusTitle();
    QTest::keyClicks(w.title->editor(), u"Plan"_s);
    QTest::keyClick(w.title->editor(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(w.title->editor(), u"B"_s);
    EXPECT_EQ(w.title->text(), u"Plan\nB"_s);
    // Typed text also reaches the stored inputs, not just the editor.
    EXPECT_EQ(w.title->inputs().text, u"Plan\nB"_s);
    EXPECT_EQ(w.moves, 0);

    QTest::keyClick(w.title->editor(), Qt::Key_Return);
    EXPECT_EQ(w.moves, 1);
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == w.notes; }));
    // The Return that moved the focus must not have added a line break as well.
    EXPECT_EQ(w.title->text(), u"Plan\nB"_s);

    w.focusTitle();
    QTest::keyClick(w.title->editor(), Qt::Key_Tab);
    EXPECT_EQ(w.moves, 2);
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == w.notes; }));

    // Locked: not editable, and Return does not hand the focus on.
    w.locked = true;
    // Applied again because the field learns of the lock through its inputs.
    w.apply(u"Plan\nB"_s);
    w.focusTitle();
    QTest::keyClick(w.title->editor(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), w.notes);
    QTest::keyClicks(w.title->editor(), u"x"_s);
    EXPECT_EQ(w.title->text(), u"Plan\nB"_s);
}

TEST(MeetingTitleField, ModelTitlesWaitWhileTheUserTypesUnlessTheMeetingChanges)
{
    TitleWindow w;
    w.apply(u"Old"_s);
    w.focusTitle();
    QTest::keyClicks(w.title->editor(), u"!"_s);
    // Read back from the field, so the test does not depend on where the cursor stood when "!" was
    // typed.
    const QString typed = w.title->text();
    // Same identity as before, so this is a new name for the meeting being edited and has to wait.
    w.apply(u"Named by the summary"_s);
    EXPECT_EQ(w.title->text(), typed); // the user is typing
    // A different identity: keeping the typed text would now put it on the wrong meeting, so the
    // title is replaced and the focus dropped.
    w.apply(u"Another meeting"_s, u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    EXPECT_EQ(w.title->text(), u"Another meeting"_s);
    EXPECT_FALSE(w.title->editor()->hasFocus());
}
