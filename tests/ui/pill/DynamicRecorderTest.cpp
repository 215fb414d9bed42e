/*
 * Runs the recorder as a whole against a fake meeting, a manual clock and a list of screens the
 * tests can change. It covers where the pill is placed, when it shows or hides, how snap
 * indicators follow a drag, and how the panel beside it answers requests. Inputs come through the
 * pill state, the meeting, the bus and direct calls; the snap ids the state reports are gathered
 * in a list. The recorder reads the screens through a callback, so a test assigns the list first
 * and then builds, shows or notifies. Placement and accessibility are checked last, over many
 * points and states.
 */
#include "ui/pill/DynamicRecorder.h"
#include "PillFakes.h"
#include "support/AccessibilityAudit.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/AuxPanel.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/pill/SnapIndicatorWindow.h"
#include "util/NotificationNames.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakeMeeting;
using velm::test::ManualScheduler;

namespace {

struct RecorderFixture : ::testing::Test {
    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    ManualScheduler time;
    QList<QRectF> screens{QRectF(0, 0, 1440, 875)};
    std::vector<qint64> stored;
    // Declared last, so it is destroyed before the state, meeting, bus and clock it refers to.
    std::unique_ptr<DynamicRecorder> recorder;

    void SetUp() override
    {
        QObject::connect(&state, &RecorderPillState::snapPointChosen, [this](qint64 id) { stored.push_back(id); });
        recorder = std::make_unique<DynamicRecorder>(
            DynamicRecorder::Dependencies{state, meeting, bus, time, [this] { return screens; }, nullptr, nullptr});
    }
    // The panel is null until it has been set up, and stays null with no screen, hence the test
    // before the visibility.
    bool pillShown() const { return recorder->panel() && recorder->panel()->isVisible(); }
};

} // namespace

TEST_F(RecorderFixture, UnknownStoredIdFallsBackToTheTopCentreAndIsWrittenBack)
{
    // None of these three ids belongs to a snap point. The state must end on id 10 with one write
    // back for each, since the list is cleared in every round.
    for (qint64 id : {qint64(0), qint64(180), qint64(-10)}) {
        stored.clear();
        state.setSnapPointID(id);
        recorder->setUpPanel();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.front(), 10);
        ASSERT_TRUE(state.activeSnapPoint());
        EXPECT_EQ(state.activeSnapPoint()->id, 10);
    }
    // On a screen 1440 wide, 600 is where a window 240 wide sits in the middle: (1440 - 240) / 2.
    EXPECT_EQ(recorder->panel()->pos(), QPoint(600, 0));
}

TEST_F(RecorderFixture, StoredPointIsPlacedOnTheScreenAsItIsNow)
{
    // Replaced before the panel exists, so the point has to be worked out from this area and not
    // from the fixture's 1440 by 875.
    screens = {QRectF(0, 0, 1920, 1040)};
    state.setSnapPointID(150);
    recorder->setUpPanel();
    const SnapPoint expected = *SnapPoints::withId(SnapPoints::forScreen(screens.first()), 150);
    EXPECT_EQ(recorder->panel()->pos(), QPointF(expected.x, expected.y).toPoint());
    EXPECT_EQ(recorder->panel()->objectName(), QStringLiteral("MiniRecorderWindow"));
}

TEST_F(RecorderFixture, NoScreenBuildsNothingAndKeepsTheStoredId)
{
    // With no screen there is nowhere to place the pill. Falling back to the default point here
    // would overwrite the user's id 40, so nothing may be stored.
    screens.clear();
    state.setSnapPointID(40);
    recorder->show();
    EXPECT_EQ(recorder->panel(), nullptr);
    EXPECT_TRUE(stored.empty());
}

TEST_F(RecorderFixture, ShowSequenceWaitsForOnboarding)
{
    state.setOnboardingPresented(true);
    recorder->show();
    EXPECT_FALSE(pillShown());
    state.setOnboardingPresented(false);
    recorder->show();
    EXPECT_TRUE(pillShown());
    recorder->hide();
    EXPECT_FALSE(pillShown());
}

TEST_F(RecorderFixture, MeetingHoldsThePillWhileItsWindowIsHidden)
{
    recorder->show();
    meeting.meetingState = MeetingPillSource::State::recording;
    // hide() is refused while the meeting records and its own window is hidden, as the pill is
    // then what shows the recording. Once that window is visible the same call works.
    recorder->hide();
    EXPECT_TRUE(pillShown());
    meeting.windowVisible = true;
    recorder->hide();
    EXPECT_FALSE(pillShown());
}

