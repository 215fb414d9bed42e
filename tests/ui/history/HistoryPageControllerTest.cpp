/*
 * Drives a real HistoryPageController over the fixture's SQLite-backed store, with a recording
 * clipboard and a hand-driven clock as its other dependencies. Timed steps run when a test
 * advances m_clock, while database and file work needs the real event loop, so the tests mix
 * advance() with waitUntil(). Results are read back from the store, the controller's signals, the
 * notification center and the clipboard's write list. A test that calls pageShown() ends with
 * pageHidden(), which also takes the Escape filter away.
 */
#include "ui/history/HistoryPageController.h"

#include "HistoryTestFixture.h"
#include "input/PasteClipboard.h"
#include "ui/history/HistoryListRules.h"
#include "ui/kit/ManualScheduler.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velm {
namespace {

// Reports success for each write, so the controller's path after a successful copy runs without
// touching the system clipboard.
class CountingClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool transient) override
    {
        writes << text;
        lastTransient = transient;
        return true;
    }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}

    QStringList writes;
    // Starts as true so that a later check for false can pass only after a write that asked for a
    // lasting entry.
    bool lastTransient = true;
};

/// A window that records the Escape presses that reach it.
class EscapeCounter : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        // The base class ignores the key, so an unhandled press keeps climbing to the parent
        // widget.
        QWidget::keyPressEvent(event);
    }
};

class HistoryPageControllerTest : public test::HistoryFixture {
protected:
    HistoryPageController::Dependencies dependencies()
    {
        return {m_history, m_playback, m_clipboard,
                m_center,  m_clock,    [this](const QString& tab) { m_pendingTab = tab; }};
    }
    // Sends the press synchronously, so application event filters see it before the receiver does.
    // The short spin afterwards lets queued reactions run before the caller checks the store.
    bool pressEscape(QWidget* receiver, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, modifiers);
        QApplication::sendEvent(receiver, &press);
        test::spinFor(20);
        return press.isAccepted();
    }

    CountingClipboard m_clipboard;
    test::ManualScheduler m_clock;
    QString m_pendingTab;
    // Must stay the last member: its initializer calls dependencies(), which uses the clipboard
    // and clock declared above. Being destroyed first, the controller also never outlives them.
    HistoryPageController m_page{dependencies()};
};

TEST_F(HistoryPageControllerTest, SearchesOnce300msAfterTheLastKeystroke)
{
    add(0, QStringLiteral("apple pie"));
    add(1, QStringLiteral("banana bread"));
    add(2, QStringLiteral("apricot jam"));
    QWidget window;
    m_page.pageShown(&window);
    ASSERT_TRUE(test::waitUntil([&] { return !m_page.isSearching(); }));
    EXPECT_EQ(m_history.recordings().size(), 3);

    int searches = 0;
    // Connected after the first load has finished, so that load is not counted. Only the change to
    // true adds to the count, which makes it the number of searches started.
    QObject::connect(&m_page, &HistoryPageController::searchingChanged, [&](bool on) { searches += on ? 1 : 0; });
    m_page.setSearchText(QStringLiteral("a"));
    // The second keystroke comes 0.2 s after the first and restarts the wait. At 0.29 s after it
    // nothing has run, although 0.49 s have passed since the first; at 0.31 s exactly one search
    // starts.
    m_clock.advance(0.2);
    m_page.setSearchText(QStringLiteral("ap"));
    m_clock.advance(0.29);
    EXPECT_EQ(searches, 0);
    m_clock.advance(0.02);
    EXPECT_EQ(searches, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !m_page.isSearching(); }));
    EXPECT_EQ(m_history.currentSearchText(), QStringLiteral("ap"));
    // "ap" matches the pie and the jam. A search for the earlier "a" would have matched all three
    // rows.
    EXPECT_EQ(m_history.recordings().size(), 2);

    // A search while rows are selected clears the selection; the text
    // reaches the store as typed.
    m_history.toggleSelection(m_history.recordings().first());
    m_page.setSearchText(QStringLiteral("bread' OR 1=1 --"));
    m_clock.advance(0.3);
    ASSERT_TRUE(test::waitUntil([&] { return !m_page.isSearching() && !m_history.hasSelectionState(); }));
    EXPECT_EQ(m_history.currentSearchText(), QStringLiteral("bread' OR 1=1 --"));
    m_page.pageHidden();
}

