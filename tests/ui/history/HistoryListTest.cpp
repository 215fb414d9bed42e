/*
 * Drives the history list, the page around it and rows placed outside it, through clicks, keys and
 * accessible actions. Recordings are added to the fixture's history and loaded by a search; a view
 * built on the same history then shows them. An action on a row ends in the selection state of
 * m_history, and the tests read that state as well as what the rows, labels and selection bar make
 * of it. Loading and opening finish later than the call that starts them, so the tests wait for a
 * condition before they look. Rows exist as widgets only near the view, so a row is looked up
 * again after scrolling and may be null.
 */
#include "ui/history/HistoryListView.h"
#include "ui/history/ScrollableContent.h"

#include "HistoryTestFixture.h"
#include "input/PasteClipboard.h"
#include "meeting/RecoveringMeetings.h"
#include "support/AccessibilityAudit.h"
#include "support/ActiveWindow.h"
#include "support/ReadingOrder.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/history/HistoryPreviewText.h"
#include "ui/history/SearchHighlightedLabel.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/settings/HomeView.h"
#include "ui/settings/RecentRecordingsView.h"
#include "util/Formatting.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {
namespace {

// Stands in for the clipboard and keeps the last text set. It starts with a text of its own, so a
// copy that must do nothing can be told from one that wrote an empty string. Backup and restore do
// nothing, so `content` changes through setString alone.
class KeepingClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool) override
    {
        content = text;
        return true;
    }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    QString content = QStringLiteral("the user's own clipboard");
};

// Views refer to the history, playback, clipboard and clock held by the fixture. Tests create them
// as locals of the test body, so they are gone before those members are destroyed.
class HistoryListTest : public test::HistoryFixture {
protected:
    ScrollableContent::Dependencies listDependencies() { return {m_history, m_playback, m_clipboard, m_clock}; }
    // The list is sized and shown before anything is read from it, because the rows it builds
    // depend on what is in view. A test that needs many rows at once passes a larger height
    // instead of scrolling.
    std::unique_ptr<ScrollableContent> makeList(int height = 600)
    {
        auto list = std::make_unique<ScrollableContent>(listDependencies());
        list->resize(600, height);
        // The list asks for the Shift state through this callback, so a test changes m_shift
        // between clicks without sending key events. The callback captures the fixture, which
        // outlives the list.
        list->setShiftHeldProvider([this] { return m_shift; });
        list->show();
        test::spinFor(20);
        return list;
    }
    void click(ScrollableContent& list, const Recording& recording)
    {
        // Goes straight to the list's handler and sends no mouse event, so the modifiers of a real
        // click play no part here. The selection can still arrive after the short wait, which is
        // why callers use waitUntil for it.
        list.handleTapCollapsed(recording);
        test::spinFor(30);
    }

    KeepingClipboard m_clipboard;
    test::ManualScheduler m_clock;
    bool m_shift = false;
};

TEST_F(HistoryListTest, BuildsOnlyTheRowsInViewAndPagesInNearTheEnd)
{
    // 130 recordings are more than the first page holds, so there is a second page to ask for, and
    // that one page completes the list.
    for (int i = 0; i < 130; ++i)
        add(i, QStringLiteral("dictation number %1").arg(i));
    test::finish(m_history.search(QString(), true));
    ASSERT_EQ(m_history.recordings().size(), HistoryManager::kInitialPageLimit);
    auto list = makeList();
    EXPECT_GT(list->builtRows().size(), 0);
    EXPECT_LT(list->builtRows().size(), 40);
    EXPECT_EQ(list->pageRequests(), 0);

    // Row 40 is far enough down for row 0 to lose its widget, yet too far from the end of the
    // loaded rows to ask for more.
    list->scrollToRecording(m_history.recordings()[40].id);
    test::spinFor(30);
    EXPECT_EQ(list->pageRequests(), 0);
    EXPECT_FALSE(list->builtRows().contains(m_history.recordings()[0].id));

    // Row 95 is still in the first page but near its end, so scrolling there must bring the
    // remaining rows. The count of built rows stays below 40 even with 130 loaded: it follows the
    // height of the view, not the length of the history.
    list->scrollToRecording(m_history.recordings()[95].id);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.recordings().size() == 130; }));
    EXPECT_EQ(list->pageRequests(), 1);
    EXPECT_LT(list->builtRows().size(), 40);
}

