/*
 * Checks the mouse on task boxes in a notes editor: the cursor shape over a box, the toggle on a
 * click and the undo steps it leaves. A small helper shows an editor with one open task and sends
 * it mouse moves; the tests then read the cursor, the text and the undo count. The editable and
 * the read-only editor hold the same text, so they differ in the read-only flag alone.
 */
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingTaskCheckboxCursor.h"

#include "support/EventLoop.h"

#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// A notes editor holding one open task, shown, with its box drawn.
struct TaskEditor {
    // Declared before the editor, which is given a reference to it and is destroyed first.
    velmomarkdown::LocalCommandBus bus;
    std::unique_ptr<MeetingNotesEditor> editor;

    // Returns once a box has been drawn, because the box rectangles are filled in by then and
    // box() needs one.
    explicit TaskEditor(bool readOnly)
    {
        MeetingNotesEditorInputs in;
        in.text = u"- [ ] Book the venue"_s;
        in.documentId = u"tasks"_s;
        in.readOnly = readOnly;
        editor = std::make_unique<MeetingNotesEditor>(in, bus);
        editor->resize(400, 200);
        editor->show();
        EXPECT_TRUE(test::waitUntil([this] { return !edit().checkboxInteraction().boxes.isEmpty(); }));
    }
    MarkdownTextEdit& edit() const { return editor->editor().textEdit(); }
    // Takes the first entry, so it must not be called while there are no boxes.
    QRectF box() const { return edit().checkboxInteraction().boxes.begin().value(); }
    int undoSteps() const { return editor->editor().coordinator().undoStackForCurrentDocument().count(); }
    QString text() const { return edit().toPlainText(); }
    // Sends the move straight to the viewport without a button, so the cursor shape can be read
    // right after the call.
    void moveTo(QPointF at) const
    {
        QMouseEvent move(QEvent::MouseMove, at, edit().viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(edit().viewport(), &move);
    }
};

} // namespace

TEST(MeetingTaskCheckboxCursor, AClickOnOrJustBesideABoxTogglesItOnceWithOneUndoStep)
{
    TaskEditor w(false);
    ASSERT_FALSE(w.edit().isReadOnly());
    // The second point lies 3 pixels left of and above the corner, outside the box but within its
    // reach.
    const QPointF points[] = {w.box().center(), w.box().topLeft() - QPointF(3, 3)};
    int steps = w.undoSteps();
    bool checked = false;
    for (const QPointF at : points) {
        w.moveTo(at);
        EXPECT_EQ(w.edit().viewport()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(w.edit().viewport(), Qt::LeftButton, {}, at.toPoint());
        checked = !checked;
        EXPECT_TRUE(test::waitUntil([&] { return w.text().contains(checked ? u"[x]"_s : u"[ ]"_s); }));
        // Two clicks raise the count by two, one each; a click handled twice would add more.
        EXPECT_EQ(w.undoSteps(), ++steps);
    }
    // Well away from the box the text cursor is back and nothing toggles.
    const QPointF away = w.box().center() + QPointF(200, 0);
    w.moveTo(away);
    EXPECT_NE(w.edit().viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w.edit().viewport(), Qt::LeftButton, {}, away.toPoint());
    EXPECT_EQ(w.undoSteps(), steps);
}

TEST(MeetingTaskCheckboxCursor, ReadOnlyBoxesAreInert)
{
    TaskEditor w(true);
    ASSERT_TRUE(w.edit().isReadOnly());
    // Asks the hit test itself, so a read-only box is refused before cursor or click come into it.
    EXPECT_FALSE(w.editor->checkboxCursor().boxAt(w.box().center()).has_value());
    w.moveTo(w.box().center());
    EXPECT_EQ(w.edit().viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(w.edit().viewport(), Qt::LeftButton, {}, w.box().center().toPoint());
    // Lets a toggle that was merely queued take place before the text is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.text(), u"- [ ] Book the venue"_s);
    EXPECT_EQ(w.undoSteps(), 0);
}
