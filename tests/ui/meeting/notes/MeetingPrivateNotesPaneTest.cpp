/*
 * Runs a private-notes pane in a real window and checks both directions of its binding: keys typed
 * into the title and the notes end up in the model's session, and session, lock and pulse changes
 * show in the pane. Dimming and flashes are read from the lock overlay after the fixture's clock
 * is moved by hand, while focus, repainting and editor syncing run through the event loop and are
 * polled with waitUntil. Two tests push very large notes through the editor to see that no
 * character is lost, changed or reordered.
 */
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingTitleField.h"

#include "ui/meeting/MeetingViewModelFixture.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// A private-notes pane over a live model, in a shown, active window, timed
/// by the fixture's manual clock.
class MeetingPrivateNotesPaneTest : public test::MeetingViewModelFixture {
protected:
    // Waits for the window to become active because a widget receives keyboard focus only in an
    // active window. The returned reference is to the pane held in m_pane, so it ends with the
    // next call or with the fixture.
    MeetingPrivateNotesPane& show(MeetingViewModel& model, bool reduceMotion = false)
    {
        MeetingPrivateNotesLayout layout;
        layout.columnWidth = 360;
        layout.reduceMotion = reduceMotion;
        m_pane =
            std::make_unique<MeetingPrivateNotesPane>(model, m_bus, layout, nullptr, [this] { return m_clock.now(); });
        m_pane->resize(500, 500);
        m_pane->show();
        m_pane->activateWindow();
        EXPECT_TRUE(test::waitUntil([this] { return m_pane->isActiveWindow(); }));
        return *m_pane;
    }
    MarkdownTextEdit& notesEdit() const { return m_pane->notesEditor().editor().textEdit(); }
    void focus(QWidget& w)
    {
        w.setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == &w; }));
    }
    /// The pane's colour at a blank spot near its lower right corner.
    QColor blankPixel() const
    {
        // In the 500 by 500 pane this reads the point (470, 490). grab() renders child widgets as
        // well, so anything drawn over the pane counts.
        return m_pane->grab().toImage().pixelColor(m_pane->width() - 30, m_pane->height() - 10);
    }

    velmomarkdown::LocalCommandBus m_bus;
    // Declared after m_bus, so the pane is destroyed before the bus it was built with.
    std::unique_ptr<MeetingPrivateNotesPane> m_pane;
};

} // namespace

TEST_F(MeetingPrivateNotesPaneTest, TypedTitleAndNotesReachTheModelAndModelChangesAreShown)
{
    auto& model = makeModel(true);
    auto& pane = show(model);
    EXPECT_EQ(pane.meetingKey(), u"live"_s);
    EXPECT_EQ(pane.notesEditor().inputs().documentId, u"meeting-private-notes-live"_s);
    EXPECT_DOUBLE_EQ(pane.titleField().inputs().fontSize, 19.5);

    focus(notesEdit());
    QTest::keyClicks(&notesEdit(), u"ask Bob"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().privateNotes == u"ask Bob"_s; }));
    ASSERT_TRUE(model.privateNotesEditedAt.has_value());

    focus(*pane.titleField().editor());
    QTest::keyClicks(pane.titleField().editor(), u"Sync"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().name == u"Sync"_s; }));
    // Return hands the focus to the notes through the model's token.
    const int token = model.privateNotesFocusToken();
    // The token was read beforehand, so the key press has to raise it by exactly one. The focus
    // change that follows is polled.
    QTest::keyClick(pane.titleField().editor(), Qt::Key_Return);
    EXPECT_EQ(model.privateNotesFocusToken(), token + 1);
    EXPECT_TRUE(test::waitUntil([&] { return notesEdit().hasFocus(); }));

    // Changes a copy of the session and puts it back whole, so both fields must replace the text
    // just typed into them, "ask Bob" and "Sync".
    auto session = model.session();
    session.privateNotes = u"from elsewhere"_s;
    session.name = u"Renamed"_s;
    model.setSession(session);
    EXPECT_TRUE(test::waitUntil(
        [&] { return notesEdit().toPlainText() == u"from elsewhere"_s && pane.titleField().text() == u"Renamed"_s; }));
}