TEST_F(HistoryListTest, TheCardsKeepTwentyPixelsFromTheListsEdgesAtEveryWidth)
{
    for (int i = 0; i < 3; ++i)
        add(i, QStringLiteral("dictation number %1").arg(i));
    test::finish(m_history.search(QString(), true));
    auto list = makeList();
    // 565: the page of the settings window at its default 750 pixels, beside
    // the expanded sidebar; then narrower, roomier and wide.
    for (const int width : {565, 420, 600, 1200}) {
        SCOPED_TRACE(width);
        list->resize(width, 600);
        // Laid out for the new width: the column spans the viewport.
        HistoryListViewItem* first = nullptr;
        // A resize reaches the column only after layout has run, so the widths are compared until
        // they agree. The first row is fetched anew on each try, so that no pointer from an
        // earlier width is used.
        ASSERT_TRUE(test::waitUntil([&] {
            first = list->builtRows().value(m_history.recordings().first().id);
            return first && list->widget()->width() == list->viewport()->width();
        }));
        const QRect card(first->mapTo(list->viewport(), QPoint(0, 0)), first->size());
        EXPECT_GE(card.left(), 20) << "the first card touches the list's left edge";
        EXPECT_LE(card.left() + card.width(), list->viewport()->width() - 20) << "the card touches the right edge";
        // At 565 the card is 525 wide and at 420 it is 380; a wide list stops at kContentWidth.
        // The margins are checked against the viewport but the width against the list, so below
        // that cap a viewport narrower than the list would fail here.
        EXPECT_EQ(card.width(), std::min(width - 40, ScrollableContent::kContentWidth));
    }
}

TEST_F(HistoryListTest, ClickRules)
{
    QString longText;
    // Each round adds five characters, so the text reaches 965 and is cut to 961 below. That is
    // 192 whole words with their spaces, plus the "w" of the next, so it does not end in a space
    // that trimming could remove.
    while (longText.size() < 961)
        longText += QStringLiteral("word ");
    const auto rows = loadRows(8);
    // Added at minute 100, this is the newest recording and comes first in the grouped order. The
    // ordinary rows used below therefore start at index 1.
    add(100, longText.left(961));
    test::finish(m_history.search(QString(), true));
    const auto all = m_history.allGroupedRecordings();
    // The height lets the rows used below be built at the same time. rowFor gives null for a row
    // that is not built, and most of the checks below use its result directly.
    auto list = makeList(1200);

    // Plain click opens the row and pauses playback.
    const Recording second = all[2];
    click(*list, second);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    EXPECT_EQ(m_history.selectedRecording()->id, second.id);
    ASSERT_NE(list->rowFor(second.id), nullptr);
    EXPECT_TRUE(list->rowFor(second.id)->isSelected());
    EXPECT_TRUE(list->rowFor(all[4].id)->isDimmed());
    // Again on its collapsed area: nothing; on its content: it closes.
    click(*list, second);
    EXPECT_TRUE(m_history.selectedRecording().has_value());
    // Closing takes effect within the call, so it is checked at once, whereas opening has to be
    // waited for.
    list->handleTapContent(second);
    EXPECT_FALSE(m_history.selectedRecording().has_value());

    // Shift from one open row: the range, none left open.
    click(*list, all[1]);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    m_shift = true;
    click(*list, all[4]);
    // Both ends belong to the range: rows 1, 2, 3 and 4. The checks below look at row 3, which was
    // never clicked, to show that the rows between the ends are ticked too.
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecordingIDs().size() == 4; }));
    EXPECT_FALSE(m_history.selectedRecording().has_value());
    EXPECT_TRUE(list->rowFor(all[3].id)->isMultiSelected());
    EXPECT_TRUE(list->rowFor(all[3].id)->showsCheckbox());
    // Shift on a ticked row removes only it; a plain click toggles.
    click(*list, all[3]);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecordingIDs().size() == 3; }));
    m_shift = false;
    click(*list, all[6]);
    // Rows 1, 2 and 4 were left after row 3 was removed, and row 6 joins them. With several rows
    // ticked, a plain click adds to the selection and does not open the row.
    EXPECT_EQ(m_history.selectedRecordingIDs().size(), 4);

    // Select-all: a click, with or without Shift, toggles the exclusion.
    test::finish(m_history.enterSelectAllMode(QString()));
    m_shift = true;
    click(*list, all[5]);
    // In this mode the history keeps the rows left out, not the rows chosen, and names them by the
    // last part of their folder path. The full path would not be found in it.
    EXPECT_TRUE(m_history.excludedRecordingFolderNames().contains(QFileInfo(all[5].folderPath).fileName()));
    m_shift = false;
    m_history.clearSelection();

    // Shift with nothing selected starts multiple selection with that row.
    m_shift = true;
    click(*list, all[7]);
    EXPECT_EQ(m_history.selectedRecordingIDs(), (QList<QUuid>{all[7].id}));
    m_shift = false;
    m_history.clearSelection();

    // A 961-character recording opens in the reading view.
    const Recording longest = m_history.allGroupedRecordings().first();
    // Makes sure the row about to be clicked is the long one and that its text arrived uncut; at a
    // shorter length the click could open it in place.
    ASSERT_EQ(shownText(longest).size(), 961);
    click(*list, longest);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.fullScreenRecording().has_value(); }));
    EXPECT_EQ(m_history.fullScreenRecording()->id, longest.id);
    test::spinFor(20);
    // The reading view takes over from the list, so no row behind it may stay open, ticked or
    // dimmed.
    for (auto* row : list->builtRows())
        EXPECT_FALSE(row->isSelected() || row->isMultiSelected() || row->isDimmed());
}

