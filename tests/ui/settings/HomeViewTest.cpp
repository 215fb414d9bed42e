/*
 * Runs the home page and its recent-recordings section on a real history manager over a temporary
 * database, with simple doubles for the rows. A test writes recordings to disk and database,
 * triggers a reload, and waits for the history to publish its list before reading the rows. Taps
 * go through the actions the section gave each row to the history's selection, and come back to
 * the rows as selected or not. The history may still be working when a test body ends, so the
 * teardown waits for it to fall idle.
 */
#include "ui/settings/HomeView.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataParts.h"
#include "history/RecordingMetadataWriter.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/settings/RecentRecordingsView.h"
#include "ui/settings/TopBar.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A history row standing in for the history views' own: it shows the
/// recording's text and keeps what the section asked of it.
class RecordingRowDouble final : public QWidget, public HistoryRow {
public:
    // In the initialiser list the argument hides the member of the same name, so it is the
    // parameter that is moved into the member.
    RecordingRowDouble(Recording recording, Actions actions, QWidget* parent)
        : QWidget(parent), actions(std::move(actions)), m_recording(std::move(recording))
    {
    }
    QWidget* rowWidget() override { return this; }
    const Recording& recording() const override { return m_recording; }
    // The recording passed along is kept, so a test can check which one the section opened the row
    // with. The last argument plays no part here.
    void setSelected(bool selected, std::optional<Recording> selectedRecording, bool) override
    {
        m_selected = selected;
        openedWith = std::move(selectedRecording);
    }
    bool isSelected() const override { return m_selected; }
    void setAnySelected(bool any) override { anySelected = any; }
    // A recording without metadata gives an empty text, so it can be listed without a special
    // case.
    QString text() const { return m_recording.metadata ? m_recording.metadata->rawResult : QString(); }

    Actions actions;
    std::optional<Recording> openedWith;
    bool anySelected = false;

private:
    Recording m_recording;
    bool m_selected = false;
};

// The section calls this for each recording it lists. The new row belongs to the parent widget,
// which deletes it.
HistoryRow::Factory rowDoubles()
{
    return [](const Recording& recording, HistoryRow::Actions actions, QWidget* parent) -> HistoryRow* {
        return new RecordingRowDouble(recording, std::move(actions), parent);
    };
}

// The cast holds because the views here are built with the factory above, which makes nothing but
// doubles. An index past the end gives null, so tests assert the number of rows before they use
// one.
RecordingRowDouble* rowAt(const RecentRecordingsView& view, qsizetype index)
{
    return static_cast<RecordingRowDouble*>(view.rows().value(index));
}

class HomeSectionTest : public ::testing::Test {
protected:
    // The repository and the history are built with the fixture, on a database that is opened only
    // here, so no test may touch them earlier.
    void SetUp() override { ASSERT_TRUE(m_database.open()); }
    void TearDown() override
    {
        // A read still running would use the database and repository that are destroyed right
        // after this.
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
    }

    // The minute decides both the order and the folder name, so each recording in a test needs its
    // own. Minute 0 is 09:00 and minute 100 is 10:40. The saved row is returned so that a test can
    // find it in the table again.
    RecordingTable add(int minutes, const QString& text, const QString& kind = RecordingKindText::dictation)
    {
        // A fixed UTC time keeps the folder names the same whatever the clock or time zone of the
        // machine.
        const QDateTime when = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()).addSecs(minutes * 60);
        const QString folder = QDir(m_recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        QDir().mkpath(folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.rawResult = text;
        metadata.kind = recordingKindFromText(kind);
        m_writer.write(folder, metadata);
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
        return *m_repository.saveRecording(row, {row.id, folder});
    }

    // Only the first line of each text is taken, so "dictation 6\nsecond line" becomes "dictation
    // 6".
    QStringList shownLines(const RecentRecordingsView& view) const
    {
        QStringList lines;
        for (HistoryRow* row : view.rows())
            lines << static_cast<RecordingRowDouble*>(row)->text().section(QLatin1Char('\n'), 0, 0);
        return lines;
    }

    /// Waits for the section's next published list.
    bool reloaded(RecentRecordingsView& view, const std::function<void()>& cause)
    {
        // The spy is set up before the cause runs, so a list published during that very call is
        // not missed. The published list may also be a failed read; the caller checks which it
        // was.
        QSignalSpy published(&m_history, &HistoryManager::recentRecordingsChanged);
        cause();
        (void)view;
        return test::waitUntil([&] { return !published.isEmpty(); });
    }

    test::TempDir m_dir;
    // The paths and the objects below are built from the members above them, so this order of
    // declaration has to stay.
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_bus;
    RecordingRepository m_repository{m_database, &m_bus};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_bus, m_writer, m_recordings};
};

