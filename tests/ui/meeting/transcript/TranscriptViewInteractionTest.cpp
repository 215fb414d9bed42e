/*
 * Drives a TranscriptView with clicks, keys and menu actions and checks the signals it emits in
 * answer. The view asks for playing, seeking, renaming and reassigning through signals, and the
 * spies record these requests; the tests play the meeting's part by calling setInput() with the
 * result. What a block offers depends on the phase, on whether the input is live and on the
 * block's speaker. Naming goes through a field that opens over a block and ends by a key or by the
 * start of another naming.
 */
#include "TranscriptViewFixture.h"

#include "support/EventLoop.h"
#include "ui/text/PlainInputField.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::block;
using velm::testing::evenTimings;
using velm::testing::TranscriptViewFixture;

namespace {

// The tests count on these positions: "beta" covers 6 to 10, "third" is the word at index 2, and
// the whole text is 22 characters long.
const QString kText = QStringLiteral("alpha beta third delta");

// Block 1 has timed words starting at 0, 1, 2 and 3, and speaker 1, shown as "Speaker 2". Block 2
// has neither timings nor a speaker, so it exercises the fallbacks. Block 3 brings in speaker 0
// and gives block 2 its end at 20.
std::vector<MeetingTranscriptSegment> reviewBlocks()
{
    return {block(1, 0, kText, 1, evenTimings(kText, 0, 1)), block(2, 10, kText, -1),
            block(3, 20, QStringLiteral("the end"), 0)};
}

// In viewport coordinates, a little inside the start of the block's text. Rows move when the input
// changes, so ask again after setInput() rather than keeping the point.
QPoint textPoint(const TranscriptView& view, qint64 id)
{
    return TranscriptRowPainter::textOrigin(view.rowRect(id)) + QPoint(4, 6);
}

QStringList actionTexts(QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

// Matches the whole text, so "New speaker" does not find "New speaker…". The result is null when
// the menu lacks the entry.
QAction* actionNamed(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

TEST(TranscriptViewInteraction, ClicksInReviewPlayOrSeekToTheFirstMatch)
{
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::review(reviewBlocks());
    f.view->setInput(input);
    QSignalSpy plays(f.view.get(), &TranscriptView::playSegmentRequested);
    QSignalSpy seeks(f.view.get(), &TranscriptView::seekRequested);

    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, textPoint(*f.view, 2));
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays.at(0).at(0).toLongLong(), 2);

    // With a search text a click asks for a position instead of for the block, so the requests
    // from here on land in seeks and plays stays at 1.
    input.searchText = QStringLiteral("third");
    f.view->setInput(input);
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, textPoint(*f.view, 1));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(seeks.at(0).at(0).toDouble(), 2); // the timed start of "third"
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, textPoint(*f.view, 2));
    ASSERT_EQ(seeks.size(), 2);
    EXPECT_DOUBLE_EQ(seeks.at(1).at(0).toDouble(), 15); // proportional: piece 2 of 4 over 10...20

    // While recording a click seeks nothing.
    f.view->setInput(TranscriptViewFixture::live(reviewBlocks()));
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, textPoint(*f.view, 2));
    EXPECT_EQ(plays.size(), 1);
}