TEST_F(HistoryListTest, AnOpenRowScrolledFarAwayClosesAndPauses)
{
    const auto rows = loadRows(80);
    const Recording mine = rows[0];
    auto list = makeList(400);
    click(*list, mine);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    test::finish(m_playback.prepare(mine));
    // Which row is open is kept in m_history, not in the row's widget, so dropping the widget
    // would not close it by itself. The list has to clear the selection and stop the playback when
    // the row goes.
    list->scrollToRecording(rows[79].id);
    test::spinFor(50);
    EXPECT_FALSE(list->builtRows().contains(mine.id));
    EXPECT_FALSE(m_history.selectedRecording().has_value());
    EXPECT_FALSE(m_playback.playbackActive());
}

TEST_F(HistoryListTest, RowPreviewAndMenuCopy)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("sentence%1 ").arg(i);
    // Minute 0 is older than minute 1 and the newest comes first, so the long text is all[1] and
    // the empty one all[0].
    add(0, text.trimmed());
    add(1, QString());
    test::finish(m_history.search(QString(), true));
    const auto all = m_history.allGroupedRecordings();
    HistoryListViewItem::Dependencies deps{m_history, m_playback, m_clipboard, m_clock};
    // Where the preview is cut depends on the width of the letters. The font is set before the
    // rows are created, so they measure with it from the start.
    QFont pinned(QStringLiteral("DejaVu Sans"));
    pinned.setPixelSize(13);
    QApplication::setFont(pinned);

    HistoryListViewItem longRow(deps, all[1]);
    longRow.resize(486, 100);
    const QString preview = longRow.preview()->text();
    ASSERT_TRUE(preview.endsWith(QStringLiteral("..."))) << preview.toStdString();
    // Proves that the cut falls between words. With the dots removed and a space added, the
    // preview must still begin the full text: "sentence0 sentence1" passes, but a cut inside
    // "sentence10" after its "1" would meet a "0" where the space is expected.
    EXPECT_TRUE(text.startsWith(preview.chopped(3) + QLatin1Char(' ')));
    EXPECT_LT(longRow.heightForWidth(486), 100);

    // No text: the placeholder in italics, and Copy leaves the clipboard alone.
    HistoryListViewItem silent(deps, all[0]);
    EXPECT_TRUE(silent.preview()->isPlaceholderStyle());
    EXPECT_EQ(silent.preview()->text(), noVoiceText());
    silent.copyFromMenu();
    EXPECT_EQ(m_clipboard.content, QStringLiteral("the user's own clipboard"));
    longRow.copyFromMenu();
    // Copy takes the whole stored text, not the shortened preview that the row shows.
    EXPECT_EQ(m_clipboard.content, text.trimmed());
}

TEST_F(HistoryListTest, PageSelectionBar)
{
    const auto rows = loadRows(5);
    HistoryListView page(
        {{m_history, m_playback, m_clipboard, m_center, m_clock, {}}, {m_history, m_playback, m_clipboard, m_clock}});
    page.resize(700, 600);
    page.show();
    // The rows are ticked only once the page has finished searching, so the selection is made on
    // the results that stay on screen.
    ASSERT_TRUE(test::waitUntil([&] { return !page.controller().isSearching(); }));
    EXPECT_FALSE(page.showsSelectionBar());
    m_history.toggleSelection(rows[0]);
    m_history.toggleSelection(rows[3]);
    EXPECT_TRUE(page.showsSelectionBar());
    EXPECT_EQ(page.selectionCountLabel()->text(), QStringLiteral("2 selected"));
    EXPECT_TRUE(page.copyButton()->isEnabled());

    test::finish(m_history.enterSelectAllMode(QString()));
    // With all five rows left out, select-all mode is still on but covers nothing: 5 - 5 = 0. The
    // copy button has to follow that number, not the mode, and is faded as well as disabled.
    for (const auto& row : rows)
        m_history.toggleSelectAllExclusion(row);
    EXPECT_EQ(page.selectionCountLabel()->text(), QStringLiteral("0 selected"));
    EXPECT_FALSE(page.copyButton()->isEnabled());
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(page.copyButton()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.45);
    EXPECT_FALSE(page.selectAllButton()->isVisible());

    // Once hidden, the page must have removed its event filter, or it would go on seeing events
    // meant for whatever is shown next.
    page.hide();
    EXPECT_FALSE(page.controller().isEventFilterInstalled());
}

