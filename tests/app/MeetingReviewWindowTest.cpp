// The review window of a saved meeting as the composition root builds it:
// the real window, toolbar and panel over the real history manager.
#include "app/MeetingWindowsWiring.h"

#include "../meeting/MeetingManagerFixture.h"
#include "../ui/meeting/notes/MeetingDetailsServices.h"
#include "MeetingRecordingInfoSteps.h"
#include "history/HistoryManager.h"
#include "ui/meeting/MeetingViewsQuitParticipant.h"
#include "ui/panel/Panel.h"

#include <QApplication>

namespace velm {
namespace {

// Runs the wiring against the base fixture's repository, notification center, writer and
// recordings folder. The history manager, details services and quit participant are members
// declared ahead of the wiring that refers to them, so they are built before it and outlive it.
class MeetingReviewWindowTest : public MeetingManagerTest {
protected:
    void TearDown() override
    {
        // The windows go first, while the history and services they were given still exist. Panels
        // left at top level are then deleted, and the history must fall idle before the base
        // fixture takes down what it works on.
        m_windows.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Panel*>(widget))
                delete widget;
        }
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
        MeetingManagerTest::TearDown();
    }
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    test::MeetingDetailsServices m_details{m_history};
    MeetingViewsQuitParticipant m_quit;
    std::unique_ptr<MeetingWindowsWiring> m_windows;
};

TEST_F(MeetingReviewWindowTest, RecordingInfoInTheMoreMenuOpensTheRecordingInformation)
{
    RecordingMetadata metadata;
    metadata.datetime = formatRecordingDate(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
    metadata.kind = RecordingKind::meeting;
    metadata.duration = 60000;
    metadata.title = QStringLiteral("Planning");
    metadata.calendarEventTitle = QStringLiteral("Planning");
    metadata.attendees = QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")};
    metadata.segments = {{.text = "Hello there", .start = 0, .end = 4, .speaker = 0}};
    // The folder name is the start time in Unix seconds: 2024-05-01 09:00 UTC is 1714554000,
    // matching the datetime above.
    const QString folder = QDir(m_recordings).filePath(QStringLiteral("1714554000"));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_writer.write(folder, metadata);

    MeetingWindowsWiring::Dependencies deps{manager(), m_center, m_quit};
    deps.history = &m_history;
    deps.details.emplace(m_details.dependencies());
    m_windows = std::make_unique<MeetingWindowsWiring>(std::move(deps));
    // The recording is made from the folder path alone, so the metadata has to be written before
    // this call.
    m_windows->showReview(Recording::fromFolder(folder));

    MeetingToolbar* bar = nullptr;
    // The polled lambda also assigns the toolbar, so it is non-null once the wait succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return (bar = test::shownMeetingToolbar()) != nullptr; }));
    // The two attendees written above give "2 invited".
    EXPECT_TRUE(test::choosingRecordingInfoShowsIt(*bar, QStringLiteral("2 invited")));
}

} // namespace
} // namespace velm