TEST_F(RecorderFixture, MeetingTransitions)
{
    recorder->setApplicationActive(false);
    meeting.setState(MeetingPillSource::State::recording);
    EXPECT_TRUE(pillShown());

    // Processing expands the meeting once. With discard set, the same state must leave the count
    // at 1.
    meeting.setState(MeetingPillSource::State::processing);
    EXPECT_EQ(meeting.expansions, 1);
    meeting.discard = true;
    meeting.setState(MeetingPillSource::State::processing);
    EXPECT_EQ(meeting.expansions, 1);

    struct Case {
        bool minimized;
        bool alwaysShow;
        RecordingState recording;
        bool staysShown;
    };
    // After the meeting ends the pill stays only in the minimized form, and then needs a recording
    // in progress or the always-show setting. A complete recording does not count as one in
    // progress, and the fourth case fails on its form alone.
    const Case cases[] = {
        {true, false, RecordingState::ready, false},    {true, false, RecordingState::recording, true},
        {true, true, RecordingState::ready, true},      {false, true, RecordingState::recording, false},
        {true, false, RecordingState::complete, false},
    };
    for (const Case& c : cases) {
        recorder->show();
        state.setIsMinimized(c.minimized);
        state.setAlwaysShowMiniRecorder(c.alwaysShow);
        state.setRecordingState(c.recording);
        // The previous round left the meeting idle, so it is put back to recording here; the
        // change to idle is then the end of a meeting in each case.
        meeting.meetingState = MeetingPillSource::State::recording;
        meeting.setState(MeetingPillSource::State::idle);
        EXPECT_EQ(pillShown(), c.staysShown) << c.minimized << c.alwaysShow << int(c.recording);
    }
    EXPECT_GT(meeting.restoresCleared, 0);
}

TEST_F(RecorderFixture, DeactivationDuringAMeetingShowsThePillUnlessOnboarding)
{
    meeting.meetingState = MeetingPillSource::State::recording;
    state.setOnboardingPresented(true);
    recorder->setApplicationActive(false);
    EXPECT_FALSE(recorder->isApplicationActive());
    EXPECT_FALSE(pillShown());
    // The application is made active again so that the next deactivation is a real change, this
    // time with onboarding over.
    recorder->setApplicationActive(true);
    state.setOnboardingPresented(false);
    recorder->setApplicationActive(false);
    EXPECT_TRUE(pillShown());
}

TEST_F(RecorderFixture, SilentMicrophoneWarningShowsThePillOnlyWithTheViewTurnedOff)
{
    state.setPendingSilentMicWarning(SilentMicWarning{});
    EXPECT_FALSE(pillShown());
    // The first warning is cleared before the view is turned off, so the pill that appears below
    // comes from a new warning.
    state.setPendingSilentMicWarning(std::nullopt);
    state.setRecordingViewEnabled(false);
    state.setPendingSilentMicWarning(SilentMicWarning{});
    EXPECT_TRUE(pillShown());
    EXPECT_EQ(recorder->viewModel()->pillSize(), QSizeF(144, 40));
    state.setPendingSilentMicWarning(std::nullopt);
    // The warning was the pill's one reason to be up, so clearing it takes the pill away again.
    EXPECT_FALSE(pillShown());
}

TEST_F(RecorderFixture, DragEndRecordsThePointAndHidesTheIndicators)
{
    recorder->show();
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kDidStartDragging));
    // The indicators are read after the pending events have run; the one screen has 17 of them.
    QCoreApplication::processEvents();
    const auto windows = recorder->indicators(0);
    ASSERT_EQ(windows.size(), 17u);
    EXPECT_TRUE(windows.front()->isVisible());

    stored.clear();
    const SnapPoint target = *SnapPoints::withId(SnapPoints::forScreen(screens.first()), 70);
    // The point travels inside the notification, and the recorder both stores its id and makes it
    // the active one.
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kDidEndDragging), QVariant::fromValue(target));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored, std::vector<qint64>{70});
    EXPECT_EQ(state.activeSnapPoint()->id, 70);
    EXPECT_FALSE(windows.front()->isVisible());

    // A drag that ended with no point records nothing and still hides them.
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kDidStartDragging));
    QCoreApplication::processEvents();
    stored.clear();
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kDidEndDragging));
    QCoreApplication::processEvents();
    EXPECT_TRUE(stored.empty());
    EXPECT_FALSE(windows.back()->isVisible());
}