TEST(TranscriptViewInteraction, SelectionCopiesAndAnEmptyClickSeeks)
{
    TranscriptViewFixture f;
    f.view->setInput(TranscriptViewFixture::review(reviewBlocks()));
    QSignalSpy plays(f.view.get(), &TranscriptView::playSegmentRequested);
    // The pointer comes over the row (sent directly: a pointer already at
    // that place would produce no move).
    const QPoint over = textPoint(*f.view, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(over), f.view->viewport()->mapToGlobal(QPointF(over)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.view->viewport(), &move);
    // The overlay is a real text edit laid over the row under the pointer; it is what makes the
    // text selectable, and it appears once the pointer has moved there.
    ASSERT_TRUE(f.view->selectionOverlay());
    EXPECT_EQ(f.view->overlayRowID(), 1);
    QTextEdit& overlay = *f.view->selectionOverlay();
    EXPECT_EQ(overlay.toPlainText(), kText);

    QTest::mouseClick(overlay.viewport(), Qt::LeftButton, {}, QPoint(4, 6));
    // The request may come after the click has returned, so the test waits for it rather than
    // checking at once.
    ASSERT_TRUE(velm::test::waitUntil([&] { return plays.size() == 1; }));

    QTextCursor cursor = overlay.textCursor();
    cursor.setPosition(6);
    cursor.select(QTextCursor::WordUnderCursor);
    // textCursor() returns a copy, so the selection takes effect in the overlay only once the
    // cursor is set back.
    overlay.setTextCursor(cursor);
    QMenu menu;
    f.view->fillBlockMenu(menu, 1);
    // With a selection the menu acts on the passage: the entry reads "Copy selection", and the
    // naming and assigning entries of the whole block are absent.
    EXPECT_EQ(actionTexts(menu), (QStringList{"Copy selection", "Speaker 1", "Speaker 2", "New speaker"}));
    actionNamed(menu, "Copy selection")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta");

    // A passage moves on its own; without a selection the whole block does.
    QSignalSpy moves(f.view.get(), &TranscriptView::reassignRequested);
    actionNamed(menu, "Speaker 1")->trigger();
    ASSERT_EQ(moves.size(), 1);
    // Position and length of "beta" within the block's text. Labels count from 1 and speakers from
    // 0, so "Speaker 1" below arrives as speaker 0.
    EXPECT_EQ(moves.at(0).at(1).value<qsizetype>(), 6);
    EXPECT_EQ(moves.at(0).at(2).value<qsizetype>(), 4);
    EXPECT_EQ(moves.at(0).at(3).value<TranscriptReassignment>().speaker, 0);

    // The block's text changed while the menu was open: nothing happens.
    QMenu stale;
    f.view->fillBlockMenu(stale, 1);
    auto changed = reviewBlocks();
    // The selected word still stands at the same place; the actions are refused all the same,
    // because the text differs from the one the menu was filled for.
    changed[0].text = QStringLiteral("alpha beta third delta and more");
    f.view->setInput(TranscriptViewFixture::review(changed));
    // Emptied so that the "beta" copied earlier cannot be taken for a copy made by the stale menu.
    QGuiApplication::clipboard()->clear();
    actionNamed(stale, "Copy selection")->trigger();
    actionNamed(stale, "New speaker")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(moves.size(), 1);
}

TEST(TranscriptViewInteraction, MenusPerPhase)
{
    TranscriptViewFixture f;
    f.view->setInput(TranscriptViewFixture::review(reviewBlocks()));
    QMenu review;
    f.view->fillBlockMenu(review, 1);
    EXPECT_EQ(actionTexts(review), (QStringList{"Copy", "Speaker 1", "Speaker 2", "New speaker…",
                                                "Rename \"Speaker 2\"…", "Assign speakers…"}));
    QMenu unattributed;
    f.view->fillBlockMenu(unattributed, 2);
    // Without a speaker there is nobody to rename, while moving the block to a speaker is still
    // offered.
    EXPECT_EQ(actionTexts(unattributed), (QStringList{"Copy", "Speaker 1", "Speaker 2", "New speaker…"}));

    // Live, a speaker is named through the separation's voice; the call's
    // sides alone have none.
    f.view->setInput(TranscriptViewFixture::live(reviewBlocks()));
    QMenu sides;
    f.view->fillBlockMenu(sides, 1);
    EXPECT_EQ(actionTexts(sides), (QStringList{"Copy", "Assign speakers…"}));
    std::vector<MeetingTranscriptSegment> voiced = reviewBlocks();
    // This value alone brings the rename entry into the live menu; the block's speaker stays the
    // same.
    voiced[0].speaker.mint = 7;
    f.view->setInput(TranscriptViewFixture::live(voiced));
    QMenu live;
    f.view->fillBlockMenu(live, 1);
    EXPECT_EQ(actionTexts(live), (QStringList{"Copy", "Rename \"Speaker 2\"…", "Assign speakers…"}));

    // The window that recorded the meeting, once ended.
    TranscriptViewInput ended = TranscriptViewFixture::review(reviewBlocks());
    // Phase review together with isLive: moving blocks to other speakers is withheld as in a
    // recording, but renaming no longer needs the voice that a live block must have.
    ended.isLive = true;
    f.view->setInput(ended);
    QMenu afterEnd;
    f.view->fillBlockMenu(afterEnd, 1);
    EXPECT_EQ(actionTexts(afterEnd), (QStringList{"Copy", "Rename \"Speaker 2\"…", "Assign speakers…"}));
}

TEST(TranscriptViewInteraction, NamingThroughTheField)
{
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::review(reviewBlocks());
    f.view->setInput(input);
    QSignalSpy renames(f.view.get(), &TranscriptView::renameRequested);
    QSignalSpy moves(f.view.get(), &TranscriptView::reassignRequested);

    f.view->beginRename(1);
    ASSERT_TRUE(f.view->namingField());
    // The surrounding spaces are typed on purpose: the name is trimmed before it is requested and
    // shown.
    QTest::keyClicks(f.view->namingField(), "  Grace ");
    QTest::keyClick(f.view->namingField(), Qt::Key_Return);
    EXPECT_FALSE(f.view->namingField());
    ASSERT_EQ(renames.size(), 1);
    EXPECT_EQ(renames.at(0).at(0).toLongLong(), 1);
    EXPECT_EQ(renames.at(0).at(1).toString(), "Grace");
    EXPECT_EQ(f.view->shownSpeakerName(1), "Grace"); // shown at once
    // The meeting's answer replaces the name the view had put up by itself in the meantime.
    input.speakerNames.insert(1, QStringLiteral("Grace Hopper"));
    f.view->setInput(input);
    EXPECT_EQ(f.view->shownSpeakerName(1), "Grace Hopper");

    f.view->beginRename(1);
    QTest::keyClicks(f.view->namingField(), "Nobody");
    QTest::keyClick(f.view->namingField(), Qt::Key_Escape);
    EXPECT_FALSE(f.view->namingField());
    // Escape drops what was typed, so the count stays at the one rename made above.
    EXPECT_EQ(renames.size(), 1);

    f.view->beginRename(2); // no speaker: no naming
    EXPECT_FALSE(f.view->namingField());

    f.view->beginNewSpeaker(2);
    ASSERT_TRUE(f.view->namingField());
    QTest::keyClicks(f.view->namingField(), "Lin");
    QTest::keyClick(f.view->namingField(), Qt::Key_Return);
    ASSERT_EQ(moves.size(), 1);
    // A new speaker travels as a reassignment with no speaker set and the name filled in. Nothing
    // was selected, so the length is that of the whole text, 22.
    const TranscriptReassignment target = moves.at(0).at(3).value<TranscriptReassignment>();
    EXPECT_FALSE(target.speaker);
    EXPECT_EQ(target.newSpeakerName, "Lin");
    EXPECT_EQ(moves.at(0).at(2).value<qsizetype>(), kText.size());
}

// A naming ended by a key hands the keyboard back to where the user was
// (the notes here), not to the button that comes first in the window.
TEST(TranscriptViewInteraction, NamingEndedByAKeyGivesTheFocusBack)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Placed before the notes in the layout, so focus that merely fell to the first widget
        // would show up here. The layout hands all three widgets to the window, which deletes them
        // with itself.
        auto* close = new QPushButton(QStringLiteral("Close"));
        auto* notes = new QPlainTextEdit;
        auto* view = new TranscriptView;
        layout->addWidget(close);
        layout->addWidget(notes);
        layout->addWidget(view);
        view->setInput(TranscriptViewFixture::review(reviewBlocks()));
        window.resize(420, 600);
        window.show();
        window.activateWindow();
        // Activation is asynchronous, and a widget has the keyboard focus only in the active
        // window, so the focus steps below depend on this wait.
        ASSERT_TRUE(velm::test::waitUntil([&] { return window.isActiveWindow(); }));
        notes->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(velm::test::waitUntil([&] { return notes->hasFocus(); }));

        view->beginRename(1);
        ASSERT_TRUE(view->namingField());
        // The naming has to hold the focus before the keys are sent; otherwise the notes would
        // simply have kept it and the check at the end would prove nothing.
        ASSERT_TRUE(velm::test::waitUntil([&] { return view->namingField()->hasFocus(); }));
        QTest::keyClicks(view->namingField(), "Grace");
        QTest::keyClick(view->namingField(), key);
        EXPECT_FALSE(view->namingField());
        EXPECT_EQ(QApplication::focusWidget(), notes)
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->metaObject()->className())
                                            : "nothing");
    }
}

