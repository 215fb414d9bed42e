/*
 * Drives a real summary pane through a meeting model and checks what it shows, what it writes back
 * and how it comes in. A test builds a model, puts text into its session and shows a pane over it;
 * later model changes reach the pane on their own, and typed keys travel the other way into the
 * session. Editor text may arrive a little later, so those checks poll with a wait. The entrance
 * reads the fixture's clock, which lets a test look at it at exact moments.
 */
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingTitleField.h"

#include "ui/meeting/MeetingViewModelFixture.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsEffect>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUndoStack>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

/// A summary pane over a model, shown, timed by the fixture's manual clock.
class MeetingSummaryPaneTest : public test::MeetingViewModelFixture {
protected:
    // Builds the pane anew on each call and keeps it in m_pane, so a second call destroys the pane
    // returned by the first and leaves its reference dangling.
    MeetingSummaryPane& show(MeetingViewModel& model, bool reduceMotion = false)
    {
        // The pane takes its time from this callback, so the entrance moves when a test advances
        // m_clock.
        m_pane = std::make_unique<MeetingSummaryPane>(model, m_bus, 400, reduceMotion, nullptr,
                                                      [this] { return m_clock.now(); });
        m_pane->resize(500, 600);
        m_pane->show();
        EXPECT_TRUE(test::waitUntil([this] { return m_pane->isVisible(); }));
        return *m_pane;
    }
    // Works on a copy of the session and hands it back through setSession, so the model learns of
    // the change. Both fields are written: a call without `notes` empties the private notes.
    void setBody(MeetingViewModel& model, const QString& body, const QString& notes = {})
    {
        auto session = model.session();
        session.summaryBody = body;
        session.privateNotes = notes;
        model.setSession(session);
    }

    // Declared before m_pane, so it is destroyed after the pane that was given a reference to it.
    velmomarkdown::LocalCommandBus m_bus;
    std::unique_ptr<MeetingSummaryPane> m_pane;
};

} // namespace

TEST_F(MeetingSummaryPaneTest, PlaceholderOnlyWhileLockedWithoutNotesAndNotStreaming)
{
    auto& model = makeModel();
    auto& pane = show(model);
    // Each row is applied to the same model and pane in turn, so the cases also cover the way back
    // from one state to the next, such as placeholder to streaming column.
    const struct {
        QString body;
        bool locked;
        bool streaming;
        bool placeholder;
    } cases[] = {
        {u""_s, true, false, true},   {u"  \n\n "_s, true, false, true}, // blank lines count as nothing
        {u""_s, true, true, false},                                      // streaming starts: the column shows
        {u""_s, false, false, false}, {u"- point"_s, true, false, false},
    };
    for (const auto& c : cases) {
        setBody(model, c.body);
        model.setLocked(c.locked);
        model.setIsStreamingSummary(c.streaming);
        EXPECT_EQ(pane.showsPlaceholder(), c.placeholder) << c.body.toStdString() << c.locked << c.streaming;
    }
}

// Empty private notes have a section while they can be written; once the meeting is locked, the
// section stays only if there is something to read.
TEST_F(MeetingSummaryPaneTest, SectionsFollowTheModelAndLockedEmptyPrivateNotesAreLeftOut)
{
    auto& model = makeModel();
    auto& pane = show(model);
    setBody(model, u"- point"_s);
    EXPECT_TRUE(test::waitUntil([&] { return pane.summaryEditor().inputs().text == u"- point"_s; }));
    EXPECT_EQ(pane.summaryEditor().inputs().documentId, u"meeting-summary-body-live"_s);
    EXPECT_EQ(pane.privateNotesEditor().inputs().documentId, u"meeting-summary-private-notes-live"_s);
    EXPECT_EQ(pane.privateNotesTitle().text(), u"Private Notes"_s);
    EXPECT_FALSE(pane.privateNotesTitle().inputs().isEditable);
    EXPECT_TRUE(pane.showsPrivateNotes());

    // The private notes are still empty here, so locking alone must take their section away.
    model.setLocked(true);
    EXPECT_FALSE(pane.showsPrivateNotes());
    EXPECT_FALSE(pane.summaryEditor().inputs().editable);
    EXPECT_FALSE(pane.titleField().inputs().isEditable);
    setBody(model, u"- point"_s, u"mine"_s);
    EXPECT_TRUE(pane.showsPrivateNotes()); // shown, read-only
    EXPECT_FALSE(pane.privateNotesEditor().inputs().editable);

    model.setIsStreamingSummary(true);
    // Streaming adds to the summary, so that editor fades in appended text; the private notes
    // beside it must not.
    EXPECT_TRUE(pane.summaryEditor().inputs().fadesAppendedText);
    EXPECT_FALSE(pane.privateNotesEditor().inputs().fadesAppendedText);
}

