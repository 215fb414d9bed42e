// The Meetings page off screen, on a real history and a scripted session
// controller: day sections, the live card, the header, the sheet and the
// preloader.
#include "MeetingsListFixture.h"
#include "support/GlyphContrast.h"
#include "support/GuiThreadWatchdog.h"
#include "support/QtMessageCapture.h"

#include "../../kit/ManualScheduler.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/meeting/list/MeetingCardTransition.h"
#include "ui/meeting/list/MeetingCurrentCard.h"
#include "ui/meeting/list/MeetingRow.h"
#include "ui/meeting/list/MeetingSuggestionPopup.h"
#include "ui/meeting/list/MeetingsEmptyState.h"
#include "ui/meeting/list/MeetingsListBody.h"
#include "ui/meeting/list/MeetingsListController.h"
#include "ui/meeting/list/MeetingsListLiveState.h"
#include "ui/meeting/list/MeetingsListView.h"
#include "ui/dialogs/SectionLabel.h"
#include "ui/settings/SettingsScrollView.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace velm {
namespace {

using State = MeetingsListLiveSource::State;

// Common ground for the page's tests: a real history and database in a temporary folder, a
// scripted live source, a hand-driven clock and ports that only record their calls. Each test
// keeps its view as a local variable, so the view goes before the members it points into; a view
// stored longer than the test body would be left with dangling references.
class MeetingsListViewTest : public ::testing::Test {
protected:
    // Runs before any test body makes a view, which matters because the row fonts are fixed at
    // their first use. The fixture's members exist by then, but none of them is a widget.
    void SetUp() override { test::pinMeetingsListTestFont(); }

    // Counts explicit openings of the tour; m_tourVisits counts the offers made when the page is
    // shown. They are kept apart so a test can tell a click from a visit.
    int m_tourOpenings = 0;
    int m_tourVisits = 0;

    // Builds the page without showing it. Which ports are set decides what the page offers:
    // without the sheet and tour ports the gear and info buttons do not exist, and without the
    // review port the rows have no action and are no Tab stops. Callers therefore pick the flags
    // by the behaviour they check.
    std::unique_ptr<MeetingsListView> makeView(bool withSheet = true, bool withReview = false)
    {
        MeetingsListPorts ports;
        // The callback does nothing; its mere presence gives the rows an action, which is what
        // makes them take the focus by Tab.
        if (withReview)
            ports.showReview = [](const Recording&, const QString&) {};
        ports.setScreenVisible = [this](bool visible) { m_visibility << visible; };
        ports.preloadIfVisible = [this] { ++m_preloads; };
        ports.newRecording = [this] { ++m_newRecordings; };
        if (withSheet) {
            ports.showTour = [this] { ++m_tourOpenings; };
            ports.showTourIfNeeded = [this] { ++m_tourVisits; };
        }
        // The label is made without a parent, so whoever calls this port has to take it over. Its
        // object name is how a test finds it again under the view, which also proves that it was
        // placed there.
        if (withSheet)
            ports.makeSettingsSheet = [this](QWidget*, bool scrollToAgents) {
                m_sheetScrolls << scrollToAgents;
                auto* content = new QLabel(QStringLiteral("meeting settings"));
                content->setObjectName(QStringLiteral("SheetContent"));
                return content;
            };
        // The view works on the fixture's own history, source, clock and setup, so what a test
        // changes there reaches the page. The ports are moved in, but their lambdas still point at
        // this fixture.
        auto view = std::make_unique<MeetingsListView>(MeetingsListView::Dependencies{
            m_store.history, m_store.center, m_source, std::move(ports), nullptr, &m_clock, nullptr, &m_setup});
        // A fixed size, since the number of rows made at first depends on the height and the
        // header's layout on the width.
        view->resize(760, 600);
        return view;
    }
    // Saves three meetings of 20 minutes each, listed newest first: rows 0, 1 and 2 are "Budget
    // planning", "Hiring loop" and the untitled one. Tests index the rows by this order. The
    // meetings go straight to the repository, so call this before the view loads, or reload
    // afterwards.
    void addFixtures()
    {
        // One reading of the clock dates all three meetings. At 00:04 the day is 240 seconds old,
        // so the smaller of 600 and 240 is taken and the first meeting lands on 00:00 of the same
        // day; at noon it lands on 11:50.
        const QDateTime now = QDateTime::currentDateTime();
        // Ten minutes ago, or at midnight when the day is younger: still today.
        const QDateTime earlierToday = now.addSecs(-std::min<qint64>(600, QTime(0, 0).secsTo(now.time())));
        m_store.addMeeting(earlierToday, [](RecordingMetadata& m) { m.title = QStringLiteral("Budget planning"); });
        m_store.addMeeting(now.addDays(-1), [](RecordingMetadata& m) {
            m.title = QStringLiteral("Hiring loop");
            // The heading is there to be skipped: the row's preview is expected to start at the
            // first line of text after it.
            m.llmResult = QStringLiteral("# Notes\nWe hire two people.");
        });
        // Left without a title, so its row has to fall back to "Meeting". Nine days back keeps it
        // out of both "Today" and "Yesterday", which gives a third section.
        m_store.addMeeting(now.addDays(-9));
    }