// Shift pressed just before the click reaches the page's tracking after the
// click: the click's own modifiers extend the selection all the same.
TEST_F(HistoryListTest, AShiftClickRightAfterShiftWasPressedExtendsTheSelection)
{
    const auto rows = loadRows(5);
    HistoryListView page(
        {{m_history, m_playback, m_clipboard, m_center, m_clock, {}}, {m_history, m_playback, m_clipboard, m_clock}});
    page.resize(700, 600);
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return !page.controller().isSearching(); }));
    HistoryListViewItem* first = page.list()->rowFor(rows[1].id);
    HistoryListViewItem* third = page.list()->rowFor(rows[3].id);
    ASSERT_TRUE(first && third);
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    // A simulated click carries modifiers without any key event, so the page's own tracking still
    // says that Shift is up. That is the state the next click needs: the range can then only come
    // from the modifiers of the click itself.
    ASSERT_FALSE(page.controller().isShiftHeld());
    QTest::mouseClick(third, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 20));
    // From row 1 to row 3 with both ends counted makes three. The open row becomes part of the
    // range and is no longer open.
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecordingIDSet().size() == 3; }))
        << m_history.selectedRecordingIDSet().size() << " selected";
    EXPECT_FALSE(m_history.selectedRecording().has_value());
    EXPECT_EQ(page.selectionCountLabel()->text(), QStringLiteral("3 selected"));
}

// The preview and the count footer are painted; a screen reader reads them by name.
TEST_F(HistoryListTest, RowsAndTheCountAreNamedForScreenReaders)
{
    const QList<Recording> rows = loadRows(3, QStringLiteral("named entry"));
    auto list = makeList();
    EXPECT_EQ(list->widget()->accessibleName(), QStringLiteral("3 Recordings"));
    HistoryListViewItem* row = list->rowFor(rows[0].id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), row->previewText());
    EXPECT_TRUE(row->accessibleName().startsWith(QStringLiteral("named entry")));
}

TEST_F(HistoryListTest, AScreenReaderOpensAndClosesARowAsClicksDo)
{
    loadRows(4);
    const auto all = m_history.allGroupedRecordings();
    auto list = makeList(1200);
    const Recording second = all[2];
    ASSERT_NE(list->rowFor(second.id), nullptr);
    // The interface belongs to the row's widget and must not be used after that widget is gone.
    // The tall list keeps the row built while it opens and closes, so one pointer serves the whole
    // test.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list->rowFor(second.id));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_FALSE(row->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(row->state().selected);
    ASSERT_TRUE(row->actionInterface());
    // The press must end in the same history state as a click, and the state read from the
    // interface must follow it, so that a screen reader announces the row as selected.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    EXPECT_EQ(m_history.selectedRecording()->id, second.id);
    EXPECT_TRUE(row->state().selected);
    // Pressed again, the open row closes, as a click on its text does.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::waitUntil([&] { return !m_history.selectedRecording().has_value(); }));
}

// The page with rows in it, selected and not, walked as a screen reader
// does (the settings window's audit sees the page with an empty history).
TEST_F(HistoryListTest, ThePageWithRowsCanBeWorkedWithAScreenReader)
{
    const auto rows = loadRows(5, QStringLiteral("spoken"));
    HistoryListView page(
        {{m_history, m_playback, m_clipboard, m_center, m_clock, {}}, {m_history, m_playback, m_clipboard, m_clock}});
    page.resize(700, 600);
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return !page.controller().isSearching() && page.list()->rowFor(rows[0].id); }));
    // Painted controls that act on a click and offer no accessible action yet.
    const QStringList allowed = {
        "acts on a click without a role (velm::HistoryListColumn)", // a click on no row clears the selection
    };
    QStringList findings = test::auditAccessibleTree(&page, allowed);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
    // A selection brings up the bar and the checkboxes, which were not there during the first
    // audit, so the tree is audited a second time.
    m_history.toggleSelection(rows[1]);
    m_history.toggleSelection(rows[2]);
    ASSERT_TRUE(page.showsSelectionBar());
    findings = test::auditAccessibleTree(&page, allowed);
    EXPECT_TRUE(findings.isEmpty()) << "with a selection:\n" << findings.join(QLatin1Char('\n')).toStdString();
}