TEST_F(MeetingSummaryPaneTest, EditsGoBackThroughTheModel)
{
    auto& model = makeModel();
    auto& pane = show(model);
    pane.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus steps below depend
    // on this wait.
    ASSERT_TRUE(test::waitUntil([&] { return pane.isActiveWindow(); }));
    auto& body = pane.summaryEditor().editor().textEdit();
    body.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return body.hasFocus(); }));
    QTest::keyClicks(&body, u"done"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().summaryBody == u"done"_s; }));

    // Private notes edited here keep the time they were last taken.
    auto& notes = pane.privateNotesEditor().editor().textEdit();
    notes.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return notes.hasFocus(); }));
    QTest::keyClicks(&notes, u"later"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().privateNotes == u"later"_s; }));
    // An edit in this pane stores the text but leaves the time unset, so an edit here cannot be
    // told from the time field.
    EXPECT_FALSE(model.privateNotesEditedAt.has_value());
}

// An editor keeps one undo history per document id. New notes therefore need a new id, or undo
// would bring back the text of other notes; text that merely grows must keep its id.
TEST_F(MeetingSummaryPaneTest, AnotherTemplatesNotesOrNotesWrittenAgainStartAHistoryOfTheirOwn)
{
    auto& model = makeModel();
    auto& pane = show(model);
    pane.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return pane.isActiveWindow(); }));
    auto& body = pane.summaryEditor().editor().textEdit();
    body.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return body.hasFocus(); }));
    QTest::keyClicks(&body, u"mine"_s);
    ASSERT_TRUE(test::waitUntil([&] { return model.session().summaryBody == u"mine"_s; }));
    // Looks up the stack of the current document on each call, so the answer changes when the pane
    // moves to another document.
    const auto canUndo = [&] {
        return pane.summaryEditor().editor().coordinator().undoStackForCurrentDocument().canUndo();
    };
    // Proves that there was a history to leave behind; without it the later check for no undo
    // would pass on an editor that records nothing.
    ASSERT_TRUE(canUndo());
    // Kept to show at the end that changes to the summary's identity do not touch the private
    // notes' document.
    const QString notesId = pane.privateNotesEditor().inputs().documentId;

    // Collects the document ids seen so far. A new id must differ from all of them, not just from
    // the last one.
    QSet<QString> ids{pane.summaryEditor().inputs().documentId};
    // Puts the text into the model, waits until the editor has it and returns the document id it
    // was shown under. Without the wait the id could still be that of the previous notes.
    const auto showNotes = [&](const QString& text) {
        setBody(model, text);
        EXPECT_TRUE(test::waitUntil([&] { return pane.summaryEditor().inputs().text == text; })) << text.toStdString();
        return pane.summaryEditor().inputs().documentId;
    };
    // The key changes before the text, so the new text already arrives under the new template's
    // identity.
    model.setDisplayedTemplateKey(u"standup"_s);
    EXPECT_FALSE(ids.contains(showNotes(u"- standup notes"_s)));
    EXPECT_FALSE(canUndo());
    ids << pane.summaryEditor().inputs().documentId;

    // A fresh id marks notes being written again, with the template unchanged.
    model.setRegenerationID(QUuid::createUuid());
    const QString regenerated = showNotes(u"- new"_s);
    EXPECT_FALSE(ids.contains(regenerated));
    // The notes streaming in and their end stay one document.
    EXPECT_EQ(showNotes(u"- new notes"_s), regenerated);
    // Clearing the id ends the regeneration but must not look like another document: the text
    // after it is the same notes, finished.
    model.setRegenerationID(std::nullopt);
    EXPECT_EQ(showNotes(u"- new notes, done"_s), regenerated);
    EXPECT_EQ(pane.privateNotesEditor().inputs().documentId, notesId);
}