TEST_F(RecorderFixture, IndicatorsHighlightTheNearestPlaceAndFollowScreenChanges)
{
    recorder->show();
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kDidStartDragging));
    QCoreApplication::processEvents();
    const auto windows = recorder->indicators(0);
    // The indicators stand in id order in steps of ten, so index 5 is id 60 and index 3 is id 40.
    const SnapPoint point60 = windows.at(5)->snapPoint();
    ASSERT_EQ(point60.id, 60);
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kNearestSnapUpdated), QVariant::fromValue(point60));
    EXPECT_TRUE(windows.at(5)->isNearest());
    EXPECT_FALSE(windows.at(0)->isNearest());
    // Not a snap point: nothing changes.
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kNearestSnapUpdated), QVariant(60));
    EXPECT_TRUE(windows.at(5)->isNearest());

    // The screen grows: the indicator moves, and the highlight compares
    // against its new place.
    screens = {QRectF(0, 0, 1920, 1040)};
    recorder->screensChanged();
    const SnapPoint moved = *SnapPoints::withId(SnapPoints::forScreen(screens.first()), 40);
    // The windows fetched before the change are used again: a screen change moves them and does
    // not replace them.
    EXPECT_EQ(windows.at(3)->pos(), QPointF(moved.x, moved.y).toPoint());
    bus.post(QString::fromLatin1(DynamicRecorderPanel::kNearestSnapUpdated), QVariant::fromValue(moved));
    EXPECT_TRUE(windows.at(3)->isNearest());
    EXPECT_FALSE(windows.at(5)->isNearest());
}

TEST_F(RecorderFixture, ScreenChangeMovesThePillToTheSameIdOnTheMainScreen)
{
    state.setSnapPointID(80);
    recorder->show();
    stored.clear();
    screens = {QRectF(0, 0, 1024, 700)};
    recorder->screensChanged();
    // Moving to the new screen reports the id once, and it is still 80. The whole point is
    // compared below because its coordinates must now be those of the 1024 by 700 area.
    EXPECT_EQ(stored, std::vector<qint64>{80});
    const SnapPoint expected = *SnapPoints::withId(SnapPoints::forScreen(screens.first()), 80);
    EXPECT_EQ(*state.activeSnapPoint(), expected);
}

TEST_F(RecorderFixture, AnchorIsVisibleOnlyWithAShownBodyOfSize)
{
    EXPECT_FALSE(recorder->isPillAnchorVisible());
    recorder->show();
    // Finishes the body's animation, so the anchor is judged by its final size and not by a frame
    // on the way.
    recorder->view()->settleMotion();
    EXPECT_TRUE(recorder->isPillAnchorVisible()); // the 45 x 8 idle bar
    // The window has not been hidden at this point, but the idle bar goes away, and a body without
    // size gives nothing to anchor to.
    state.setAlwaysShowMiniRecorder(false);
    recorder->view()->settleMotion();
    EXPECT_FALSE(recorder->isPillAnchorVisible());
    recorder->hide();
    EXPECT_FALSE(recorder->isPillAnchorVisible());
}