TEST_F(MeetingPrivateNotesPaneTest, LockedPaneIsDimmedAndNotEditableAndReturnKeepsTheFocus)
{
    auto& model = makeModel(true);
    auto& pane = show(model);
    model.setLocked(true);
    EXPECT_DOUBLE_EQ(pane.lockOverlay().paneOpacity(), 1.0); // the dim eases in
    // The clock had not moved since the lock, so the ease was still at its start. Moving it by the
    // full duration lands exactly on the end value, 0.55.
    m_clock.advance(MeetingLockOverlay::kDimSeconds);
    EXPECT_DOUBLE_EQ(pane.lockOverlay().paneOpacity(), 0.55);
    EXPECT_TRUE(notesEdit().isReadOnly());
    EXPECT_FALSE(pane.notesEditor().inputs().editable);
    EXPECT_FALSE(pane.titleField().inputs().isEditable);

    const int token = model.privateNotesFocusToken();
    // Calls the callback directly instead of pressing Return, so the handler itself has to ignore
    // the move while the meeting is locked and leave the token as it was.
    pane.titleField().inputs().onMoveToNotes();
    EXPECT_EQ(model.privateNotesFocusToken(), token);

    model.setLocked(false);
    m_clock.advance(MeetingLockOverlay::kDimSeconds);
    EXPECT_DOUBLE_EQ(pane.lockOverlay().paneOpacity(), 1.0);
    EXPECT_TRUE(test::waitUntil([&] { return !notesEdit().isReadOnly(); }));
}

TEST_F(MeetingPrivateNotesPaneTest, LockWithReducedMotionDimsAtOnce)
{
    auto& model = makeModel(true);
    auto& pane = show(model, true);
    model.setLocked(true);
    EXPECT_DOUBLE_EQ(pane.lockOverlay().paneOpacity(), 0.55);
}

TEST_F(MeetingPrivateNotesPaneTest, EachLockPulseFlashesThePaneWhitePeakingAt120Milliseconds)
{
    auto& model = makeModel(true);
    auto& pane = show(model);
    // The flash is white, so it needs a dark ground to show up: the colour (30, 30, 34) has a
    // lightness of 32, which leaves ample room for the rise of more than 50 checked below.
    QPalette dark = pane.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    dark.setColor(QPalette::Base, QColor(30, 30, 34));
    pane.setPalette(dark);
    EXPECT_TRUE(test::waitUntil([&] { return blankPixel().lightness() < 60; }));
    const int before = blankPixel().lightness();

    model.setLockPulse(model.lockPulse() + 1);
    m_clock.advance(0.12);
    EXPECT_NEAR(pane.lockOverlay().flashStrength(), 0.32, 1e-9);
    EXPECT_TRUE(test::waitUntil([&] { return blankPixel().lightness() > before + 50; }));

    // Now 0.62 s after the pulse: the flash is over, and the pixel must return to the very
    // lightness it had before, with no tint left behind.
    m_clock.advance(0.5);
    EXPECT_DOUBLE_EQ(pane.lockOverlay().flashStrength(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return blankPixel().lightness() == before; }));

    // A second pulse runs the flash again from nothing.
    model.setLockPulse(model.lockPulse() + 1);
    EXPECT_DOUBLE_EQ(pane.lockOverlay().flashStrength(), 0);
    // Half of the 0.12 s rise gives half of the 0.32 peak, 0.16, counted from the second pulse and
    // not from the first.
    m_clock.advance(0.06);
    EXPECT_NEAR(pane.lockOverlay().flashStrength(), 0.16, 1e-6);
}

TEST_F(MeetingPrivateNotesPaneTest, AReviewedMeetingOpensItsOwnNotesDocument)
{
    auto& model = reviewModel();
    auto& pane = show(model);
    // QUuid writes its hex digits in lower case while the pane's key is upper case, hence toUpper.
    // The same key forms the document id and the title's identity, where a live meeting has
    // "live".
    const QString key = model.reviewRecording()->id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(pane.meetingKey(), key);
    EXPECT_EQ(pane.notesEditor().inputs().documentId, u"meeting-private-notes-"_s + key);
    EXPECT_EQ(pane.titleField().inputs().identity, key);
    EXPECT_EQ(pane.titleField().text(), u"Planning"_s);
}