TEST_F(HomeSectionTest, TheFiveNewestDictationsAndNoMeetings)
{
    // The dictations lie at 09:00 to 09:06 and the meeting at 10:40, later than all of them. If
    // the limit of five were applied before meetings are left out, only four dictations would
    // remain.
    for (int i = 0; i < 7; ++i)
        add(i, QStringLiteral("dictation %1\nsecond line").arg(i));
    add(100, QStringLiteral("the newest meeting"), RecordingKindText::meeting);

    RecentRecordingsView view(m_history, m_bus, rowDoubles());
    // Nothing but showing the view triggers this first load.
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    EXPECT_EQ(shownLines(view),
              (QStringList{"dictation 6", "dictation 5", "dictation 4", "dictation 3", "dictation 2"}));
    EXPECT_FALSE(view.isEmptyStateShown());
    EXPECT_FALSE(view.isReadErrorShown());

    // "See all" asks for the history page.
    QSignalSpy history(&view, &RecentRecordingsView::historyRequested);
    view.seeAllButton()->click();
    EXPECT_EQ(history.size(), 1);
}

TEST_F(HomeSectionTest, ReloadsWhenARecordingIsSavedOrDeleted)
{
    add(0, QStringLiteral("first"));
    RecentRecordingsView view(m_history, m_bus, rowDoubles());
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    EXPECT_EQ(shownLines(view), QStringList{"first"});

    const RecordingTable second = add(1, QStringLiteral("second"));
    ASSERT_TRUE(reloaded(view, [&] { m_bus.post(QString(notifications::recordingSaved)); }));
    EXPECT_EQ(shownLines(view), (QStringList{"second", "first"}));

    // The row is removed by plain SQL, past the repository, so the notification posted below is
    // what tells the section about it.
    m_database.queue()->write([&](SqlConnection& db) {
        db.execute(QStringLiteral("DELETE FROM recording WHERE folderName = ?"), {second.folderName});
    });
    ASSERT_TRUE(reloaded(view, [&] { m_bus.post(QString(notifications::recordingDeleted)); }));
    EXPECT_EQ(shownLines(view), QStringList{"first"});
}

TEST_F(HomeSectionTest, AnEmptyHistorySaysSoAndAFailedReadSaysThatInstead)
{
    RecentRecordingsView view(m_history, m_bus, rowDoubles());
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    // The empty text may show only after a read that succeeded and found nothing, which is why the
    // error flag is checked along with it.
    EXPECT_TRUE(view.isEmptyStateShown());
    EXPECT_EQ(view.emptyState()->text(), "Your recordings will show up here.");
    EXPECT_FALSE(view.isReadErrorShown());

    add(0, QStringLiteral("kept"));
    ASSERT_TRUE(reloaded(view, [&] { view.reload(); }));
    ASSERT_EQ(shownLines(view), QStringList{"kept"});

    // With its table renamed, the next read fails while the database itself stays open. The row
    // loaded before is needed to see what becomes of the list.
    m_database.queue()->write(
        [](SqlConnection& db) { db.execute(QStringLiteral("ALTER TABLE recording RENAME TO recording_gone")); });
    // A failed read is published as well; without that the section would not learn of it and this
    // wait would run out.
    ASSERT_TRUE(reloaded(view, [&] { view.reload(); }));
    EXPECT_TRUE(view.isReadErrorShown());
    EXPECT_FALSE(view.isEmptyStateShown());
    // The last good list stays beside the error, so a passing failure does not empty the section.
    EXPECT_EQ(shownLines(view), QStringList{"kept"});
    // The failure says why.
    EXPECT_TRUE(view.readError()->text().startsWith("Recent recordings could not be read: "));
    // These words are SQLite's own message, so the label carries the cause and not just a general
    // text.
    EXPECT_TRUE(view.readError()->text().contains("no such table")) << view.readError()->text().toStdString();
}

TEST_F(HomeSectionTest, RowsWhoseFoldersAreGoneListWithoutAnyFailureText)
{
    // Rows indexed earlier whose folders have since gone are still rows the
    // database gave: a good read, with no failure text even on the hidden
    // label (accessibility tools read hidden labels too).
    for (int i = 0; i < 3; ++i)
        add(i, QStringLiteral("dictation %1").arg(i));
    // Only the folders go; the three rows stay in the database.
    ASSERT_TRUE(QDir(m_recordings).removeRecursively());
    RecentRecordingsView view(m_history, m_bus, rowDoubles());
    // The label has to be empty before the first load too, not only after a good one.
    EXPECT_TRUE(view.readError()->text().isEmpty());
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    EXPECT_EQ(view.rows().size(), 3);
    EXPECT_FALSE(view.isReadErrorShown());
    EXPECT_FALSE(view.isEmptyStateShown());
    EXPECT_TRUE(view.readError()->text().isEmpty()) << view.readError()->text().toStdString();
}