    // Declared before the source, clock and setup, so it is destroyed after them. Its destructor
    // waits until the history is no longer busy, so work started by a test ends before the
    // database and the folder go.
    test::MeetingsListHistory m_store;
    // Idle until a test says otherwise, so a new view starts without a live card. Changed fields
    // reach the page only after announce().
    test::ScriptedMeetingsListSource m_source;
    // Stands in for the timer behind the search field: typed text is applied once a test advances
    // this clock, so no test has to sit through the real delay.
    test::ManualScheduler m_clock;
    // Each value the page passed to setScreenVisible, in order, so that a doubled or missing call
    // shows as well as a wrong one.
    QList<bool> m_visibility;
    // One entry for each time the sheet's content was made, holding whether it was asked to scroll
    // to the agents.
    QList<bool> m_sheetScrolls;
    int m_preloads = 0;
    int m_newRecordings = 0;
    test::FixedMeetingSetup m_setup;
};

// Covers the plain page: order of the rows, fallback title, preview, section names and which
// header button shows.
TEST_F(MeetingsListViewTest, ShowsTheMeetingsInDaySectionsWithTheirTitlesAndPreviews)
{
    addFixtures();
    auto view = makeView();
    view->show();
    // The history loads while the event loop runs, so there are no rows right after show().
    // Asserting the count first also keeps the indexing below in range.
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
    const QList<MeetingRow*> rows = view->body()->rows();
    EXPECT_EQ(rows[0]->shownTitle(), QStringLiteral("Budget planning"));
    EXPECT_EQ(rows[1]->shownTitle(), QStringLiteral("Hiring loop"));
    EXPECT_EQ(rows[1]->preview(), QStringLiteral("We hire two people."));
    EXPECT_EQ(rows[2]->shownTitle(), QStringLiteral("Meeting"));
    const QStringList sections = view->body()->sectionTitles();
    // The third section's name depends on today's date, so only the number of sections and the
    // first two names are checked.
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0], QStringLiteral("Today"));
    EXPECT_EQ(sections[1], QStringLiteral("Yesterday"));
    EXPECT_EQ(view->emptyState(), nullptr);
    // isVisibleTo asks whether the button would show with its view, so the answer does not depend
    // on the state of the window itself.
    EXPECT_TRUE(view->newRecordingButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->setUpButton()->isVisibleTo(view.get()));
    // Rows open nothing until the review window exists: no hand cursor.
    EXPECT_FALSE(rows[0]->hasAction());
    EXPECT_EQ(rows[0]->cursor().shape(), Qt::ArrowCursor);
}

// What a row says beside its title (its time, its first line of notes) and
// the day above the rows read at 4.5:1 as drawn, light and dark.
TEST_F(MeetingsListViewTest, TheRowsTimesPreviewsAndTheDayReadAtFourAndAHalfToOne)
{
    addFixtures();
    // A new view for each theme: the palette is set before show(), so the rows are made and
    // painted with the colours under test.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto view = makeView();
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        view->setPalette(palette);
        view->show();
        ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
        const QList<MeetingRow*> rows = view->body()->rows();
        MeetingRow* row = rows[1]; // "Hiring loop", with a line of notes
        ASSERT_FALSE(row->preview().isEmpty());
        // A grabbed row is drawn with its window background, so the text is measured against the
        // palette's colour and not against an empty picture.
        const QImage picture = row->grab().toImage();
        const int padding = MeetingRow::kPadding;
        // The time sits at the trailing edge of the title's line; the
        // preview fills the lines below it.
        const QRect time(row->width() - padding - 90, padding, 90, 16);
        // Starts 20 pixels below the padding, clear of the title's line, and ends 4 pixels above
        // the row's bottom: padding + 20 + (height - padding - 24) = height - 4. Text of the title
        // inside this area would hide a preview that is too faint.
        const QRect preview(padding, padding + 20, row->width() / 2, row->height() - padding - 24);
        EXPECT_GE(test::glyphContrast(picture, time), 4.5) << "the time";
        EXPECT_GE(test::glyphContrast(picture, preview), 4.5) << "the first line of the notes";

        const QList<SectionLabel*> days = view->body()->findChildren<SectionLabel*>();
        ASSERT_FALSE(days.isEmpty());
        SectionLabel* today = days.first();
        // Guards the choice of the first label: if the children came in another order, the
        // contrast would be measured on the wrong text.
        ASSERT_EQ(today->text(), QStringLiteral("Today"));
        // The day is drawn on the page: grab it with what lies under it.
        const QImage page = view->grab().toImage();
        // The label's place is mapped into the view, because the picture was taken of the whole
        // view and the label's own coordinates start at its parent.
        const QRect dayArea(today->mapTo(view.get(), QPoint(0, 0)), today->size());
        EXPECT_GE(test::glyphContrast(page, dayArea), 4.5) << "the day";
    }
}

