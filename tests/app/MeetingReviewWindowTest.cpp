// The review window of a saved meeting as the composition root builds it:
// the real window, toolbar and panel over the real history manager.
#include "app/MeetingWindowsWiring.h"

#include "../meeting/MeetingManagerFixture.h"
#include "../ui/meeting/notes/MeetingDetailsServices.h"
#include "history/HistoryManager.h"
#include "ui/meeting/MeetingViewsQuitParticipant.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/panel/Panel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace velm {
namespace {

class MeetingReviewWindowTest : public MeetingManagerTest {
protected:
    void TearDown() override
    {
        m_windows.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Panel*>(widget))
                delete widget;
        }
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
        MeetingManagerTest::TearDown();
    }
    /// The first visible widget of that type in any top-level window.
    template <typename Widget> static Widget* shown()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (Widget* found : window->findChildren<Widget*>())
                if (found->isVisible())
                    return found;
        }
        return nullptr;
    }
    static bool showsText(QWidget* page, const QString& text)
    {
        const QList<QLabel*> labels = page->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](QLabel* label) { return label->isVisibleTo(page) && label->text() == text; });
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
    const QString folder = QDir(m_recordings).filePath(QStringLiteral("1714554000"));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_writer.write(folder, metadata);

    MeetingWindowsWiring::Dependencies deps{manager(), m_center, m_quit};
    deps.history = &m_history;
    deps.details.emplace(m_details.dependencies());
    m_windows = std::make_unique<MeetingWindowsWiring>(std::move(deps));
    m_windows->showReview(Recording::fromFolder(folder));

    MeetingToolbar* bar = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (bar = shown<MeetingToolbar>()) && bar->actionsButton()->isVisible(); }));
    QWidget* window = bar->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    MeetingTranscriptPanel* panel = window->findChild<MeetingTranscriptPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->infoPage(), nullptr);

    // More, then "Recording info", with the mouse.
    MeetingActionsButton* more = bar->actionsButton();
    const QPoint at = more->mapTo(window, more->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    MeetingToolbarMenu* menu = bar->actionsMenu();
    ASSERT_TRUE(test::waitUntil([&] { return menu->isOpen() && menu->panel() && menu->content(); }));
    int row = -1;
    for (int i = 0; i < menu->content()->rowCount(); ++i) {
        if (menu->content()->entry(i).label == QLatin1String("Recording info"))
            row = i;
    }
    ASSERT_GE(row, 0) << "no Recording info in the More menu";
    const QPoint onRow = menu->content()->mapTo(menu->panel(), menu->content()->rowRect(row).center().toPoint());
    QTest::mouseClick(menu->panel()->windowHandle(), Qt::LeftButton, {}, onRow);

    ASSERT_TRUE(test::waitUntil([&] { return panel->infoPage() && panel->infoPage()->isVisible(); }))
        << "the item did not open the recording information";
    EXPECT_FALSE(panel->transcriptView().isVisible()) << "the transcript shows in its place";
    EXPECT_TRUE(showsText(panel->infoPage(), QStringLiteral("2 invited")));
}

} // namespace
} // namespace velm