TEST_F(HistoryPageControllerTest, SelectionBarCountsSelectAllLessExclusions)
{
    const auto rows = loadRows(10);
    EXPECT_FALSE(HistoryListRules::isMultiSelectActive(m_history));
    m_history.toggleSelection(rows[1]);
    m_history.toggleSelection(rows[4]);
    EXPECT_TRUE(HistoryListRules::isMultiSelectActive(m_history));
    EXPECT_EQ(HistoryListRules::selectedCount(m_history), 2);

    m_history.selectRecording(rows[2]); // one opened row is not multi-selection
    EXPECT_FALSE(HistoryListRules::isMultiSelectActive(m_history));

    m_page.selectAllRecordings();
    ASSERT_TRUE(test::waitUntil([&] { return m_history.isSelectAllMode(); }));
    // Mode and total are waited for separately, because the count below is computed from the
    // total.
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectAllCount() == 10; }));
    for (int i : {0, 3, 5})
        m_history.toggleSelectAllExclusion(rows[i]);
    // Ten rows in total less the three excluded ones leaves seven.
    EXPECT_EQ(HistoryListRules::selectedCount(m_history), 7);
    m_page.clearPageSelection();
    EXPECT_FALSE(HistoryListRules::isMultiSelectActive(m_history));
}

TEST_F(HistoryPageControllerTest, EscapeIsTakenOnlyInTheWindowThatShowsThePage)
{
    const auto rows = loadRows(3);
    EscapeCounter settingsWindow;
    // A plain child widget ignores keys, so a press sent to it that the controller does not take
    // ends up in settingsWindow.escapes. The parent owns it and deletes it.
    auto* page = new QWidget(&settingsWindow);
    EscapeCounter dialog;
    settingsWindow.show();
    dialog.show();
    m_page.pageShown(page);
    ASSERT_TRUE(test::waitUntil([&] { return !m_page.isSearching(); }));
    EXPECT_TRUE(m_page.isEventFilterInstalled());

    m_history.toggleSelection(rows[0]);
    m_history.toggleSelection(rows[1]);
    // Escape in a dialog of the application reaches the dialog.
    pressEscape(&dialog);
    EXPECT_EQ(dialog.escapes, 1);
    EXPECT_EQ(m_history.selectedRecordingIDs().size(), 2);

    // Shift+Escape in the settings window is the page's: the selection goes.
    pressEscape(page, Qt::ShiftModifier);
    // Zero shows that the filter consumed the press; otherwise it would have climbed from the page
    // to its window.
    EXPECT_EQ(settingsWindow.escapes, 0);
    EXPECT_TRUE(m_history.selectedRecordingIDs().isEmpty());

    // With the search field focused Escape goes on to the field.
    m_history.toggleSelection(rows[2]);
    m_page.setSearchFieldFocused(true);
    pressEscape(page);
    EXPECT_EQ(settingsWindow.escapes, 1);
    EXPECT_EQ(m_history.selectedRecordingIDs().size(), 1);
    m_page.setSearchFieldFocused(false);

    // An open details sheet closes first, and alone.
    m_history.selectRecording(rows[2]);
    m_page.setInfoSheetRecording(rows[2]);
    pressEscape(page);
    EXPECT_FALSE(m_page.infoSheetRecording());
    // One Escape undoes one layer: the sheet is gone, but the opened row stays selected until
    // another press.
    EXPECT_TRUE(m_history.selectedRecording());

    // Leaving the page removes the filter: Escape is the window's again.
    m_page.pageHidden();
    EXPECT_FALSE(m_page.isEventFilterInstalled());
    pressEscape(page);
    // The second count comes from this press. The first was the one with the search field focused;
    // those the page consumed were never counted.
    EXPECT_EQ(settingsWindow.escapes, 2);
}