// Notes written after a meeting was listed (their title, their first line)
// show in its row; the other rows stay as they were made.
TEST_F(MeetingsListViewTest, AMeetingsLaterTitleAndNotesShowInItsRow)
{
    addFixtures();
    auto view = makeView();
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
    // A pointer alone could match a new row made at the freed address.
    const QPointer<MeetingRow> untouched(view->body()->rows()[1]);
    // The history lists the newest meeting first, so this is the one behind row 0.
    const Recording first = m_store.history.meetingRecordings().first();
    // The task runs on while the event loop turns, so it is held here until isReady() is true; the
    // shared pointer keeps it alive through the wait below.
    auto saving = std::make_shared<QCoro::Task<bool>>(m_store.history.updateMeetingSummary(
        first, QStringLiteral("Zephyrine launch"), QStringLiteral("# Zephyrine launch\nThe release ships on Friday."),
        std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(test::waitUntil([&] { return saving->isReady(); }));
    // A finished save is not yet a changed row: the page learns of it separately, so the row needs
    // a wait of its own.
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<MeetingRow*> rows = view->body()->rows();
        return rows.size() == 3 && rows[0]->shownTitle() == QStringLiteral("Zephyrine launch");
    })) << "the row kept the title it was made with";
    // The notes' heading repeats the title, and the preview passes over it to the first line of
    // text.
    EXPECT_EQ(view->body()->rows()[0]->preview(), QStringLiteral("The release ships on Friday."));
    ASSERT_FALSE(untouched.isNull()) << "the row after the changed one was made again";
    EXPECT_EQ(view->body()->rows()[1], untouched.data());
}

// A row made again while the keyboard is on it (its notes arrived) hands
// the focus to the row that takes its place.
TEST_F(MeetingsListViewTest, ARowMadeAgainUnderTheFocusKeepsIt)
{
    addFixtures();
    auto view = makeView(true, true); // rows that open their meeting are Tab stops
    view->show();
    // Qt gives a widget the keyboard focus only in an active window, so hasFocus() below would
    // fail without this.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
    MeetingRow* focused = view->body()->rows()[0];
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    ASSERT_TRUE(focused->focusPolicy() & Qt::TabFocus);
    const QPointer<MeetingRow> old(focused);
    const Recording first = m_store.history.meetingRecordings().first();
    auto saving = std::make_shared<QCoro::Task<bool>>(m_store.history.updateMeetingSummary(
        first, QStringLiteral("Zephyrine launch"), QStringLiteral("# Zephyrine launch\nThe release ships on Friday."),
        std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(test::waitUntil([&] { return saving->isReady(); }));
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<MeetingRow*> rows = view->body()->rows();
        return rows.size() == 3 && rows[0]->shownTitle() == QStringLiteral("Zephyrine launch");
    }));
    // The guarded pointer turns null when the old row is deleted. Had the page updated the row in
    // place, the focus check below would pass without any handing over.
    EXPECT_TRUE(old.isNull()) << "the row was kept, so this proves nothing";
    EXPECT_EQ(QApplication::focusWidget(), view->body()->rows()[0]);
}

// Tab takes the rows as they are shown, top to bottom, also after rows
// were made again (their notes came), and the focused row shows a ring.
TEST_F(MeetingsListViewTest, TabWalksTheRowsTopToBottomWithAFocusRing)
{
    addFixtures();
    auto view = makeView(true, true); // rows that open their meeting are Tab stops
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
    // The top and the middle meetings change, so their rows are made anew.
    const QList<Recording> meetings = m_store.history.meetingRecordings();
    // The middle row is replaced first and the top one last. Qt's default Tab order follows the
    // order in which widgets were made, here row 2, then the new row 1, then the new row 0, so the
    // page has to set the order itself to pass.
    for (const int index : {1, 0}) {
        const QString title = QStringLiteral("Changed %1").arg(index);
        auto saving = std::make_shared<QCoro::Task<bool>>(
            m_store.history.updateMeetingSummary(meetings[index], title, QStringLiteral("# %1\nA line.").arg(title),
                                                 std::nullopt, std::nullopt, std::nullopt));
        ASSERT_TRUE(test::waitUntil([&] { return saving->isReady(); }));
        // Each change is waited for before the next one starts; otherwise both rows could be
        // replaced in one go, and the order of their making would not be the one wanted here.
        ASSERT_TRUE(test::waitUntil([&] {
            const QList<MeetingRow*> rows = view->body()->rows();
            return rows.size() == 3 && rows[index]->shownTitle() == title;
        }));
    }
    const QList<MeetingRow*> rows = view->body()->rows();
    // Begins in the header, so the walk enters the rows from outside as a user's would.
    QWidget* start = view->newRecordingButton();
    start->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return start->hasFocus(); }));
    QList<QWidget*> visited;
    // Other Tab stops may lie between the header and the rows and are skipped. The limit of 30
    // presses ends the loop when the focus never reaches three rows; the comparison below then
    // fails.
    for (int press = 0; press < 30 && visited.size() < 3; ++press) {
        // The key goes to whatever holds the focus now, since each press moves it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (!qobject_cast<MeetingRow*>(focus))
            continue;
        visited << focus;
        const KitFocusRing* ring = KitFocusRing::of(focus);
        EXPECT_TRUE(ring && ring->isShown()) << "no focus ring on row " << visited.size();
    }
    const QList<QWidget*> expected{rows[0], rows[1], rows[2]};
    EXPECT_EQ(visited, expected) << "Tab did not take the rows top to bottom";
}