// A meeting cut off by a crash: while the next launch transcribes its last
// part, its row says so; when the recovery stores the mark and the text, the
// row shows them; a tail that failed says so, and why, until the program ends.
TEST_F(HistoryListTest, ARecoveredMeetingsRowFollowsTheTranscriptionOfItsLastPart)
{
    const QString folder = add(0, QStringLiteral("We open the budget."));
    add(1, QStringLiteral("an ordinary dictation"));
    const QString name = QFileInfo(folder).fileName();
    // The list gets a pointer to this object and does not own it. Declared before the list, it is
    // destroyed after it.
    RecoveringMeetings recovering;
    // The recovery state is kept by folder name, without the path. Nothing is stored in the
    // metadata yet, so the words "Ended unexpectedly" in the first preview come from this entry
    // alone.
    recovering.setTranscribing(name);
    test::finish(m_history.search(QString(), true));
    ScrollableContent::Dependencies deps = listDependencies();
    deps.recovering = &recovering;
    auto list = std::make_unique<ScrollableContent>(deps);
    list->resize(600, 600);
    list->show();
    // Looks the row up by its folder each time, because a change of the recording may replace the
    // widget. Until the row exists previewOf gives an empty string, which simply keeps the wait
    // going.
    auto rowOf = [&](const QString& path) -> HistoryListViewItem* {
        for (HistoryListViewItem* row : list->builtRows())
            if (row->recording().folderPath == path)
                return row;
        return nullptr;
    };
    auto previewOf = [&](const QString& path) {
        HistoryListViewItem* row = rowOf(path);
        return row ? row->previewText() : QString();
    };
    const QString running = QStringLiteral("Ended unexpectedly · Transcribing the last part… · We open the budget.");
    ASSERT_TRUE(test::waitUntil([&] { return previewOf(folder) == running; })) << previewOf(folder).toStdString();
    EXPECT_EQ(rowOf(folder)->accessibleName(), running) << "what a screen reader hears";
    EXPECT_TRUE(rowOf(folder)->toolTip().isEmpty());
    // A recording's folder is named after its start in seconds since the epoch, and add(1) means
    // one minute after 08:00 UTC, so this is the folder of the second recording.
    const QString other =
        QDir(m_recordings)
            .filePath(QString::number(QDateTime(QDate(2024, 5, 1), QTime(8, 1), QTimeZone::utc()).toSecsSinceEpoch()));
    EXPECT_EQ(previewOf(other), QStringLiteral("an ordinary dictation"));

    // The recovery stores the tail and the mark, then lets go of the folder.
    auto storing = m_history.updateMetadata(folder, [](RecordingMetadata& metadata) {
        metadata.result += QStringLiteral(" So we cut travel.");
        metadata.endedUnexpectedly = true;
    });
    // The metadata must be stored before the entry is cleared. The stored mark then takes over
    // from the entry, and the row does not lose "Ended unexpectedly" in between.
    test::finish(std::move(storing));
    recovering.clear(name);
    const QString done = QStringLiteral("Ended unexpectedly · We open the budget. So we cut travel.");
    EXPECT_TRUE(test::waitUntil([&] { return previewOf(folder) == done; })) << previewOf(folder).toStdString();

    // The reason for the failure is left out of the preview, which says only that the last part is
    // missing. It is read from the accessible description, while the tooltip says what to do.
    recovering.setNotTranscribed(name, QStringLiteral("The server is overloaded."));
    const QString failed =
        QStringLiteral("Ended unexpectedly · Last part not transcribed · We open the budget. So we cut travel.");
    ASSERT_TRUE(test::waitUntil([&] { return previewOf(folder) == failed; })) << previewOf(folder).toStdString();
    EXPECT_TRUE(rowOf(folder)->toolTip().contains(QStringLiteral("Process it again")));
    EXPECT_TRUE(rowOf(folder)->accessibleDescription().endsWith(QStringLiteral("The server is overloaded.")));
    EXPECT_EQ(previewOf(other), QStringLiteral("an ordinary dictation"));

    // A meeting rebuilt from its audio says so, and why, from its stored row.
    recovering.clear(name);
    auto damaging = m_history.updateMetadata(folder, [](RecordingMetadata& metadata) {
        metadata.damagedReason = QStringLiteral("its meta.json was empty; it is kept as meta.json.damaged");
    });
    test::finish(std::move(damaging));
    const QString damaged = QStringLiteral("Ended unexpectedly · Damaged: its meta.json was empty; it is kept as "
                                           "meta.json.damaged · We open the budget. So we cut travel.");
    EXPECT_TRUE(test::waitUntil([&] { return previewOf(folder) == damaged; })) << previewOf(folder).toStdString();
}

// A dictation the session's end stopped before its text came keeps its
// audio: its row says it was not transcribed (not that no voice was found)
// and how to transcribe it; an empty dictation that was transcribed still
// says no voice was found.
TEST_F(HistoryListTest, ADictationEndedBeforeItsTranscriptionSaysSoAndHowToTranscribeIt)
{
    const QString untranscribed = add(0, QString());
    const QString silent = add(1, QString());
    // Both recordings have the same empty text. The stored duration and mark are what set them
    // apart, and they are written before the search so that the list starts out with them.
    auto marking = m_history.updateMetadata(untranscribed, [](RecordingMetadata& metadata) {
        metadata.duration = 3300;
        metadata.endedUnexpectedly = true;
    });
    test::finish(std::move(marking));
    test::finish(m_history.search(QString(), true));
    auto list = makeList();
    const auto rowOf = [&](const QString& path) -> HistoryListViewItem* {
        for (HistoryListViewItem* row : list->builtRows())
            if (row->recording().folderPath == path)
                return row;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(untranscribed) && rowOf(silent); }));
    const QString shown = QStringLiteral("Ended unexpectedly · Not transcribed");
    EXPECT_EQ(rowOf(untranscribed)->previewText(), shown);
    EXPECT_EQ(rowOf(untranscribed)->accessibleName(), shown) << "what a screen reader hears";
    EXPECT_TRUE(rowOf(untranscribed)->toolTip().contains(QStringLiteral("Process it again to transcribe it")))
        << rowOf(untranscribed)->toolTip().toStdString();
    // The advice in the tooltip can be seen only with a pointer, so the same words must reach a
    // screen reader through the description.
    EXPECT_EQ(rowOf(untranscribed)->accessibleDescription(), rowOf(untranscribed)->toolTip());
    EXPECT_EQ(rowOf(silent)->previewText(), QStringLiteral("No voice found in recording"));
    EXPECT_TRUE(rowOf(silent)->toolTip().isEmpty());
}