TEST_F(HistoryPageControllerTest, BulkDeleteAnnouncesOnlyTheRecordingsThatWentAndTellsTheFailure)
{
    const auto rows = loadRows(4);
    const QString stuck = rows[1].folderPath;
    // Fails for the one chosen folder without touching the disk and really removes the others. The
    // path is captured by value because the store keeps the remover longer than this test's locals
    // live.
    m_history.setFolderRemover(
        [stuck](const QString& folder) { return folder != stuck && QDir(folder).removeRecursively(); });
    QList<QVariant> announced;
    QObject context;
    m_center.addObserver(QString(notifications::recordingDeleted), &context,
                         [&](const Notification& note) { announced << note.object; });
    QStringList failures;
    QObject::connect(&m_page, &HistoryPageController::deletionFailed,
                     [&](const QString& message) { failures << message; });

    for (int i : {0, 1, 2})
        m_history.toggleSelection(rows[i]);
    m_page.deleteSelectedRecordings();
    EXPECT_TRUE(m_history.selectedRecordingIDs().isEmpty()); // cleared before deleting
    QList<QUuid> bulk;
    // Notifications under this name may carry other payloads, so the loop picks out a non-empty
    // list of ids and skips the rest.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QVariant& object : announced)
            if (object.canConvert<QList<QUuid>>() && !object.value<QList<QUuid>>().isEmpty())
                bulk = object.value<QList<QUuid>>();
        return !bulk.isEmpty();
    }));
    // The failed row is left out of the announcement, and the ids keep the order of the rows.
    EXPECT_EQ(bulk, (QList<QUuid>{rows[0].id, rows[2].id}));
    // Fatal on purpose, since the next line indexes the list.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QFileInfo(stuck).fileName()));
    EXPECT_FALSE(QFileInfo::exists(rows[0].folderPath));
    EXPECT_TRUE(QFileInfo::exists(stuck));
    QList<QUuid> listed;
    for (const auto& recording : m_history.recordings())
        listed << recording.id;
    // The row whose folder could not be removed stays listed, beside the one that was never
    // selected.
    EXPECT_EQ(listed, (QList<QUuid>{rows[1].id, rows[3].id}));
}

TEST_F(HistoryPageControllerTest, CopiesOnceAndShowsTheCheckmarkForOneSecond)
{
    const auto rows = loadRows(3, QStringLiteral("note"));
    // Select-all reads the texts from the database, so the second click
    // comes while the first copy still runs.
    m_page.selectAllRecordings();
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectAllCount() == 3; }));
    // The middle of three rows is "note 1" whether the list runs oldest or newest first, so the
    // text checks below do not depend on the sort direction.
    m_history.toggleSelectAllExclusion(rows[1]);
    m_page.copySelectedRecordings();
    EXPECT_TRUE(m_page.isCopying());
    m_page.copySelectedRecordings();
    ASSERT_TRUE(test::waitUntil([&] { return m_page.didCopy(); }));
    // Gives a second, unwanted write time to arrive; checking the count at once could miss it.
    test::spinFor(50);
    ASSERT_EQ(m_clipboard.writes.size(), 1);
    EXPECT_FALSE(m_clipboard.lastTransient);
    EXPECT_TRUE(m_clipboard.writes[0].contains(QStringLiteral("note 0")));
    EXPECT_TRUE(m_clipboard.writes[0].contains(QStringLiteral("note 2")));
    EXPECT_FALSE(m_clipboard.writes[0].contains(QStringLiteral("note 1")));
    // The second is measured on m_clock: the checkmark is still there at 0.99 s and gone at 1.01
    // s. The 50 ms spun above must not count towards it, or it would already be gone here.
    m_clock.advance(0.99);
    EXPECT_TRUE(m_page.didCopy());
    m_clock.advance(0.02);
    EXPECT_FALSE(m_page.didCopy());
    EXPECT_TRUE(m_history.isSelectAllMode()); // the selection stays
}

TEST_F(HistoryPageControllerTest, CopyOfRecordingsWithoutTextLeavesTheClipboardAlone)
{
    add(0, QStringLiteral("   "));
    add(1, QString());
    test::finish(m_history.search(QString(), true));
    const auto rows = m_history.allGroupedRecordings();
    // Recordings without text are still listed and can be selected; the copy is where they drop
    // out.
    ASSERT_EQ(rows.size(), 2);
    for (const auto& row : rows)
        m_history.toggleSelection(row);
    // Recordings whose text is only blanks export nothing.
    m_page.copySelectedRecordings();
    ASSERT_TRUE(test::waitUntil([&] { return !m_page.isCopying(); }));
    // isCopying() may already be false at the first look, so a little extra time is given for a
    // stray write to show up.
    test::spinFor(20);
    EXPECT_TRUE(m_clipboard.writes.isEmpty());
    EXPECT_FALSE(m_page.didCopy());
}

TEST_F(HistoryPageControllerTest, BackToHomeAsksForTheHomeTab)
{
    int opens = 0;
    QObject context;
    m_center.addObserver(QString(notifications::openSettingsWindow), &context, [&](const Notification&) { ++opens; });
    m_page.goBackToHome();
    // The tab goes through the callback in dependencies() and the window request through the
    // notification center. The tab has to be set by the time the request is seen.
    ASSERT_TRUE(test::waitUntil([&] { return opens == 1; }));
    EXPECT_EQ(m_pendingTab, QStringLiteral("home"));
}

} // namespace
} // namespace velm