// Checks two kinds of laziness together: the history loads meetings page by page, and the body
// makes rows only as scrolling brings them near.
TEST_F(MeetingsListViewTest, MakesRowsAsTheyComeIntoViewAndAsksForTheNextPageAtTheLast)
{
    // The meetings lie one minute apart, number 0 a minute ago and number 129 the oldest at 130
    // minutes, so the last row's title shows that the end was truly reached.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 130; ++i)
        m_store.addMeeting(now.addSecs(-60 * (i + 1)),
                           [i](RecordingMetadata& m) { m.title = QStringLiteral("Meeting number %1").arg(i); });
    auto view = makeView();
    view->show();
    // Waits for the load to end as well as for rows, so that the count below is that of a complete
    // first page.
    ASSERT_TRUE(test::waitUntil([&] { return !view->body()->rows().isEmpty() && !m_store.history.isBusy(); }));
    EXPECT_EQ(m_store.history.meetingRecordings().size(), HistoryManager::kInitialPageLimit);
    EXPECT_LT(view->body()->rows().size(), 40) << "only what the screen shows, and a screen more";
    // Scrolling on until the last loaded row shows brings the next page.
    QScrollBar* bar = view->scrollView()->verticalScrollBar();
    // The bar's maximum grows as rows and pages are added, so one jump to the end is not enough;
    // each poll scrolls to the end as it is at that moment.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            bar->setValue(bar->maximum());
            return m_store.history.meetingRecordings().size() == 130 && !m_store.history.meetingHasMore();
        },
        20000));
    // All meetings being loaded does not mean that all rows exist, so the scrolling goes on until
    // the body has made the last one.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            bar->setValue(bar->maximum());
            return view->body()->rows().size() == 130;
        },
        20000));
    EXPECT_EQ(view->body()->rows().last()->shownTitle(), QStringLiteral("Meeting number 129"));
}

TEST_F(MeetingsListViewTest, TellsThePreloaderWhileShownAndAgainWhenTheMeetingIsOver)
{
    auto view = makeView();
    view->show();
    // No wait: showing the page reports it at once, and exactly once.
    EXPECT_EQ(m_visibility, QList<bool>{true});
    m_source.currentState = State::processing;
    m_source.announce();
    // Notices are read later, from the event loop. Only when the state has landed does the check
    // for no preload mean anything.
    ASSERT_TRUE(test::waitUntil([&] { return view->liveState().state() == State::processing; }));
    EXPECT_EQ(m_preloads, 0);
    m_source.currentState = State::idle;
    m_source.announce();
    // Processing to idle is the step that asks for the preload again; reaching processing alone
    // did not.
    ASSERT_TRUE(test::waitUntil([&] { return m_preloads == 1; }));
    view->hide();
    EXPECT_EQ(m_visibility, (QList<bool>{true, false}));
}