// Notes far past what the editor styles, pasted while the meeting records,
// and the keys typed after them: all of it reaches the model, in order.
TEST_F(MeetingPrivateNotesPaneTest, BigPastedNotesAndTheKeysAfterThemReachTheModelWhole)
{
    auto& model = makeModel(true);
    show(model);
    focus(notesEdit());
    struct Case {
        const char* name;
        QString pasted;
    };
    // The pasted sizes are 599,999 characters (100,000 times six, less the trimmed last space),
    // 300,000 in a single line, and 49,000 made of 25,000 opening brackets and 6,000
    // four-character endings.
    const Case cases[] = {
        {"words", QStringLiteral("words ").repeated(100'000).trimmed()},
        {"one line", QString(300'000, u'x')},
        {"brackets", QString(25'000, u'[') + QStringLiteral("](y)").repeated(6'000)},
    };
    for (const Case& c : cases) {
        // Empties the editor and waits until the model is empty too, so text left from the
        // previous case cannot mix with this one.
        notesEdit().selectAll();
        QTest::keyClick(&notesEdit(), Qt::Key_Delete);
        ASSERT_TRUE(test::waitUntil([&] { return model.session().privateNotes.isEmpty(); })) << c.name;
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(&notesEdit(), Qt::Key_V, Qt::ControlModifier);
        // Typed straight after the paste with no wait between, so these keys may arrive while the
        // editor is still busy with the big text. They must still end up behind it.
        QTest::keyClicks(&notesEdit(), u" end"_s);
        const QString expected = c.pasted + u" end"_s;
        EXPECT_TRUE(test::waitUntil([&] { return model.session().privateNotes == expected; }, 60'000))
            << c.name << ": " << model.session().privateNotes.size() << " of " << expected.size();
    }
}

// A stored note of many short lines, with a tab, a task and emphasis among
// them, is saved again exactly as it was after a key typed and taken back.
TEST_F(MeetingPrivateNotesPaneTest, ANoteOfManyShortLinesIsSavedBackByteForByte)
{
    QString notes;
    // Each round adds 996 plain lines and four special ones, 1,000 lines or 21,977 characters.
    // After 227 rounds the note has 227,000 lines and 4,988,779 characters.
    for (int i = 0; i < 227; ++i)
        notes += u"a short line of notes\n"_s.repeated(996) + u"\tone indented\n- [ ] a task\n**bold** words\n"_s +
                 u"a line with *emphasis*\n"_s;
    RecordingMetadata metadata = meetingMetadata();
    metadata.privateNotes = notes;
    auto& model = makeModel();
    model.loadReviewRecording(saveMeeting(metadata));
    show(model);
    MarkdownTextEdit& edit = notesEdit();
    // A read-only editor would ignore the key typed below, so the test first waits until the
    // document is prepared and editing is open.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !m_pane->notesEditor().editor().coordinator().isPreparingDocument() && !edit.isReadOnly(); },
        60'000));
    focus(edit);
    // A new cursor on a document stands at position 0, so the typed letter goes in front of the
    // whole note.
    QTextCursor start(edit.document());
    edit.setTextCursor(start);
    QTest::keyClick(&edit, Qt::Key_Q);
    ASSERT_TRUE(test::waitUntil([&] { return model.session().privateNotes == u"q"_s + notes; }, 20'000));
    // The model has the text already, but storing it is put off for a while after an edit. The
    // clock is moved past that delay before the writes are waited for.
    advance(0.81);
    ASSERT_TRUE(writesDone());
    ASSERT_TRUE(test::waitUntil([&] { return stored().privateNotes == u"q"_s + notes; }, 20'000));

    QTest::keyClick(&edit, Qt::Key_Backspace);
    ASSERT_TRUE(test::waitUntil([&] { return model.session().privateNotes == notes; }, 20'000));
    advance(0.81);
    ASSERT_TRUE(writesDone());
    EXPECT_TRUE(test::waitUntil([&] { return stored().privateNotes == notes; }, 20'000))
        << "the note came back changed: " << stored().privateNotes.value_or(QString()).size() << " of " << notes.size();
}