// The name is typed into a field of a text field's size, with room for a
// name from the start, growing with a longer one.
TEST(TranscriptViewInteraction, NamingFieldHasAFieldsSizeAndGrowsWithTheName)
{
    TranscriptViewFixture f;
    auto segments = reviewBlocks();
    // With no name to start from the field opens empty, at its minimum width.
    segments[0].speaker.name.clear();
    f.view->setInput(TranscriptViewFixture::review(segments));
    f.view->beginRename(1);
    ASSERT_TRUE(f.view->namingField());
    EXPECT_EQ(f.view->namingField()->width(), TranscriptView::kNamingFieldMinimumWidth);
    EXPECT_EQ(f.view->namingField()->height(), TranscriptView::kNamingFieldHeight);
    const QString longName = QStringLiteral("Maximiliane Gruenewald-Okonkwo");
    QTest::keyClicks(f.view->namingField(), longName);
    // Strictly wider than the text itself, measured in the font of the labels, so the typed name
    // has some room to spare.
    EXPECT_GT(f.view->namingField()->width(),
              QFontMetrics(TranscriptRowPainter::labelFont()).horizontalAdvance(longName));
}

TEST(TranscriptViewInteraction, NamingABlockThatTheFirstNamingsRenameRemoved)
{
    // Naming another block commits the open naming first; the meeting
    // answers the rename at once with a transcript that lacks that block.
    TranscriptViewFixture f;
    auto input = TranscriptViewFixture::review(reviewBlocks());
    f.view->setInput(input);
    // The transcript after the rename: block 2 is gone and speaker 1 carries the new name.
    auto merged = input;
    merged.segments.erase(merged.segments.begin() + 1);
    merged.speakerNames.insert(1, QStringLiteral("Grace"));
    // Runs inside the view's own emit, so the input changes while beginNewSpeaker() is still at
    // work. The view has to look the block up again afterwards instead of relying on what it found
    // before the commit.
    QObject::connect(f.view.get(), &TranscriptView::renameRequested, f.view.get(), [&] { f.view->setInput(merged); });

    f.view->beginRename(1);
    ASSERT_TRUE(f.view->namingField());
    QTest::keyClicks(f.view->namingField(), "Grace");
    // Commits "Grace", which brings in the merged transcript, and then finds no block 2 to open a
    // field for.
    f.view->beginNewSpeaker(2);
    EXPECT_FALSE(f.view->namingField()) << "the block to name is gone";
    EXPECT_EQ(f.view->rowIDs(), (QList<qint64>{1, 3}));
    EXPECT_EQ(f.view->shownSpeakerName(1), "Grace");
}