TEST_F(MeetingSummaryPaneTest, SectionsEnterOneAfterAnotherAndAtOnceWithReducedMotion)
{
    auto& model = makeModel();
    auto& pane = show(model);
    // Before the clock moves, the three sections are transparent and 6 pixels away from their
    // place.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(pane.entrance(i).opacity, 0) << i;
        EXPECT_DOUBLE_EQ(pane.entrance(i).offset, 6) << i;
    }
    // At 0.1 s the first section is more than half visible while the second has not begun, which
    // pins the stagger between them.
    m_clock.advance(0.1);
    EXPECT_GT(pane.entrance(0).opacity, 0.5);
    EXPECT_DOUBLE_EQ(pane.entrance(1).opacity, 0);
    // 0.1 + 0.46 = 0.56 s in total, by which time the last section must have arrived as well.
    m_clock.advance(0.46);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(pane.entrance(i).opacity, 1) << i;
        EXPECT_DOUBLE_EQ(pane.entrance(i).offset, 0) << i;
    }

    // This replaces the pane, so `pane` must not be used from here on. The clock is not advanced
    // again: full opacity has to be there from the start.
    auto& still = show(model, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(still.entrance(i).opacity, 1) << i;
}

// While the sections come in, an opacity effect paints a section whole on
// every frame: one holding long notes (as text, before they are laid out)
// comes in without it, short ones fade.
TEST_F(MeetingSummaryPaneTest, SectionsWithLongNotesEnterWithoutAnOpacityEffect)
{
    const QString shortText = u"- a point"_s;
    // Five characters repeated 20,000 times make 100,000 characters, against nine in the short
    // text.
    const QString longText = u"word "_s.repeated(20'000);
    const struct {
        QString body;
        QString notes;
    } cases[] = {{shortText, shortText}, {longText, shortText}, {shortText, longText}, {longText, longText}};
    // The four rows put the long text in neither, one, the other and both sections, so each
    // section is seen to decide by its own length.
    for (const auto& c : cases) {
        auto& model = makeModel();
        setBody(model, c.body, c.notes);
        auto& pane = show(model);
        // A moment inside the entrance; after its end the effects could be gone for short notes
        // too.
        m_clock.advance(0.15);
        QWidget* titleSection = pane.titleField().parentWidget();
        // The title section has an effect in every case. Waiting for it shows that the entrance is
        // under way, so a missing effect on a long section is a choice and not just early timing.
        ASSERT_TRUE(test::waitUntil([&] { return titleSection->graphicsEffect() != nullptr; }));
        // Looks at the editor and each parent below the pane, because an effect on a parent paints
        // the editor through it just the same.
        const auto faded = [&](QWidget* editor) {
            for (QWidget* w = editor; w && w != &pane; w = w->parentWidget())
                if (w->graphicsEffect())
                    return true;
            return false;
        };
        EXPECT_EQ(faded(&pane.summaryEditor()), c.body == shortText) << c.body.size() << " " << c.notes.size();
        EXPECT_EQ(faded(&pane.privateNotesEditor()), c.notes == shortText) << c.body.size() << " " << c.notes.size();
    }
}

// Saved private notes of a few hundred thousand characters: shown whole, a
// key typed at their end reaches the model, and once the pane has come in
// the notes editor is painted directly (an effect over it paints the whole
// editor, as tall as its text, on every frame).
TEST_F(MeetingSummaryPaneTest, BigSavedPrivateNotesAreShownWholeAndPaintedDirectly)
{
    auto& model = makeModel();
    // 12 characters times 40,000 plus "last" gives 480,004. The different last word shows whether
    // the end of the text was kept.
    const QString big = QStringLiteral("saved words ").repeated(40'000) + u"last"_s;
    setBody(model, u"## Body"_s, big);
    auto& pane = show(model);
    // Takes the clock past the end of the entrance, after which its effects have no more use.
    m_clock.advance(1);
    pane.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return pane.isActiveWindow(); }));
    MarkdownEditorWidget& widget = pane.privateNotesEditor().editor();
    // Big text is prepared in the background, so the comparison of the whole document has to wait
    // for the end of that work.
    ASSERT_TRUE(test::waitUntil([&] { return !widget.coordinator().isPreparingDocument(); }, 60'000));
    // The long paragraph is shown in blocks, each break in place of a space.
    EXPECT_EQ(SoftParagraphBreaks::text(*widget.textEdit().document()), big);
    EXPECT_TRUE(test::waitUntil([&] { return pane.privateNotesEditor().graphicsEffect() == nullptr; }));
    // The parents are checked as well, since an effect on any of them would still repaint the
    // editor whole.
    for (QWidget* w = &pane.privateNotesEditor(); w && w != &pane; w = w->parentWidget())
        EXPECT_EQ(w->graphicsEffect(), nullptr) << w->metaObject()->className();

    auto& notes = widget.textEdit();
    notes.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return notes.hasFocus(); }));
    // Focus alone does not put the cursor at the end, and the check below expects the key after
    // the last word.
    notes.moveCursor(QTextCursor::End);
    QTest::keyClicks(&notes, u"!"_s);
    EXPECT_TRUE(test::waitUntil([&] { return model.session().privateNotes == big + u"!"_s; }, 30'000));
}

namespace {

/// The rightmost dark pixel of the text edit's picture between `top` and `bottom`.
int rightmostInk(QWidget& edit, int top, int bottom)
{
    // Takes a picture of the widget as painted, so the test sees what is drawn and not what the
    // layout reports.
    const QImage picture = edit.grab().toImage();
    // Stays -1 when the band holds no dark pixel, which is less than any column a caller compares
    // with.
    int right = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 110)
                right = std::max(right, x);
    return right;
}

} // namespace