TEST_F(MeetingsListViewTest, TheLiveCardComesAndGoesAndItsUpdatesRepaintNoRow)
{
    // Starts capturing before the view exists, so that paint warnings from any point of the card's
    // life are caught.
    test::QtMessageCapture messages;
    addFixtures();
    auto view = makeView();
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
    EXPECT_EQ(view->currentCard(), nullptr);

    // All fields are set before the single notice, so the page reads one consistent meeting when
    // the notice lands.
    m_source.currentState = State::recording;
    m_source.title = QStringLiteral("Standup");
    m_source.startedAt = QDateTime::currentDateTimeUtc();
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return view->currentCard() != nullptr; }));
    // It comes in through its transition, which goes once it has run.
    EXPECT_NE(qobject_cast<MeetingCardTransition*>(view->currentCard()->graphicsEffect()), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return view->currentCard()->graphicsEffect() == nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return view->currentCard()->paintCount() > 0; }));
    EXPECT_FALSE(view->newRecordingButton()->isVisibleTo(view.get())) << "no new meeting while one records";
    EXPECT_FALSE(view->currentCard()->hasAction()) << "no live window to open yet";
    // Let the rows settle where the card made room for them (the room opens
    // a little longer than the card's own entrance), then count their paints
    // while the transcript flows.
    ASSERT_TRUE(test::waitUntil([&] { return MeetingRow::paintCount() > 0 && !view->isCardSlotMoving(); }));
    // The last step's layout, the rows' move and their paint, each posted by the one before.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // The rows share one static count that also holds paints from before, so a baseline is taken
    // and compared. The card's count is its own.
    const int rowPaints = MeetingRow::paintCount();
    const int cardPaints = view->currentCard()->paintCount();
    for (int i = 0; i < 20; ++i) {
        m_source.say(QStringLiteral("Line number %1 of the standup.").arg(i));
        m_source.announce();
    }
    ASSERT_TRUE(test::waitUntil([&] {
        return view->currentCard()->model().latestLine == QStringLiteral("Line number 19 of the standup.") &&
               view->currentCard()->paintCount() > cardPaints;
    }));
    EXPECT_EQ(MeetingRow::paintCount(), rowPaints);

    m_source.currentState = State::processing;
    m_source.announce();
    // The view lets go of the card as soon as the meeting ends, while the widget itself stays a
    // child until its transition is over; hence two separate waits.
    ASSERT_TRUE(test::waitUntil([&] { return view->currentCard() == nullptr; }));
    // The card that went leaves the page once its transition has run.
    EXPECT_TRUE(test::waitUntil([&] { return view->findChildren<MeetingCurrentCard*>().isEmpty(); }));
    // Squeezed while it came and went, it never painted into an empty picture.
    const QStringList emptyPaints = messages.containing(QStringLiteral("QPainter::begin"));
    EXPECT_TRUE(emptyPaints.isEmpty()) << emptyPaints.join(QLatin1Char('\n')).toStdString();
}

// The first meeting being recorded: its card shows alone, without the
// empty state under it; the empty state comes back if it goes unsaved.
TEST_F(MeetingsListViewTest, NoEmptyStateUnderTheCardOfTheMeetingNow)
{
    auto view = makeView();
    view->show();
    // The empty state appears only after the first load, so the meeting starts from a page that
    // really shows one.
    ASSERT_TRUE(test::waitUntil([&] { return view->emptyState() != nullptr; }));
    EXPECT_TRUE(view->emptyState()->isVisible());

    m_source.currentState = State::recording;
    m_source.title = QStringLiteral("Standup");
    m_source.startedAt = QDateTime::currentDateTimeUtc();
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return view->currentCard() != nullptr; }));
    // The page may either delete the empty state or hide it; both satisfy the rule.
    EXPECT_TRUE(view->emptyState() == nullptr || !view->emptyState()->isVisible());

    // Straight from recording to idle with nothing saved to the history, so the list is still
    // empty.
    m_source.currentState = State::idle;
    m_source.announce();
    ASSERT_TRUE(test::waitUntil([&] { return view->currentCard() == nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return view->emptyState() != nullptr; }));
    EXPECT_TRUE(view->emptyState()->isVisible());
}

TEST_F(MeetingsListViewTest, TheEmptyStateWaitsForTheFirstPageAndFollowsTheSetUp)
{
    // Set directly on the field: no view is listening yet, so no notice is needed.
    m_setup.needsSetup = true;
    auto view = makeView();
    EXPECT_EQ(view->emptyState(), nullptr) << "blank until the first load is done";
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->emptyState() != nullptr; }));
    EXPECT_EQ(view->emptyState()->variant(), MeetingsEmptyState::Variant::needsSetup);
    EXPECT_FALSE(view->newRecordingButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->setUpButton()->isVisibleTo(view.get())) << "the header's button waits for meetings";

    // A search that finds nothing.
    view->searchField()->setText(QStringLiteral("nothing like this"));
    // Fires the search field's delayed search. Without this step the typed text would stay in the
    // field and not be applied.
    m_clock.advance(0.3);
    // The empty state is replaced when its case changes, so the pointer is fetched and tested anew
    // in each poll.
    ASSERT_TRUE(test::waitUntil(
        [&] { return view->emptyState() && view->emptyState()->variant() == MeetingsEmptyState::Variant::noResults; }));
    EXPECT_TRUE(view->emptyState()->title()->text().contains(QStringLiteral("nothing like this")));
    // For a search without results the action clears the search. The clock is not advanced
    // afterwards, so the cleared search has to take effect without the typing delay.
    view->emptyState()->action()->click();
    EXPECT_EQ(view->searchField()->text(), QString());
    ASSERT_TRUE(test::waitUntil([&] {
        return view->emptyState() && view->emptyState()->variant() == MeetingsEmptyState::Variant::needsSetup;
    }));
}