TEST_F(HomeSectionTest, ARowOpensAndClosesThroughTheHistorysSelection)
{
    add(0, QStringLiteral("older"));
    add(1, QStringLiteral("newer"));
    RecentRecordingsView view(m_history, m_bus, rowDoubles());
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    // The newest comes first: row 0 is "newer" and row 1 is "older".
    ASSERT_EQ(view.rows().size(), 2);

    QSignalSpy selections(&m_history, &HistoryManager::selectionChanged);
    // The tap calls the action the section gave the row. The selection follows later, hence the
    // wait.
    rowAt(view, 1)->actions.tapCollapsed();
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    EXPECT_EQ(m_history.selectedRecording()->id, rowAt(view, 1)->recording().id);
    EXPECT_TRUE(rowAt(view, 1)->isSelected());
    ASSERT_TRUE(rowAt(view, 1)->openedWith);
    EXPECT_EQ(rowAt(view, 1)->openedWith->id, rowAt(view, 1)->recording().id);
    EXPECT_FALSE(rowAt(view, 0)->isSelected());
    // The other row stays closed but is told that some row is open.
    EXPECT_TRUE(rowAt(view, 0)->anySelected);

    // Opening the open row again changes nothing.
    const qsizetype changes = selections.size();
    rowAt(view, 1)->actions.tapCollapsed();
    // Time for an unwanted change to arrive: an opening comes with a delay, so checking straight
    // away would prove nothing.
    test::spinFor(50);
    EXPECT_EQ(selections.size(), changes);

    // A tap on the open row's content closes it. Unlike opening, this is done when the call
    // returns, so no wait is needed.
    rowAt(view, 1)->actions.tapContent();
    EXPECT_FALSE(m_history.selectedRecording().has_value());
    EXPECT_FALSE(rowAt(view, 1)->isSelected());
    EXPECT_FALSE(rowAt(view, 0)->anySelected);
}

TEST_F(HomeSectionTest, MultipleSelectionFromARowGoesToTheHistoryPageWithOnlyThatRecording)
{
    add(0, QStringLiteral("older"));
    add(1, QStringLiteral("newer"));
    RecentRecordingsView view(m_history, m_bus, rowDoubles());
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    ASSERT_EQ(view.rows().size(), 2);
    // Row 0 is opened first so that there is an open recording for the multiple selection to
    // clear.
    rowAt(view, 0)->actions.tapCollapsed();
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));

    QSignalSpy history(&view, &RecentRecordingsView::historyRequested);
    rowAt(view, 1)->actions.enterMultiSelect();
    EXPECT_EQ(history.size(), 1);
    EXPECT_FALSE(m_history.selectedRecording().has_value());
    // Only the row that asked is in the set; the recording that was open before must not be
    // carried over.
    EXPECT_EQ(m_history.selectedRecordingIDSet(), QSet<QUuid>{rowAt(view, 1)->recording().id});
}

TEST_F(HomeSectionTest, TheHomePageHasItsBarAndAMicrophoneSlot)
{
    // No microphone factory is given here, so the bar must hold a slot of its own in that place.
    HomeView home(m_history, m_bus, {});
    EXPECT_EQ(home.title(), "Home");
    ASSERT_TRUE(home.topBar()->trailing());
    EXPECT_EQ(home.topBar()->trailing()->objectName(), "AudioDeviceButtonSlot");
    QSignalSpy asked(&home, &SettingsPage::tabRequested);
    // The click passes through two objects: the section asks for the history, and the page turns
    // that into a request for the history tab.
    home.recentRecordings()->seeAllButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<SettingsViewTab>(), SettingsViewTab::history);

    // With a factory, the widget it returns takes the place of the slot. A plain label will do, as
    // the factory returns just a QWidget.
    HomeView withButton(m_history, m_bus, {[](QWidget* parent) {
                            auto* button = new QLabel(QStringLiteral("mic"), parent);
                            button->setObjectName(QStringLiteral("Microphone"));
                            return static_cast<QWidget*>(button);
                        }});
    EXPECT_EQ(withButton.topBar()->trailing()->objectName(), "Microphone");
}

} // namespace
