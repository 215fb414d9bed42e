/*
 * Drives the pill's view model through recorder state, a fake meeting, bus notifications, hovers
 * and clicks, then reads its flags, sizes, hints and the notifications it posts. Delays run on a
 * manual scheduler, so a test can look just before and just after a step without waiting.
 * Notifications sent to the model take effect during the post, whereas those it sends are read
 * after Qt's event loop has run. Every test starts with the model already told to appear.
 */
#include "ui/pill/PillViewModel.h"
#include "PillFakes.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/RecorderPillState.h"
#include "util/NotificationNames.h"
#include "util/UtcZone.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakeMeeting;
using velm::test::ManualScheduler;
using velm::test::PostedNotifications;

namespace {

struct PillModelFixture : ::testing::Test {
    RecorderPillState state;
    FakeMeeting meeting;
    NotificationCenter bus;
    ManualScheduler time;
    // Built from the four members above it, so it has to stay below them; it is also destroyed
    // before they are.
    PillViewModel model{{state, meeting, bus, time}};

    void SetUp() override { model.appear(); }
    // Two seconds outlast the hover, reveal and drag delays stepped through below, which are under
    // half a second. They do not outlast a state hint, which is given three seconds to clear.
    void settle() { time.advance(2); }
};

} // namespace

TEST_F(PillModelFixture, PillSizeFollowsTheFirstMatchingRow)
{
    struct Case {
        const char* name;
        // Runs on a pill already brought back to idle, so a row names just what differs from that.
        std::function<void()> arrange;
        QSizeF size;
    };
    const std::vector<Case> cases = {
        {"idle, always shown", [] {}, {45, 8}},
        {"idle, not always shown", [this] { state.setAlwaysShowMiniRecorder(false); }, {0, 0}},
        {"hovered", [this] { model.setHovering(true); }, {144, 40}},
        {"dictating", [this] { state.setRecordingState(RecordingState::recording); }, {60, 32}},
        {"processing", [this] { state.setRecordingState(RecordingState::processing); }, {60, 32}},
        {"meeting recording", [this] { meeting.setState(MeetingPillSource::State::recording); }, {90, 36}},
        {"meeting processing", [this] { meeting.setState(MeetingPillSource::State::processing); }, {90, 36}},
        {"silent microphone while minimised",
         [this] {
             // Being minimised matters here: with the recording view enabled and the recorder not
             // minimised, the pill does not show this warning, as the meeting pill test checks.
             state.setIsMinimized(true);
             state.setPendingSilentMicWarning(SilentMicWarning{});
         },
         {144, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to an idle pill before each row.
        state.setAlwaysShowMiniRecorder(true);
        state.setRecordingState(RecordingState::ready);
        state.setPendingSilentMicWarning(std::nullopt);
        state.setIsMinimized(false);
        meeting.setState(MeetingPillSource::State::idle);
        model.setHovering(false);
        // Lets delayed work from the previous row and from the reset run out, so that none of it
        // lands after this row's arrangement.
        settle();
        c.arrange();
        settle();
        EXPECT_EQ(model.pillSize(), c.size);
    }
}

TEST_F(PillModelFixture, DictationHidesTheControlsAndShowsTheWaveformLater)
{
    bool cleared = false;
    QObject::connect(&state, &RecorderPillState::resultTextCleared, [&] { cleared = true; });
    state.setRecordingState(RecordingState::recording);
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(model.isActive);
    EXPECT_TRUE(model.isRecording);
    EXPECT_FALSE(model.isVisibleMode);
    EXPECT_FALSE(model.isVisibleExpand);
    EXPECT_FALSE(model.isVisibleWaveform);
    // The shared state shows the waveform at once, while the model's own flag waits 0.15 s.
    EXPECT_TRUE(state.waveformVisible());
    time.advance(0.15);
    EXPECT_TRUE(model.isVisibleWaveform);

    state.setRecordingState(RecordingState::processing);
    EXPECT_FALSE(model.isRecording);
    // Processing ends the recording but not the activity, so the two flags part here and the pill
    // stays in its dictating form.
    EXPECT_TRUE(model.isActive);

    state.setRecordingState(RecordingState::complete);
    EXPECT_FALSE(model.isActive);
    EXPECT_FALSE(model.isVisibleWaveform);
    EXPECT_FALSE(state.waveformVisible());
    // Raised as the dictation ends and lowered by a later timed step, so both sides of that step
    // are checked.
    EXPECT_TRUE(model.suppressModeHoverBackground);
    settle();
    EXPECT_FALSE(model.suppressModeHoverBackground);
    // The pointer was elsewhere: the controls stay away until the next hover.
    EXPECT_FALSE(model.isVisibleMode);
    model.setHovering(true);
    EXPECT_TRUE(model.isVisibleMode);
    EXPECT_TRUE(model.isVisibleExpand);
}

// A dictation that ends before its waveform's delay is over (the text came
// back at once, or the shortcut was pressed twice) leaves no waveform on
// the idle bar.
TEST_F(PillModelFixture, ADictationEndingBeforeTheWaveformsDelayLeavesNoWaveform)
{
    const struct {
        const char* name;
        std::vector<RecordingState> steps;
    } cases[] = {
        {"answered at once", {RecordingState::recording, RecordingState::processing, RecordingState::complete}},
        {"stopped at once", {RecordingState::recording, RecordingState::ready}},
        {"printed",
         {RecordingState::processing, RecordingState::printing, RecordingState::complete, RecordingState::ready}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row may end in complete, so each starts again from ready with no delay pending.
        state.setRecordingState(RecordingState::ready);
        settle();
        for (const RecordingState step : c.steps) {
            state.setRecordingState(step);
            // Steps are 0.05 s apart, so the first row reaches complete after 0.10 s, short of the
            // waveform's 0.15 s.
            time.advance(0.05);
        }
        // Goes well past the moment when the waveform was due. A reveal left pending by an earlier
        // step would turn the flags on here.
        settle();
        EXPECT_FALSE(model.isVisibleWaveform);
        EXPECT_FALSE(state.waveformVisible());
    }
    // A dictation still going shows it as before.
    state.setRecordingState(RecordingState::recording);
    time.advance(0.05);
    // Leaving recording for processing before the delay is over must not cancel the reveal, since
    // the dictation is still active.
    state.setRecordingState(RecordingState::processing);
    settle();
    EXPECT_TRUE(model.isVisibleWaveform);
}

TEST_F(PillModelFixture, DictationEndingUnderThePointerBringsTheControlsBack)
{
    // The hover starts before the dictation and never ends, so the controls have to return without
    // a new hover event, here within 0.2 s of the end.
    model.setHovering(true);
    state.setRecordingState(RecordingState::recording);
    settle();
    state.setRecordingState(RecordingState::complete);
    time.advance(0.2);
    EXPECT_TRUE(model.isVisibleMode);
    EXPECT_TRUE(model.isVisibleExpand);
}

TEST_F(PillModelFixture, HoverGrowsRevealsAndWidensInSteps)
{
    model.setHovering(true);
    EXPECT_TRUE(model.isHoveringWindow);
    EXPECT_FALSE(model.areControlsRevealed());
    // The target count and the opacity change with the hover itself, while barCount follows later.
    // Counted from the hover, the bars reach 15 by 0.15 s, the controls show by 0.20 s, and the
    // waveform is wide and opaque by 0.30 s.
    EXPECT_EQ(model.barCountTarget, 15);
    EXPECT_EQ(model.barOpacity, 0);
    time.advance(0.15);
    EXPECT_EQ(model.barCount, 15);
    time.advance(0.05);
    EXPECT_TRUE(model.areControlsRevealed());
    time.advance(0.1);
    EXPECT_TRUE(model.isWaveformWide());
    EXPECT_EQ(model.barOpacity, 1);

    model.setHovering(false);
    EXPECT_FALSE(model.isHoveringWindow);
    EXPECT_FALSE(model.areControlsRevealed());
    // Leaving works the same way: the target drops to 6 at once and barCount catches up with time.
    EXPECT_EQ(model.barCountTarget, 6);
    settle();
    EXPECT_FALSE(model.isWaveformWide());
    EXPECT_EQ(model.barCount, 6);
}

TEST_F(PillModelFixture, AQuickPassOverThePillLeavesNothingWideOrRevealed)
{
    model.setHovering(true);
    // Shorter than the 0.2 s to the controls and the 0.3 s to the wide waveform, so both steps are
    // still due when the pointer leaves and must not take effect afterwards.
    time.advance(0.1);
    model.setHovering(false);
    settle();
    EXPECT_FALSE(model.isHoveringWaveform);
    EXPECT_FALSE(model.isWaveformWide());
    EXPECT_FALSE(model.areControlsRevealed());
}

TEST_F(PillModelFixture, RecordButtonPostsByRecordingState)
{
    // The toggle is listened to for the last check alone: without it in the list, an expand click
    // that wrongly posted during a drag would go unseen.
    PostedNotifications posted(bus, {QString(notifications::initializeRecording), QString(notifications::stopRecording),
                                     QString(notifications::toggleIsMinimized)});
    struct Case {
        RecordingState recording;
        QStringList expected;
    };
    // Ready and complete both count as free to start. The three states in between expect no post,
    // so a click there neither starts nor stops anything.
    const Case cases[] = {
        {RecordingState::ready, {QString(notifications::initializeRecording)}},
        {RecordingState::complete, {QString(notifications::initializeRecording)}},
        {RecordingState::recording, {QString(notifications::stopRecording)}},
        {RecordingState::initializing, {}},
        {RecordingState::processing, {}},
        {RecordingState::printing, {}},
    };
    for (const Case& c : cases) {
        posted.posted.clear();
        state.setRecordingState(c.recording);
        model.click(PillViewModel::Button::record);
        EXPECT_EQ(posted.names(), c.expected) << int(c.recording);
    }
    state.setRecordingState(RecordingState::ready);
    // No end of the drag follows, so both clicks below happen while the pill is being dragged,
    // where even a ready recorder may not start.
    bus.post(QStringLiteral("DynamicRecorderPanelDidStartDragging"));
    posted.posted.clear();
    model.click(PillViewModel::Button::record);
    model.click(PillViewModel::Button::expand);
    EXPECT_TRUE(posted.names().isEmpty());
}

TEST_F(PillModelFixture, ExpandButtonTogglesAndClearsThePanelFlags)
{
    PostedNotifications posted(bus, {QString(notifications::toggleIsMinimized)});
    bus.post(QString(notifications::showAuxPanel), true);
    // The icon flag is read after its delay has passed. No time is advanced after the click, so
    // the click itself has to clear the flags.
    settle();
    EXPECT_TRUE(model.isAuxPanelShownIcon);
    model.click(PillViewModel::Button::expand);
    EXPECT_EQ(posted.names(), QStringList{QString(notifications::toggleIsMinimized)});
    EXPECT_FALSE(model.isAuxPanelShown);
    EXPECT_FALSE(model.isAuxPanelShownIcon);
    EXPECT_FALSE(model.isModeChangeShownIcon);
}

TEST_F(PillModelFixture, ModeButtonAsksForTheOppositeOfTheListState)
{
    PostedNotifications posted(bus, {QString(notifications::setModeChangeShown)});
    model.click(PillViewModel::Button::mode);
    // The click posts a request and the test changes the list state itself. The value asked for is
    // the opposite of that state: true while the list is closed, false once it is open.
    state.setIsModeChangeShown(true);
    model.click(PillViewModel::Button::mode);
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.posted.size(), 2);
    EXPECT_EQ(posted.posted.at(0).second, QVariant(true));
    EXPECT_EQ(posted.posted.at(1).second, QVariant(false));
}

TEST_F(PillModelFixture, NotificationsWithoutABoolAreIgnored)
{
    // QVariant would convert both 1 and "true" to true, so the model has to check the stored type
    // instead of converting.
    for (const QVariant& object : {QVariant(), QVariant(1), QVariant(QStringLiteral("true"))}) {
        bus.post(QString(notifications::modeChangeShow), object);
        bus.post(QString(notifications::showAuxPanel), object);
    }
    // Time passes before the check, so a delayed reaction to the ignored objects would also be
    // caught.
    settle();
    EXPECT_FALSE(model.isAuxPanelShown);
    bus.post(QString(notifications::modeChangeShow), true);
    EXPECT_TRUE(model.isAuxPanelShown);
    time.advance(0.1);
    EXPECT_TRUE(model.isModeChangeShownIcon);
    EXPECT_TRUE(model.isWaveformWide());
}

TEST_F(PillModelFixture, ButtonHintsWaitAndSwitchAtOnce)
{
    state.setHintLabels({QStringLiteral("Ctrl+M"), QStringLiteral("Ctrl+Alt+Space"), QStringLiteral("Email"), {}});
    model.setButtonHovered(PillViewModel::Button::mode, true);
    time.advance(0.4);
    EXPECT_FALSE(model.hintState().isShown());
    // Brings the hover to 0.45 s in all; at 0.4 s the hint was still hidden.
    time.advance(0.05);
    ASSERT_TRUE(model.hintState().isShown());
    EXPECT_EQ(model.hintState().text(), QStringLiteral("Change mode"));
    EXPECT_EQ(model.hintState().keybind(), QStringLiteral("Ctrl+M"));

    // Moving to the next button switches the hint without a wait.
    model.setButtonHovered(PillViewModel::Button::mode, false);
    // No time passes between leaving one button and entering the next, so the first hint is still
    // up and the second takes its place.
    model.setButtonHovered(PillViewModel::Button::expand, true);
    EXPECT_EQ(model.hintState().activeKind(), PillHint::Kind::expand);
    EXPECT_TRUE(model.hintState().keybind().isEmpty());
    // Longer than the 0.3 s after which leaving a button clears its hint, so entering the next
    // button must have called off that clearing.
    time.advance(0.5);
    EXPECT_TRUE(model.hintState().isShown());

    // Leaving clears it 0.3 s later; leaving before the wait shows nothing.
    model.setButtonHovered(PillViewModel::Button::expand, false);
    time.advance(0.3);
    EXPECT_FALSE(model.hintState().isShown());
    model.setButtonHovered(PillViewModel::Button::record, true);
    // Short of the 0.45 s wait, so the pending hint has to be dropped when the pointer leaves.
    time.advance(0.2);
    model.setButtonHovered(PillViewModel::Button::record, false);
    time.advance(1);
    EXPECT_FALSE(model.hintState().isShown());
}

TEST_F(PillModelFixture, StateHintsPassTheGateAndClearThemselves)
{
    state.setHintLabels({{}, {}, QStringLiteral("Email"), QStringLiteral("envelope")});
    // With this panel open a button's hint stays away: the hover below lasts 0.5 s, past the usual
    // wait, and shows nothing.
    bus.post(QString(notifications::showAuxPanel), true);
    model.setButtonHovered(PillViewModel::Button::mode, true);
    time.advance(0.5);
    EXPECT_FALSE(model.hintState().isShown());

    // A state hint appears despite the open panel. Its text is put together from the label set
    // above, "Email" giving "Email mode active".
    bus.post(QString(notifications::modeActiveUpdate));
    EXPECT_EQ(model.hintState().text(), QStringLiteral("Email mode active"));
    EXPECT_EQ(model.hintState().icon(), QStringLiteral("envelope"));
    time.advance(3);
    EXPECT_FALSE(model.hintState().isShown());

    state.setCancelPromptShown(true);
    EXPECT_EQ(model.hintState().activeKind(), PillHint::Kind::cancelRecord);
    EXPECT_EQ(model.hintState().keybind(), QStringLiteral("\u23CE"));
    state.setCancelPromptShown(false);
    // Hiding has two stages: the animated flag drops at once, and isShown follows within 0.15 s.
    EXPECT_FALSE(model.hintState().isShownAnimated());
    time.advance(0.15);
    EXPECT_FALSE(model.hintState().isShown());
}

TEST_F(PillModelFixture, HoveringDuringTheDiscardPromptContinuesTheRecording)
{
    PostedNotifications posted(bus, {QString(notifications::continueRecording)});
    state.setCancelPromptShown(true);
    model.setHovering(true);
    model.setHovering(false);
    model.setHovering(true);
    // Two entries and one exit give two posts: each entry asks to continue as long as the prompt
    // is up, and leaving asks for nothing.
    EXPECT_EQ(posted.names().size(), 2);
}

TEST_F(PillModelFixture, DragClosesTheModeListAndRevealsLater)
{
    PostedNotifications posted(bus, {QString(notifications::setModeChangeShown)});
    bus.post(QStringLiteral("DynamicRecorderPanelDidStartDragging"));
    // The mode list is closed, so the drag has nothing to close and posts no request; the last
    // part repeats the drag with the list open.
    EXPECT_TRUE(posted.names().isEmpty());
    EXPECT_TRUE(model.isDragging);
    time.advance(0.3);
    EXPECT_TRUE(model.isDraggingIcon);
    bus.post(QStringLiteral("DynamicRecorderPanelDidEndDragging"));
    // The order reverses at the end of a drag. At the start isDragging rises first and the icon
    // flag follows within 0.3 s; here the icon flag drops first and isDragging follows.
    EXPECT_FALSE(model.isDraggingIcon);
    EXPECT_TRUE(model.isDragging);
    time.advance(0.3);
    EXPECT_FALSE(model.isDragging);

    state.setIsModeChangeShown(true);
    bus.post(QStringLiteral("DynamicRecorderPanelDidStartDragging"));
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.posted.size(), 1);
    EXPECT_EQ(posted.posted.first().second, QVariant(false));
}

TEST_F(PillModelFixture, MeetingPillRevealsItsPartsAndTheWarningFollowsTheForm)
{
    meeting.setState(MeetingPillSource::State::recording);
    EXPECT_TRUE(model.showsMeetingPill());
    EXPECT_TRUE(model.isVisibleMeetingChrome);
    time.advance(0.15);
    EXPECT_TRUE(model.isShownMeetingPeople);
    EXPECT_TRUE(model.isShownMeetingTimer);
    // The meeting window in front of an active application takes over.
    meeting.windowVisible = true;
    meeting.windowFocused = true;
    // The two fields above change silently; this signal is what makes the model read them again.
    emit meeting.windowChanged();
    EXPECT_FALSE(model.showsMeetingPill());
    EXPECT_TRUE(model.isMeetingPillPassive());
    EXPECT_FALSE(model.meetingPillEntered);
    // The pill steps back at once, but its chrome is checked after a delay, since it may outlast
    // the switch.
    settle();
    EXPECT_FALSE(model.isVisibleMeetingChrome);
    meeting.setState(MeetingPillSource::State::idle);
    EXPECT_TRUE(model.meetingPillEntered);

    // A dictation's warning shows only when the pill carries it.
    state.setPendingSilentMicWarning(SilentMicWarning{});
    EXPECT_FALSE(model.showsSilentMicWarning());
    // The recorder is not minimised, so it takes turning off the recording view to hand the
    // warning to the pill. The capsule is then drawn for the warning and goes when it is
    // withdrawn.
    state.setRecordingViewEnabled(false);
    EXPECT_TRUE(model.showsSilentMicWarning());
    EXPECT_TRUE(model.drawsCapsule());
    EXPECT_TRUE(model.silentMicContentVisible);
    state.setPendingSilentMicWarning(std::nullopt);
    EXPECT_FALSE(model.drawsCapsule());
}

TEST_F(PillModelFixture, MeetingTimerTicksEverySecondAndWidensAtTenMinutesAndAtAnHour)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1800000000, utcZone());
    qint64 elapsedAtStart = 0;
    // Ties the wall clock to the scheduler, so advancing time moves both the ticks and the elapsed
    // seconds. The cast drops fractions: 4.5 s count as 4.
    model.setClock([&] { return start.addSecs(elapsedAtStart + qint64(time.now())); });
    // Idle and not hovered, once the appearance has settled: no clock runs,
    // nothing repaints.
    time.advance(5);
    int repaints = 0;
    QObject::connect(&model, &PillViewModel::changed, [&] { ++repaints; });
    time.advance(10);
    EXPECT_EQ(repaints, 0);

    meeting.startedAt = start;
    // Takes off the time already advanced, so the meeting is 595 s old at this moment, which reads
    // 9:55.
    elapsedAtStart = 595 - qint64(time.now());
    meeting.setState(MeetingPillSource::State::recording);
    EXPECT_EQ(model.meetingTimerText(), QStringLiteral("9:55"));
    EXPECT_EQ(model.meetingTimerExtraWidth, 0);
    time.advance(4.5);
    EXPECT_EQ(model.meetingTimerText(), QStringLiteral("9:59"));
    // The meeting is now 600.5 s old, cut to 600, the first value with a fourth digit. The extra
    // width of 8 takes the pill from 90 to 98.
    time.advance(1);
    EXPECT_EQ(model.meetingTimerText(), QStringLiteral("10:00"));
    EXPECT_EQ(model.meetingTimerExtraWidth, 8);
    EXPECT_EQ(model.pillSize(), QSizeF(98, 36));

    // Jumps the clock from 600 to 3599 s without running the ticks between. The next second makes
    // 3600, shown as 1:00:00, and the pill is 21 wider than its basic 90.
    elapsedAtStart += 3599 - 600;
    time.advance(1);
    EXPECT_EQ(model.meetingTimerText(), QStringLiteral("1:00:00"));
    EXPECT_EQ(model.pillSize(), QSizeF(111, 36));

    // Without a known start the timer shows zero; a later start is taken at once.
    meeting.startedAt.reset();
    emit meeting.recordingStartedAtChanged();
    EXPECT_EQ(model.meetingTimerText(), QStringLiteral("0:00"));
    meeting.startedAt = start;
    emit meeting.recordingStartedAtChanged();
    // Seven characters are the length of h:mm:ss, so this shows that the hour is back without
    // fixing the exact second.
    EXPECT_EQ(model.meetingTimerText().size(), 7);

    // Once the meeting pill is gone the clock stops with it.
    meeting.setState(MeetingPillSource::State::idle);
    // Lets the closing changes finish before the count is reset, so the ten seconds after it
    // measure a resting pill.
    time.advance(1);
    repaints = 0;
    time.advance(10);
    EXPECT_EQ(repaints, 0);
}