// The empty state made again for another case (a search that finds nothing)
// hands the keyboard's focus from its action to the new one's.
TEST_F(MeetingsListViewTest, TheEmptyStateMadeAgainKeepsTheFocusOnItsAction)
{
    m_setup.needsSetup = true;
    auto view = makeView();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(test::waitUntil([&] { return view->emptyState() != nullptr; }));
    // Guarded, so that the test can show the old empty state is gone and the focus was really
    // handed on.
    const QPointer<MeetingsEmptyState> before(view->emptyState());
    QWidget* action = before->action();
    ASSERT_TRUE(action->focusPolicy() & Qt::TabFocus);
    action->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(action->hasFocus());
    view->searchField()->setText(QStringLiteral("nothing like this"));
    m_clock.advance(0.3);
    ASSERT_TRUE(test::waitUntil(
        [&] { return view->emptyState() && view->emptyState()->variant() == MeetingsEmptyState::Variant::noResults; }));
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(QApplication::focusWidget(), view->emptyState()->action());
}

// Follows one completion from typing to result: the popup opens as the text changes, a click
// completes the field and closes the popup, and the search runs after the usual delay.
TEST_F(MeetingsListViewTest, TypingAKeyShowsItsCompletionsAndChoosingOneSearches)
{
    addFixtures();
    auto view = makeView();
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
    view->searchField()->expand();
    view->searchField()->lineEdit()->setText(QStringLiteral("duration:>1"));
    ASSERT_TRUE(view->suggestionPopup()->isVisible());
    ASSERT_EQ(view->suggestionPopup()->rows().size(), 2);
    // The popup is a child of the page and not a window of its own.
    EXPECT_EQ(view->suggestionPopup()->parentWidget(), view.get());
    view->suggestionPopup()->rows().first()->click();
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("duration:>15m "));
    EXPECT_FALSE(view->suggestionPopup()->isVisible());
    m_clock.advance(0.3);
    // The trailing space that came with the completion stays part of the applied text, so it
    // belongs in the comparison.
    ASSERT_TRUE(
        test::waitUntil([&] { return view->controller().appliedSearchText() == QStringLiteral("duration:>15m "); }));
    // 20 minutes is more than 15, so the filter keeps all three rows; the applied text above is
    // what shows that it ran.
    EXPECT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; })) << "all fixtures last 20 minutes";
}

// Typed into the field as a user types: a word or a filter narrows the rows
// to exactly the meetings that match, the word marked in the rows it found.
TEST_F(MeetingsListViewTest, TypedWordsAndFiltersNarrowTheRowsAndMarkTheFoundWord)
{
    addFixtures();
    // At 90 seconds this is the one meeting under ten minutes, so each duration filter splits it
    // from the three of 20 minutes.
    m_store.addMeeting(QDateTime::currentDateTime().addSecs(-900), [](RecordingMetadata& m) {
        m.title = QStringLiteral("Zoo visit");
        m.result = QStringLiteral("We fed the walrus.");
        m.rawResult = m.result;
        m.duration = 90 * 1000;
    });
    auto view = makeView();
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 4; }));
    // Sorted, so the cases compare which meetings are found and not their order; the expected
    // titles below must be written in alphabetical order.
    const auto shown = [&] {
        QStringList titles;
        for (MeetingRow* row : view->body()->rows())
            titles << row->shownTitle();
        titles.sort();
        return titles;
    };
    view->searchField()->expand();
    QLineEdit* field = view->searchField()->lineEdit();
    // The marked text holds just the typed words, without the filter. "hire" is found in the notes
    // of "Hiring loop", since its title does not contain that word, and "walrus duration:>10m"
    // finds nothing because the walrus meeting lasts a minute and a half.
    const struct {
        QString typed;
        QStringList titles;
        QString marked;
    } cases[] = {
        {QStringLiteral("walrus"), {QStringLiteral("Zoo visit")}, QStringLiteral("walrus")},
        {QStringLiteral("duration:>10m"),
         {QStringLiteral("Budget planning"), QStringLiteral("Hiring loop"), QStringLiteral("Meeting")},
         QString()},
        {QStringLiteral("duration:<10m"), {QStringLiteral("Zoo visit")}, QString()},
        {QStringLiteral("hire duration:>10m"), {QStringLiteral("Hiring loop")}, QStringLiteral("hire")},
        {QStringLiteral("walrus duration:>10m"), {}, QStringLiteral("walrus")},
    };
    for (const auto& c : cases) {
        field->clear();
        QTest::keyClicks(field, c.typed);
        m_clock.advance(0.3);
        // Waits for this case's own text to be applied first, so that rows left from the case
        // before cannot be taken for its result.
        ASSERT_TRUE(test::waitUntil([&] { return view->controller().appliedSearchText() == c.typed; }))
            << c.typed.toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return shown() == c.titles; }))
            << c.typed.toStdString() << ": " << shown().join(QStringLiteral(", ")).toStdString();
        // Checks nothing when no row was found; the empty state is checked for that case instead.
        for (MeetingRow* row : view->body()->rows())
            EXPECT_EQ(row->searchText(), c.marked) << c.typed.toStdString();
        if (c.titles.isEmpty()) {
            ASSERT_NE(view->emptyState(), nullptr) << c.typed.toStdString();
            EXPECT_EQ(view->emptyState()->variant(), MeetingsEmptyState::Variant::noResults);
        }
        // Whatever the search finds, the header keeps "New recording".
        EXPECT_TRUE(view->newRecordingButton()->isVisible()) << c.typed.toStdString();
    }
}

