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

class HomeSectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_database.open()); }
    void TearDown() override
    {
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
    }

    RecordingTable add(int minutes, const QString& text, const QString& kind = RecordingKindText::dictation)
    {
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

    QStringList shownLines(const RecentRecordingsView& view) const
    {
        QStringList lines;
        for (const RecentRecordingRow* row : view.rows())
            lines << row->lineText();
        return lines;
    }

    /// Waits for the section's next published list.
    bool reloaded(RecentRecordingsView& view, const std::function<void()>& cause)
    {
        QSignalSpy published(&m_history, &HistoryManager::recentRecordingsChanged);
        cause();
        (void)view;
        return test::waitUntil([&] { return !published.isEmpty(); });
    }

    test::TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_bus;
    RecordingRepository m_repository{m_database, &m_bus};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_bus, m_writer, m_recordings};
};

TEST_F(HomeSectionTest, TheFiveNewestDictationsAndNoMeetings)
{
    for (int i = 0; i < 7; ++i)
        add(i, QStringLiteral("dictation %1\nsecond line").arg(i));
    add(100, QStringLiteral("the newest meeting"), RecordingKindText::meeting);

    RecentRecordingsView view(m_history, m_bus);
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
    RecentRecordingsView view(m_history, m_bus);
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    EXPECT_EQ(shownLines(view), QStringList{"first"});

    const RecordingTable second = add(1, QStringLiteral("second"));
    ASSERT_TRUE(reloaded(view, [&] { m_bus.post(QString(notifications::recordingSaved)); }));
    EXPECT_EQ(shownLines(view), (QStringList{"second", "first"}));

    m_database.queue()->write([&](SqlConnection& db) {
        db.execute(QStringLiteral("DELETE FROM recording WHERE folderName = ?"), {second.folderName});
    });
    ASSERT_TRUE(reloaded(view, [&] { m_bus.post(QString(notifications::recordingDeleted)); }));
    EXPECT_EQ(shownLines(view), QStringList{"first"});
}

TEST_F(HomeSectionTest, AnEmptyHistorySaysSoAndAFailedReadSaysThatInstead)
{
    RecentRecordingsView view(m_history, m_bus);
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    EXPECT_TRUE(view.isEmptyStateShown());
    EXPECT_EQ(view.emptyState()->text(), "Your recordings will show up here.");
    EXPECT_FALSE(view.isReadErrorShown());

    add(0, QStringLiteral("kept"));
    ASSERT_TRUE(reloaded(view, [&] { view.reload(); }));
    ASSERT_EQ(shownLines(view), QStringList{"kept"});

    m_database.queue()->write(
        [](SqlConnection& db) { db.execute(QStringLiteral("ALTER TABLE recording RENAME TO recording_gone")); });
    ASSERT_TRUE(reloaded(view, [&] { view.reload(); }));
    EXPECT_TRUE(view.isReadErrorShown());
    EXPECT_FALSE(view.isEmptyStateShown());
    EXPECT_EQ(shownLines(view), QStringList{"kept"});
}

TEST_F(HomeSectionTest, TextIsDrawnPlainAndSelectingARowSelectsItInTheHistory)
{
    add(0, QStringLiteral("<b>bold?</b> & <a href='x'>link</a>"));
    RecentRecordingsView view(m_history, m_bus);
    ASSERT_TRUE(reloaded(view, [&] { view.show(); }));
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.rows().first()->lineText(), "<b>bold?</b> & <a href='x'>link</a>");

    RecentRecordingRow* row = view.rows().first();
    row->click();
    ASSERT_TRUE(test::waitUntil([&] { return m_history.selectedRecording().has_value(); }));
    EXPECT_EQ(m_history.selectedRecording()->id, view.rows().first()->recording().id);
    EXPECT_TRUE(view.rows().first()->isSelected());
    view.rows().first()->click();
    EXPECT_FALSE(m_history.selectedRecording().has_value());
}

TEST_F(HomeSectionTest, TheHomePageHasItsBarAndAMicrophoneSlot)
{
    HomeView home(m_history, m_bus, {});
    EXPECT_EQ(home.title(), "Home");
    ASSERT_TRUE(home.topBar()->trailing());
    EXPECT_EQ(home.topBar()->trailing()->objectName(), "AudioDeviceButtonSlot");
    QSignalSpy asked(&home, &SettingsPage::tabRequested);
    home.recentRecordings()->seeAllButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<SettingsViewTab>(), SettingsViewTab::history);

    HomeView withButton(m_history, m_bus, {[](QWidget* parent) {
                            auto* button = new QLabel(QStringLiteral("mic"), parent);
                            button->setObjectName(QStringLiteral("Microphone"));
                            return static_cast<QWidget*>(button);
                        }});
    EXPECT_EQ(withButton.topBar()->trailing()->objectName(), "Microphone");
}

} // namespace