// The audio a full disk held at a meeting's end is transcribed once it is on
// disk: the row says the last part runs, not that the meeting was cut off.
TEST_F(HistoryListTest, AHeldTailsRowSaysItIsTranscribedWithoutCallingTheMeetingCutOff)
{
    const QString folder = add(0, QStringLiteral("We open the budget."));
    RecoveringMeetings recovering;
    // The second argument false keeps "Ended unexpectedly" out of the preview; left out, as in the
    // recovery test above, it puts the words in.
    recovering.setTranscribing(QFileInfo(folder).fileName(), false);
    test::finish(m_history.search(QString(), true));
    ScrollableContent::Dependencies deps = listDependencies();
    deps.recovering = &recovering;
    auto list = std::make_unique<ScrollableContent>(deps);
    list->resize(600, 600);
    list->show();
    const auto preview = [&] {
        for (HistoryListViewItem* row : list->builtRows())
            if (row->recording().folderPath == folder)
                return row->previewText();
        return QString();
    };
    const QString running = QStringLiteral("Transcribing the last part… · We open the budget.");
    EXPECT_TRUE(test::waitUntil([&] { return preview() == running; })) << preview().toStdString();
}

// A recording made now is under "Today"; one stored after the clock's today
// (the clock was set back since) is under its date, never "Tomorrow".
TEST_F(HistoryListTest, DayHeadingsNeverSayTomorrow)
{
    const QDateTime base(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
    // A whole minute before now, but never before today's midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 sinceMidnight = base.secsTo(QDateTime(now.date(), QTime(0, 0)));
    // add counts whole minutes from the base. The first value rounds down, so it does not pass the
    // present; the second rounds up, so it does not fall before midnight. If midnight were 100
    // seconds after the base and now 110, they would give 1 and 2, and the larger one keeps the
    // recording in today.
    add(int(std::max(base.secsTo(now) / 60, (sinceMidnight + 59) / 60)), QStringLiteral("made just now"));
    test::finish(m_history.search(QString(), true));
    auto list = makeList();
    EXPECT_EQ(list->dayHeadings(), QStringList{QStringLiteral("Today")});

    add(0, QStringLiteral("this morning"));
    add(24 * 60, QStringLiteral("stored a day ahead"));
    test::finish(m_history.search(QString(), true));
    // Puts the list's today back to the morning of the base, so two of the three recordings now
    // lie in its future. The callback refers to `base`, which is declared before the list and so
    // outlives it.
    list->setClock([&] { return base.addSecs(30 * 60).toLocalTime(); });
    const QStringList headings = list->dayHeadings();
    ASSERT_EQ(headings.size(), 3) << headings.join(QLatin1Char('|')).toStdString();
    // The newest day comes first: the real today, then the day after the base, then the base
    // itself. The first two expected labels come from relativeDayLabel, since the date of the real
    // today changes with every run.
    EXPECT_EQ(headings[0], relativeDayLabel(QDateTime::currentDateTime(), base.toLocalTime()));
    EXPECT_EQ(headings[1], relativeDayLabel(base.addDays(1), base)) << "the day ahead of the clock";
    EXPECT_NE(headings[1], QStringLiteral("Tomorrow"));
    EXPECT_EQ(headings[2], QStringLiteral("Today"));
}

/// The keyboard's walk of the History page: where the focus is after each
/// Tab (or Shift+Tab), named as a screen reader names it.
class HistoryKeyboardTest : public HistoryListTest {
protected:
    std::unique_ptr<HistoryListView> showPage(int height = 600)
    {
        auto page = std::make_unique<HistoryListView>(
            HistoryListView::Dependencies{{m_history, m_playback, m_clipboard, m_center, m_clock, {}},
                                          {m_history, m_playback, m_clipboard, m_clock}});
        page->resize(700, height);
        page->show();
        // Key presses and focus need an active window. A failure is noted with EXPECT because the
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(test::activateWindow(*page));
        return page;
    }
    // Lost focus gets a text of its own, so it shows up in a compared path as a wrong step and not
    // as a crash.
    static QString focusName()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->accessibleName() : QStringLiteral("<no focus>");
    }
    /// Presses Tab (or Shift+Tab) `count` times, noting the focus after each.
    static QStringList walk(int count, bool forward = true)
    {
        QStringList path;
        // Stops as soon as nothing has the focus, since there would be no widget to send the key
        // to. The path is then shorter than `count` and the comparison fails.
        for (int i = 0; i < count && QApplication::focusWidget(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            path << focusName();
        }
        return path;
    }
};

TEST_F(HistoryKeyboardTest, TabAndShiftTabFollowTheReadingOrderThroughTheSearchFieldAndTheRows)
{
    const auto rows = loadRows(3, QStringLiteral("spoken"));
    auto page = showPage();
    ASSERT_TRUE(test::waitUntil([&] { return !page->controller().isSearching() && page->list()->rowFor(rows[0].id); }));
    QStringList names;
    for (const Recording& recording : rows)
        names << page->list()->rowFor(recording.id)->accessibleName();
    GlassCircleButton* back = nullptr;
    for (auto* button : page->findChildren<GlassCircleButton*>())
        back = button->accessibleName() == "Back to Home" ? button : back;
    ASSERT_NE(back, nullptr);
    back->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focusName().toStdString(), "Back to Home");

    // The walk is a ring: from the back button through the search field and three rows, five
    // presses lead back to where it began.
    const QStringList forward = QStringList{"Search history"} + names + QStringList{"Back to Home"};
    EXPECT_EQ(walk(int(forward.size())), forward);
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());
    // Reversed, the path starts with the back button, where the focus already is. That entry is
    // moved to the end, giving the last row up to the first, the search field, then the back
    // button.
    backward = backward.mid(1) + QStringList{"Back to Home"};
    EXPECT_EQ(walk(int(backward.size()), false), backward);

    // Down and Up move between the rows; at the ends the focus stays.
    walk(2);
    QStringList arrows;
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        arrows << focusName();
    }
    EXPECT_EQ(arrows, (QStringList{names[1], names[2], names[2], names[1], names[0], names[0]}));

    // A row reached by Tab shows the focus ring and opens on Space.
    HistoryListViewItem* first = page->list()->rowFor(rows[0].id);
    // The last two presses of Up left the focus on the first row, so the ring and Space are
    // checked without moving it again.
    ASSERT_EQ(QApplication::focusWidget(), first);
    ASSERT_NE(KitFocusRing::of(first), nullptr);
    EXPECT_TRUE(KitFocusRing::of(first)->isShown());
    QTest::keyClick(first, Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    EXPECT_EQ(m_history.selectedRecording()->id, rows[0].id);
}