// A word only the private notes hold lists the meeting, whose row shows the
// line that holds the word (and marks it), not its usual preview.
TEST_F(MeetingsListViewTest, AWordOfThePrivateNotesShowsInTheFoundRow)
{
    // The word appears in neither the title nor the transcript, so a hit can come only from the
    // private notes.
    m_store.addMeeting(QDateTime::currentDateTime().addSecs(-900), [](RecordingMetadata& m) {
        m.title = QStringLiteral("Venue check");
        m.result = QStringLiteral("We talked about rooms.");
        m.rawResult = m.result;
        m.privateNotes = QStringLiteral("ask legal about the quokka venue");
    });
    auto view = makeView();
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 1; }));
    EXPECT_EQ(view->body()->rows().front()->preview(), QStringLiteral("We talked about rooms."));
    view->searchField()->expand();
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral("quokka"));
    m_clock.advance(0.3);
    // There is one row before and after the search, so the row's search text is what tells that
    // the result has arrived.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto rows = view->body()->rows();
        return rows.size() == 1 && rows.front()->searchText() == QStringLiteral("quokka");
    }));
    EXPECT_EQ(view->body()->rows().front()->preview(), QStringLiteral("ask legal about the quokka venue"));
}

// The models picked in the meeting settings sheet: the header and the empty
// state follow at once, without the page leaving the screen.
TEST_F(MeetingsListViewTest, ThePageFollowsTheMeetingSetupAtOnce)
{
    m_setup.needsSetup = true;
    auto view = makeView();
    view->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->emptyState() != nullptr; }));
    EXPECT_EQ(view->emptyState()->variant(), MeetingsEmptyState::Variant::needsSetup);
    // The notice is emitted inside set(), and the checks follow without a wait: the page has to
    // update before set() returns.
    m_setup.set(false);
    ASSERT_NE(view->emptyState(), nullptr);
    EXPECT_EQ(view->emptyState()->variant(), MeetingsEmptyState::Variant::noMeetings);

    // Saved directly through the repository after the page's first load, so the list is reloaded
    // by hand to show them.
    addFixtures();
    view->controller().reloadKeepingFilters();
    ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 3; }));
    EXPECT_TRUE(view->newRecordingButton()->isVisibleTo(view.get()));
    // With meetings in the list the header shows one of two buttons: "set up" while models are
    // missing, "new recording" otherwise. Both directions are checked so that neither button gets
    // stuck.
    m_setup.set(true);
    EXPECT_TRUE(view->setUpButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->newRecordingButton()->isVisibleTo(view.get()));
    m_setup.set(false);
    EXPECT_FALSE(view->setUpButton()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->newRecordingButton()->isVisibleTo(view.get()));
}