TEST_F(PillModelFixture, ThePointerOnThePillArmsTheMeetingWindowsRestoreDuringAMeeting)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<bool> arming;
    };
    // The steps share one model and each begins where the last one left it, so they cannot be
    // reordered or run alone.
    const std::vector<Step> steps = {
        {"entering without a meeting disarms", [this] { model.setHovering(true); }, {false}},
        {"leaving", [this] { model.setHovering(false); }, {false}},
        {"entering during a meeting arms",
         [this] {
             // The pointer is away when the meeting starts, so this adds no entry; the single true
             // comes from the hover after it.
             meeting.setState(MeetingPillSource::State::recording);
             model.setHovering(true);
         },
         {true}},
        {"a drag disarms", [this] { bus.post(QStringLiteral("DynamicRecorderPanelDidStartDragging")); }, {false}},
        {"entering while pressed arms nothing",
         [this] {
             // The drag from the step before has not ended either, so this entry happens both
             // pressed and dragging.
             bus.post(QStringLiteral("DynamicRecorderPanelPressBegan"));
             model.setHovering(true);
         },
         {}},
        {"a drag ending under the pointer arms again",
         [this] {
             // The press and the drag end one after the other, yet just one arm is expected for
             // the pair.
             bus.post(QStringLiteral("DynamicRecorderPanelPressEnded"));
             bus.post(QStringLiteral("DynamicRecorderPanelDidEndDragging"));
         },
         {true}},
        {"the meeting ending disarms", [this] { meeting.setState(MeetingPillSource::State::idle); }, {false}},
        {"the pill going away disarms", [this] { model.disappear(); }, {false}},
    };
    for (const Step& step : steps) {
        // Cleared before each step, so the comparison covers that step's calls alone, and an empty
        // list means that none was made.
        meeting.arming.clear();
        step.act();
        EXPECT_EQ(meeting.arming, step.arming) << step.name;
    }
}