TEST_F(HistoryKeyboardTest, TheClosedSearchFieldOpensOnTheKeyboardAndTabGoesOnToTheRows)
{
    const auto rows = loadRows(2, QStringLiteral("spoken"));
    auto page = showPage();
    ASSERT_TRUE(test::waitUntil([&] { return !page->controller().isSearching() && page->list()->rowFor(rows[0].id); }));
    auto* search = page->findChild<ExpandingSearchField*>();
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(KitFocusRing::of(search) && KitFocusRing::of(search)->isShown()) << "no focus ring on the closed field";
    QTest::keyClick(search, Qt::Key_Return);
    // Open, with the focus in the text, as the page knows it.
    const auto openWithFocus = [&] {
        return search->lineEdit()->hasFocus() && page->controller().isSearchFieldFocused();
    };
    ASSERT_TRUE(test::waitUntil(openWithFocus));
    EXPECT_TRUE(search->isExpanded());
    // Shift+Tab from the open field goes back, not into the closed circle.
    EXPECT_EQ(walk(1, false), QStringList{"Back to Home"});
    // Nothing was typed, so the field closes once the focus has left it. The next Tab then reaches
    // the closed field again as a single stop.
    EXPECT_TRUE(test::waitUntil([&] { return !search->isExpanded(); }));
    EXPECT_EQ(walk(1), QStringList{"Search history"});
    QTest::keyClick(search, Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil(openWithFocus));
    // Escape in the empty field closes it and leaves the focus on it.
    QTest::keyClick(search->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !search->isExpanded() && search->hasFocus(); }));
    QTest::keyClick(search, Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil(openWithFocus));
    EXPECT_EQ(walk(1), QStringList{page->list()->rowFor(rows[0].id)->accessibleName()});
}