// The editors are built before the pane has its final width. A table laid out for that earlier
// width would be cut off until something caused a new layout.
TEST_F(MeetingSummaryPaneTest, TablesInTheNotesAreLaidOutForTheirWidthAtFirstShow)
{
    auto& model = makeModel();
    const QString table = u"| Owner | Task |\n|---|---|\n| Ana | Deck |\n| Bo | Budget |"_s;
    setBody(model, u"Intro line\n\n"_s + table + u"\n\nAfter the table"_s,
            u"- one\n- two\n\n"_s + table + u"\n\nend"_s);
    // Reduced motion puts the sections in place at once, so no fade lightens the pixels that are
    // measured.
    auto& pane = show(model, true);
    m_clock.advance(2);
    for (MeetingNotesEditor* editor : {&pane.summaryEditor(), &pane.privateNotesEditor()}) {
        MarkdownTextEdit& edit = editor->editor().textEdit();
        QTextDocument& document = *edit.document();
        // Finds the block that holds the text and gives its rectangle in document coordinates.
        const auto rectOf = [&](const QString& text) {
            return document.documentLayout()->blockBoundingRect(document.find(text).block());
        };
        // Measures a band from 4 to 24 pixels below the header's top. Ink beyond x = 120 means
        // that the second column is drawn too.
        const auto drawn = [&] {
            const QRectF header = rectOf(u"| Owner | Task |"_s);
            // Both columns drawn, not cut to the width the editor had when it was made.
            return edit.wideTableOverlays().isEmpty() &&
                   rightmostInk(*edit.viewport(), int(header.top()) + 4, int(header.top()) + 24) > 120;
        };
        EXPECT_TRUE(test::waitUntil(drawn)) << editor->inputs().documentId.toStdString();
        // In place: below the blocks before it, above the ones after it, inside the view.
        const QRectF header = rectOf(u"| Owner | Task |"_s);
        // The summary has a plain line before its table and the private notes a list, so the place
        // is checked after both kinds of block.
        const QRectF before = rectOf(editor == &pane.summaryEditor() ? u"Intro line"_s : u"two"_s);
        const QRectF after = rectOf(editor == &pane.summaryEditor() ? u"After the table"_s : u"end"_s);
        EXPECT_LE(before.bottom(), header.top());
        // The header and two body rows need at least 75 pixels, so the text after the table cannot
        // lie over it.
        EXPECT_GE(after.top() - header.top(), 3 * 25.0);
        // The last line also has to end inside the viewport, so the editor is tall enough to show
        // its notes without scrolling.
        EXPECT_LE(after.bottom(), edit.viewport()->height());
    }
}