TEST_F(MeetingsListViewTest, TheGearOpensTheSheetAndReselectingTheTabClosesIt)
{
    auto view = makeView();
    view->show();
    ASSERT_NE(view->gearButton(), nullptr);
    // The click goes to the button's inner circle, the part that reacts to it.
    view->gearButton()->circle()->click();
    ASSERT_TRUE(view->isSheetShown());
    auto* content = view->findChild<QLabel*>(QStringLiteral("SheetContent"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->width(), MeetingsListView::kSheetWidth);
    EXPECT_TRUE(test::waitUntil([&] { return content->isVisible(); })) << "the sheet is on screen";
    // The gear opens the sheet at its top; true would ask for the agents' part.
    EXPECT_EQ(m_sheetScrolls, QList<bool>{false});
    // The notice names the tab that was selected again, and the page closes its sheet for its own
    // name.
    m_store.center.post(QString(notifications::settingsTabReselected), QStringLiteral("meetings"));
    EXPECT_TRUE(test::waitUntil([&] { return !view->isSheetShown(); }));

    auto bare = makeView(false);
    EXPECT_EQ(bare->gearButton(), nullptr);
}

TEST_F(MeetingsListViewTest, TheInfoButtonOpensTheTourAndEachVisitOffersIt)
{
    auto view = makeView();
    view->show();
    EXPECT_EQ(m_tourVisits, 1);
    ASSERT_NE(view->tourButton(), nullptr);
    EXPECT_TRUE(view->tourButton()->isVisible());
    view->tourButton()->circle()->click();
    EXPECT_EQ(m_tourOpenings, 1);
    // Hiding and showing again counts as a new visit, so the offer is made a second time while the
    // number of openings stays at one.
    view->hide();
    view->show();
    EXPECT_EQ(m_tourVisits, 2); // the tour itself decides whether it opens

    auto bare = makeView(false);
    EXPECT_EQ(bare->tourButton(), nullptr);
}

// The info button ends the header's group of buttons, beside the gear: the
// search opening leftwards and the new-recording caption leave it in place.
TEST_F(MeetingsListViewTest, TheInfoButtonStaysBesideTheGearWhileTheSearchOpens)
{
    auto view = makeView();
    // Wider than the usual 760, which leaves the search field room to open.
    view->resize(900, 600);
    view->show();
    ASSERT_TRUE(view->tourButton() && view->gearButton());
    ASSERT_TRUE(test::waitUntil([&] { return view->tourButton()->isVisible(); }));
    const auto placeOf = [&](QWidget* widget) { return widget->mapTo(view.get(), QPoint(0, 0)); };
    const QPoint tour = placeOf(view->tourButton());
    const QRect gear(placeOf(view->gearButton()), view->gearButton()->size());
    // QRect::right() is the last pixel inside: a gear at x = 100 and 32 wide ends at 131, and a
    // button touching it starts at 132. A difference of 1 thus means no gap, and the limit of 12
    // allows 11 pixels between them.
    EXPECT_GT(tour.x(), gear.right());
    EXPECT_LE(tour.x() - gear.right(), 12) << "one group, no gap";
    const int searchWidth = view->searchField()->width();
    view->searchField()->expand();
    // Waits just for the field to begin growing, so the place is compared while the opening may
    // still be under way.
    ASSERT_TRUE(test::waitUntil([&] { return view->searchField()->width() > searchWidth; }));
    EXPECT_EQ(placeOf(view->tourButton()), tour);
}

// A meeting whose notes or transcript is one enormous line opens the page
// at once: the row measures only the part of the line it shows.
TEST_F(MeetingsListViewTest, APreviewOfOneHugeLineKeepsThePageAnswering)
{
    struct Case {
        const char* name;
        QString result;
        std::optional<QString> llmResult;
    };
    const QString unbroken2MB(2'000'000, QLatin1Char('x'));
    // 5,000,000 / 6 gives 833,333 repeats of six characters, 4,999,998 in all. Unlike the unbroken
    // lines, this one offers a break after every word.
    const QString words5MB = QStringLiteral("words ").repeated(5'000'000 / 6);
    const std::vector<Case> cases{
        {"2 MB transcript without a break", unbroken2MB, std::nullopt},
        {"10 MB transcript without a break", QString(10'000'000, QLatin1Char('y')), std::nullopt},
        {"2 MB notes line without a break", QStringLiteral("meeting words"), QStringLiteral("# Notes\n") + unbroken2MB},
        {"5 MB of words on one line", words5MB, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A store for each case, so the list holds a single meeting. It is declared before the
        // view and so outlives it.
        test::MeetingsListHistory store;
        store.addMeeting(QDateTime::currentDateTime().addSecs(-600), [&](RecordingMetadata& m) {
            m.title = QStringLiteral("Long line");
            m.result = c.result;
            m.llmResult = c.llmResult;
        });
        MeetingsListPorts ports;
        // Started after the meeting is saved, so writing the huge text does not count as a stall;
        // loading, layout and painting do.
        test::GuiThreadWatchdog watchdog;
        auto view = std::make_unique<MeetingsListView>(
            MeetingsListView::Dependencies{store.history, store.center, m_source, std::move(ports), nullptr, &m_clock});
        view->resize(760, 600);
        view->show();
        ASSERT_TRUE(test::waitUntil([&] { return view->body()->rows().size() == 1; }, 20000));
        MeetingRow* row = view->body()->rows().first();
        // Forces the row to be painted while the watchdog is still running.
        EXPECT_FALSE(row->grab().isNull());
        EXPECT_FALSE(watchdog.stalled()) << "the GUI thread did not answer for " << watchdog.worstStall().count()
                                         << " ms";
        // The notes' heading "# Notes" and its line break are 8 characters, so mid(8) starts at
        // the huge line. Trimming removes the last space of the repeated words.
        const QString shown = c.llmResult ? c.llmResult->mid(8) : c.result.trimmed();
        // One more than the limit, for the ellipsis that ends a shortened preview; chopped(1)
        // takes it off again to compare the rest with the source text.
        EXPECT_LE(row->preview().size(), MeetingRow::kPreviewCharacters + 1);
        EXPECT_TRUE(shown.startsWith(row->preview().chopped(1)));
        EXPECT_EQ(row->preview().back(), QChar(0x2026));
    }
}

} // namespace
} // namespace velm