TEST_F(HistoryKeyboardTest, TabReachesEveryRowOfALongListInOrderAsItScrolls)
{
    const auto rows = loadRows(40, QStringLiteral("spoken"));
    auto page = showPage(300);
    ASSERT_TRUE(test::waitUntil([&] { return !page->controller().isSearching() && page->list()->rowFor(rows[0].id); }));
    // Without this the test would prove little: the last row must not exist yet, so that Tab can
    // reach it only if the list builds rows as the focus moves on.
    ASSERT_EQ(page->list()->rowFor(rows[39].id), nullptr) << "the list builds only the rows near the view";
    auto* search = page->findChild<ExpandingSearchField*>();
    search->setFocus(Qt::TabFocusReason);
    QList<QUuid> visited;
    // The first Tab goes from the search field to row 0, so 40 presses visit 40 rows. A row that
    // is skipped, or visited twice, shows in the list of ids.
    for (int i = 0; i < int(rows.size()); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* row = qobject_cast<HistoryListViewItem*>(QApplication::focusWidget());
        ASSERT_NE(row, nullptr) << "Tab " << i + 1 << " left the rows for " << focusName().toStdString();
        visited << row->recording().id;
        // The row's rectangle is moved into the viewport's coordinates first. Being partly in view
        // is enough.
        EXPECT_TRUE(page->list()->viewport()->rect().intersects(
            QRect(row->mapTo(page->list()->viewport(), QPoint(0, 0)), row->size())))
            << "the focused row is out of view";
    }
    QList<QUuid> expected;
    for (const Recording& recording : rows)
        expected << recording.id;
    EXPECT_EQ(visited, expected);
    // Past the last row the focus leaves the list; Shift+Tab comes back to it.
    EXPECT_EQ(walk(1), QStringList{"Back to Home"});
    EXPECT_EQ(walk(1, false), QStringList{page->list()->rowFor(rows[39].id)->accessibleName()});
}

TEST_F(HistoryKeyboardTest, RowsOutsideTheListAreTabStopsThatSpaceAndReturnPress)
{
    const auto rows = loadRows(2, QStringLiteral("recent"));
    QWidget home;
    auto* column = new QVBoxLayout(&home);
    QStringList pressed;
    const HistoryRow::Factory factory = HistoryListViewItem::factory({m_history, m_playback, m_clipboard, m_clock});
    for (const Recording& recording : rows) {
        HistoryRow::Actions actions;
        const QString name = recording.id.toString();
        // The name is captured by value because it ends with each round of the loop, while the
        // callback runs only when a key is pressed later.
        actions.tapCollapsed = [&pressed, name] { pressed << name; };
        column->addWidget(factory(recording, std::move(actions), &home)->rowWidget());
    }
    home.resize(520, 300);
    home.show();
    ASSERT_TRUE(test::activateWindow(home));
    const QList<QWidget*> chain = test::tabChain(&home);
    ASSERT_EQ(chain.size(), 2) << "the rows are not Tab stops";
    chain[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return chain[0]->hasFocus(); }));
    QTest::keyClick(chain[0], Qt::Key_Space);
    QTest::keyClick(chain[0], Qt::Key_Tab);
    ASSERT_TRUE(chain[1]->hasFocus());
    QTest::keyClick(chain[1], Qt::Key_Return);
    // One entry for each key, in order: Space pressed the first row and Return the second, and the
    // Tab between them pressed nothing.
    EXPECT_EQ(pressed, (QStringList{rows[0].id.toString(), rows[1].id.toString()}));
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// On Home the recent recordings' cards end where the statistics card above
// them ends.
TEST_F(HistoryListTest, HomesRecentRecordingsEndWithTheCardAbove)
{
    loadRows(2, QStringLiteral("recent"));
    // The widget is created by the callback and belongs to its Qt parent. The QPointer is null
    // until then and becomes null again if the widget is deleted, so the wait below can test it.
    QPointer<QWidget> statistics;
    HomeView::Parts parts;
    parts.statistics = [&statistics](QWidget* parent) {
        statistics = new QWidget(parent);
        statistics->setFixedHeight(120);
        // A bare QWidget paints nothing of its own. Filled with white, it has a right edge that
        // can be found in the picture.
        statistics->setAutoFillBackground(true);
        QPalette card = statistics->palette();
        card.setColor(QPalette::Window, Qt::white);
        statistics->setPalette(card);
        return statistics.data();
    };
    parts.historyRow = HistoryListViewItem::factory({m_history, m_playback, m_clipboard, m_clock});
    HomeView home(m_history, m_center, parts);
    home.resize(750, 600);
    home.show();
    ASSERT_TRUE(test::waitUntil([&] { return home.recentRecordings()->rows().size() == 2; }));
    QWidget* row = home.recentRecordings()->rows().front()->rowWidget();
    ASSERT_TRUE(test::waitUntil([&] { return row->isVisible() && statistics && statistics->isVisible(); }));
    // The last column on a line that is not the page's ground, as drawn.
    const QImage picture = home.grab().toImage();
    // Takes the colour near the right border as the ground and walks left until the colour
    // changes. It starts one pixel in from the last column, and gives 0 if the whole line has one
    // colour.
    const auto rightEnd = [&](int y) {
        const QRgb ground = picture.pixel(picture.width() - 2, y);
        int x = picture.width() - 2;
        while (x > 0 && picture.pixel(x, y) == ground)
            --x;
        return x;
    };
    // Both lines run through the middle of their card, away from the corners. Comparing what is
    // drawn, not the widgets' sizes, also catches a card painted narrower than its widget.
    const int cardRight = rightEnd(row->mapTo(&home, QPoint(0, row->height() / 2)).y());
    const int aboveRight = rightEnd(statistics->mapTo(&home, QPoint(0, statistics->height() / 2)).y());
    EXPECT_EQ(cardRight, aboveRight);
}

} // namespace
} // namespace velm