TEST_F(RecorderFixture, AuxPanelAnswersItsRequestsOnlyInThePillForm)
{
    state.setIsMinimized(true);
    recorder->setUpPanel();
    AuxPanel* aux = recorder->auxPanel();
    ASSERT_TRUE(aux);
    // Posts a request, lets the events run and then passes the dismissal time, so a panel told to
    // close has finished its fade when it is checked.
    const auto request = [this](QLatin1StringView name, const QVariant& object) {
        bus.post(QString(name), object);
        QCoreApplication::processEvents();
        time.advance(AuxPanel::kDismissSeconds);
    };

    // The text "true" is not a boolean, so the request is ignored; the next one differs in type
    // alone.
    request(notifications::showAuxPanel, QStringLiteral("true"));
    EXPECT_FALSE(aux->isVisible());
    request(notifications::showAuxPanel, true);
    EXPECT_TRUE(aux->isVisible());
    // Either notification can close the panel: it was opened by showAuxPanel and is closed here by
    // modeChangeShow.
    request(notifications::modeChangeShow, false);
    EXPECT_FALSE(aux->isVisible());

    state.setOnboardingPresented(true);
    request(notifications::modeChangeShow, true);
    EXPECT_FALSE(aux->isVisible());
    state.setOnboardingPresented(false);
    state.setIsMinimized(false);
    request(notifications::modeChangeShow, true);
    EXPECT_FALSE(aux->isVisible());

    state.setIsMinimized(true);
    request(notifications::modeChangeShow, true);
    ASSERT_TRUE(aux->isVisible());
    // Hiding the pill dismisses the panel too, after the same fade as a request.
    recorder->hide();
    time.advance(AuxPanel::kDismissSeconds);
    EXPECT_FALSE(aux->isVisible());

    // A snap to the other side of the screen moves the panel to the pill's other side.
    const QList<SnapPoint> points = SnapPoints::forScreen(screens.first());
    for (const SnapPoint& point : points) {
        recorder->applySnapPoint(point);
        EXPECT_EQ(aux->pin(), point.auxPin) << point.id;
    }
}

TEST_F(RecorderFixture, ThePillAndItsButtonsStayInsideTheWorkAreaAtEveryPoint)
{
    // Work areas with panels along their top and left edges.
    const QRectF areas[] = {QRectF(0, 0, 1280, 720), QRectF(0, 32, 1280, 688), QRectF(0, 0, 1600, 1000),
                            QRectF(48, 28, 1552, 972)};
    for (const QRectF& area : areas) {
        screens = {area};
        for (const SnapPoint& point : SnapPoints::forScreen(area)) {
            state.setSnapPointID(point.id);
            // Built anew for each point, so every placement starts from a stored id as at launch,
            // with nothing carried over from the point before.
            recorder = std::make_unique<DynamicRecorder>(
                DynamicRecorder::Dependencies{state, meeting, bus, time, [this] { return screens; }, nullptr, nullptr});
            recorder->show();
            recorder->view()->settleMotion();
            QWidget* panel = recorder->panel();
            ASSERT_TRUE(panel);
            const QRect work = area.toRect();
            EXPECT_TRUE(work.contains(panel->geometry())) << "point " << point.id;
            for (const QWidget* child : panel->findChildren<QWidget*>()) {
                // Judges each child as if the panel were visible. Hidden buttons are passed over,
                // since their geometry is not what a user sees.
                if (!child->isVisibleTo(panel))
                    continue;
                // The child's corner is mapped into the panel and moved by the panel's position,
                // giving screen coordinates to compare with the work area.
                const QRect global(child->mapTo(panel, QPoint(0, 0)) + panel->pos(), child->size());
                EXPECT_TRUE(work.contains(global)) << "point " << point.id << ": " << child->metaObject()->className()
                                                   << " at " << global.x() << "," << global.y();
            }
        }
    }
}

// The pill (and the panel beside it) as a screen reader meets them in each
// state a user sees: idle, hovered with its buttons, recording, and warning
// of no audio. Every control named and acting; the windows named for people.
TEST_F(RecorderFixture, EveryStateOfThePillPassesTheAccessibilityAudit)
{
    KitAccessibility::install();
    state.setSnapPointID(20);
    state.setAlwaysShowMiniRecorder(true);
    recorder->setUpPanel();
    recorder->show();
    // The steps build on each other and nothing is undone between them: hovering is still set
    // while recording, and the recording state still holds when the warning arrives. Reordering
    // them changes which states are audited.
    const struct Step {
        const char* name;
        std::function<void()> enter;
    } steps[] = {
        {"idle", [] {}},
        {"hovered", [this] { recorder->viewModel()->setHovering(true); }},
        {"recording", [this] { state.setRecordingState(RecordingState::recording); }},
        {"no audio",
         [this] {
             state.setIsMinimized(true);
             state.setPendingSilentMicWarning(SilentMicWarning{});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.enter();
        // Moves the clock well on after each change, so the audit sees the state once its short
        // timers have run.
        time.advance(3.5);
        QApplication::processEvents();
        // Both audits cover the same panel, one for the top-level window and one for the tree
        // inside it. Their findings are joined so that a failure lists them all under the step's
        // name.
        QStringList findings = test::auditTopLevelWindow(recorder->panel());
        findings << test::auditAccessibleTree(recorder->panel());
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    }
}
