/*
 * Turns recorder, meeting, hover, press and drag events into the flags, sizes and texts the pill
 * is drawn from, and turns clicks into bus notifications or calls on the meeting source. Most
 * events set plain flags and then call settle(), which recomputes the derived values, runs the
 * reaction of each one that moved and emits changed(). Delayed steps mostly go through after(),
 * which settles again once the step has run. The m_last fields hold the values the reactions last
 * saw, so appear() fills them before its own settle().
 */
#include "ui/pill/PillViewModel.h"

#include "ui/pill/RecorderPillState.h"
#include "util/Formatting.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QPointer>

#include <utility>

namespace velm {

namespace {

// A finished dictation counts as idle too, so a click on the record button in either state starts
// a new one.
bool isIdleRecording(RecordingState state)
{
    return state == RecordingState::ready || state == RecordingState::complete;
}

// Taken afresh at every show, so a hint carries the shortcuts and mode name in force at that
// moment.
PillHint::Labels hintLabelsOf(const RecorderPillState& state)
{
    const RecorderPillState::HintLabels labels = state.hintLabels();
    return {labels.changeModeKeys, labels.toggleRecordingKeys, labels.activeModeName, labels.activeModeIcon};
}

} // namespace

PillViewModel::PillViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_state(dependencies.state), m_meeting(dependencies.meeting), m_bus(dependencies.bus),
      m_scheduler(dependencies.scheduler),
      m_hint(std::make_unique<PillHint>(m_scheduler, [this] { return isAuxPanelShown || isPressing; })),
      m_now([] { return QDateTime::currentDateTimeUtc(); }), m_meetingTimerText(formatMeetingDuration(0.0))
{
    connect(m_hint.get(), &PillHint::changed, this, &PillViewModel::changed);
    // The reaction comes first because it sets isActive, which settle() then reads through
    // showsMeetingPill() and isMeetingPillPassive().
    connect(&m_state, &RecorderPillState::recordingStateChanged, this, [this] {
        reactToRecordingState();
        settle();
    });
    // These signals set no flag of their own; they only change inputs of the derived values, so
    // settling is enough.
    for (auto signal :
         {&RecorderPillState::formChanged, &RecorderPillState::activeSnapPointChanged,
          &RecorderPillState::isModeChangeShownChanged, &RecorderPillState::pendingSilentMicWarningChanged})
        connect(&m_state, signal, this, &PillViewModel::settle);
    connect(&m_state, &RecorderPillState::cancelPromptShownChanged, this, [this] {
        reactToDisplayState();
        settle();
    });
    for (auto signal : {&MeetingPillSource::stateChanged, &MeetingPillSource::windowChanged,
                        &MeetingPillSource::recordingStartedAtChanged})
        connect(&m_meeting, signal, this, &PillViewModel::settle);
    // Seeded from the current state so that a meeting already running at construction is seen to
    // end: the exchange below reacts only to the step from running to idle.
    m_meetingRunning = m_meeting.state() != MeetingPillSource::State::idle;
    connect(&m_meeting, &MeetingPillSource::stateChanged, this, [this] {
        const bool running = m_meeting.state() != MeetingPillSource::State::idle;
        // A meeting that ended leaves no window to bring back out of the pill.
        if (std::exchange(m_meetingRunning, running) && !running)
            m_meeting.armMeetingGenie(false);
    });
    // settle() leaves a running clock alone, so a changed start time needs its own recomputation
    // of the text and width.
    connect(&m_meeting, &MeetingPillSource::recordingStartedAtChanged, this, [this] {
        if (isVisibleMeetingChrome)
            refreshMeetingTimer();
    });

    const auto observe = [this](QLatin1StringView name, std::function<void(const Notification&)> handler) {
        m_bus.addObserver(QString(name), this, std::move(handler));
    };
    observe(notifications::cancelRecording, [this](const Notification&) { m_hint->hide(0); });
    observe(notifications::modeChangeShow, [this](const Notification& n) { reactToModeChangeShow(n.object); });
    observe(notifications::showAuxPanel, [this](const Notification& n) { reactToShowAuxPanel(n.object); });
    observe(notifications::modeActiveUpdate, [this](const Notification&) {
        m_hint->show(PillHint::Kind::modeSelected, hintLabelsOf(m_state));
        m_hint->hide(3);
    });
    observe(QLatin1StringView("DynamicRecorderPanelPressBegan"), [this](const Notification&) {
        isPressing = true;
        settle();
    });
    observe(QLatin1StringView("DynamicRecorderPanelPressEnded"), [this](const Notification&) {
        isPressing = false;
        settle();
    });
    observe(QLatin1StringView("DynamicRecorderPanelDidStartDragging"), [this](const Notification&) { dragStarted(); });
    observe(QLatin1StringView("DynamicRecorderPanelDidEndDragging"), [this](const Notification&) { dragEnded(); });
}

PillViewModel::~PillViewModel()
{
    if (m_revealTimer)
        m_revealTimer->cancel();
    for (auto& timer : m_hoverTimers)
        timer->cancel();
    // A slot is null before its button's first hover and again after the hover ends, unlike the
    // hover timers, which are stored straight from the scheduler.
    for (auto& timer : m_buttonTimers) {
        if (timer)
            timer->cancel();
    }
}

// Runs work once after the delay and then settles, so the work itself need not announce its
// changes. No handle is kept, so a step cannot be withdrawn: work that may be outdated by then has
// to test the state again, as showWaveformAfterDelay() does.
void PillViewModel::after(double seconds, std::function<void()> work)
{
    // One-shot steps read the current state when they fire; the model may
    // be gone by then.
    QPointer<PillViewModel> self(this);
    m_scheduler.schedule(seconds, [self, work = std::move(work)] {
        if (!self)
            return;
        work();
        self->settle();
    });
}

// The meeting pill stands in for a recording meeting whose window is not in front. In front means
// visible, in the active application, and focused or covered by a modal. A running dictation takes
// the pill over while the recorder is minimized, so the result is then false.
bool PillViewModel::showsMeetingPill() const
{
    if (m_meeting.state() != MeetingPillSource::State::recording)
        return false;
    const bool windowInFront = m_meeting.isWindowVisible() && m_applicationActive &&
                               (m_meeting.isWindowFocused() || m_meeting.isModalPresented());
    return !windowInFront && (!isActive || !m_state.isMinimized());
}

bool PillViewModel::isMeetingPillPassive() const
{
    const MeetingPillSource::State meeting = m_meeting.state();
    // showsMeetingPill() is false while processing and is ruled out explicitly while recording, so
    // the pill is never shown and passive at once.
    const bool passive =
        meeting == MeetingPillSource::State::processing ||
        (meeting == MeetingPillSource::State::recording && m_meeting.isWindowVisible() && !showsMeetingPill());
    return passive && (!isActive || !m_state.isMinimized());
}

// A meeting's warning is shown in any layout. One from another source needs the recorder minimized
// or the recording view turned off.
bool PillViewModel::showsSilentMicWarning() const
{
    const auto warning = m_state.pendingSilentMicWarning();
    if (!warning)
        return false;
    return warning->source == SilentMicWarning::Source::meeting || m_state.isMinimized() ||
           !m_state.recordingViewEnabled();
}

// The order of the tests is the priority: a warning beats everything, and a meeting pill keeps its
// own size even when engaged. With a five-character timer text the meeting pill is 90 + 8 = 98
// wide. An empty size means there is no pill, and setHovering() then ignores the pointer.
QSizeF PillViewModel::pillSize() const
{
    if (showsSilentMicWarning() || (isPillEngaged() && !showsMeetingPill()))
        return {kViewWidth, kViewHeight};
    if (showsMeetingPill() || isMeetingPillPassive())
        return {90 + meetingTimerExtraWidth, 36};
    if (isActive)
        return {60, 32};
    if (m_state.alwaysShowMiniRecorder())
        return {45, kMinimizedHeight};
    return {0, 0};
}

// A warning is drawn even with the recording view turned off.
bool PillViewModel::drawsCapsule() const
{
    return m_state.recordingViewEnabled() || showsSilentMicWarning();
}

void PillViewModel::setApplicationActive(bool active)
{
    if (m_applicationActive == active)
        return;
    m_applicationActive = active;
    settle();
}

// Each pulse value acts once; repeating the last one changes nothing and announces nothing.
void PillViewModel::setMeetingPillEntrancePulse(qint64 pulse)
{
    if (pulse == m_lastEntrancePulse)
        return;
    m_lastEntrancePulse = pulse;
    if (m_revealTimer)
        m_revealTimer->cancel();
    m_revealTimer.reset();
    // Off, then on again: the view replays the entrance pop (at once with
    // reduced motion).
    meetingPillEntered = true;
    settle();
}

void PillViewModel::disappear()
{
    m_meeting.armMeetingGenie(false);
}

// Records the standing state as already seen, so that the closing settle() does not mistake it for
// a change. The recording reaction must run first, since the meeting values depend on the isActive
// it sets.
void PillViewModel::appear()
{
    reactToRecordingState();
    m_lastShowsMeetingPill = showsMeetingPill();
    reactToMeetingPill(m_lastShowsMeetingPill);
    m_lastPassive = isMeetingPillPassive();
    const bool meetingIdle = m_meeting.state() == MeetingPillSource::State::idle;
    meetingPillEntered = (meetingIdle || m_lastPassive || m_applicationActive) ? !m_lastPassive : true;
    m_lastWarning = showsSilentMicWarning();
    if (m_lastWarning)
        silentMicContentVisible = true;
    m_lastEngaged = isPillEngaged();
    settle();
}

void PillViewModel::reactToRecordingState()
{
    const RecordingState recording = m_state.recordingState();
    switch (recording) {
    case RecordingState::ready:
    case RecordingState::complete:
        isVisibleWaveform = false;
        m_state.setWaveformVisible(false);
        isRecording = false;
        isActive = false;
        suppressModeHoverBackground = true;
        after(0.4, [this] { suppressModeHoverBackground = false; });
        // A new dictation may start within these 0.2 s, and its controls must stay hidden, hence
        // the second look at isActive.
        after(0.2, [this] {
            if (!isActive && areControlsRevealed()) {
                isVisibleMode = true;
                isVisibleExpand = true;
            }
        });
        return;
    // isActive and the waveform keep what the previous state gave them, so a pill that was 60 by
    // 32 while recording does not shrink during printing.
    case RecordingState::printing: isRecording = false; return;
    case RecordingState::initializing:
    case RecordingState::recording:
        m_state.clearResultText();
        isRecording = true;
        isActive = true;
        break;
    case RecordingState::processing:
        isRecording = false;
        isActive = true;
        break;
    }
    isVisibleMode = false;
    isVisibleExpand = false;
    showWaveformAfterDelay();
}

// The state is told at once that the waveform is visible, while the bars themselves wait 0.15 s.
// Under a meeting pill neither happens and the bars are put away.
void PillViewModel::showWaveformAfterDelay()
{
    if (showsMeetingPill()) {
        isVisibleWaveform = false;
        return;
    }
    after(0.15, [this] {
        // A dictation that ended meanwhile (a quick answer) keeps the bars
        // away: beside the idle bar they would stay drawn outside it.
        if (isActive && !showsMeetingPill())
            isVisibleWaveform = true;
    });
    m_state.setWaveformVisible(true);
}

// Swaps the number of bars while they are invisible. On engaging, opacity drops to 0 at once, the
// count becomes 15 at 0.15 s, and opacity returns at 0.3 s. If the pill disengages 0.1 s in, the
// count turns 15 at 0.15 s and 6 at 0.25 s, so the latest target wins.
void PillViewModel::reactToEngagement()
{
    const int target = isPillEngaged() ? 15 : 6;
    if (target == barCountTarget)
        return;
    barCountTarget = target;
    barOpacity = 0;
    barScale = 0.5;
    barBlur = 4;
    after(0.15, [this, target] {
        barCount = target;
        barScale = 1;
    });
    after(0.3, [this] {
        barOpacity = 1;
        barBlur = 0;
    });
}

void PillViewModel::setHovering(bool entered)
{
    if (pillSize().isEmpty())
        return;
    // Leaving disarms even during a press or drag, whereas entering then leaves the arming as it
    // is; dragEnded() makes up for it.
    if (!entered)
        m_meeting.armMeetingGenie(false);
    else if (!isPressing && !isDragging)
        m_meeting.armMeetingGenie(m_meeting.state() != MeetingPillSource::State::idle);
    if (!entered) {
        // A pointer that leaves before the pending hover steps have run
        // must not leave the waveform wide or the controls revealed.
        for (auto& timer : m_hoverTimers)
            timer->cancel();
        m_hoverTimers.clear();
        m_hint->hide(0);
        // Not cancelled by a quick return, but it cannot undo one: leaving at 0 s and re-entering
        // at 0.1 s clears the flag at 0.15 s, and the new hover sets it at 0.4 s.
        after(0.15, [this] { isHoveringWaveform = false; });
        isHoveringWindowIcon = false;
        isHoveringWindow = false;
        settle();
        return;
    }
    // Moving the pointer onto the pill answers the cancel prompt with "continue".
    if (m_state.isCancelPromptShown())
        m_bus.postOnMain(QString(notifications::continueRecording));
    if (!isActive) {
        isVisibleMode = true;
        isVisibleExpand = true;
    }
    QPointer<PillViewModel> self(this);
    // Scheduled directly rather than through after(), because leaving has to be able to cancel
    // these steps.
    m_hoverTimers.push_back(m_scheduler.schedule(0.3, [self] {
        if (!self)
            return;
        self->isHoveringWaveform = true;
        self->settle();
    }));
    isHoveringWindow = true;
    m_hoverTimers.push_back(m_scheduler.schedule(0.2, [self] {
        if (!self)
            return;
        self->isHoveringWindowIcon = true;
        self->settle();
    }));
    settle();
}

void PillViewModel::setButtonHovered(Button button, bool hovered)
{
    const auto index = std::size_t(button);
    if (m_buttonHovered[index] == hovered)
        return;
    m_buttonHovered[index] = hovered;
    auto& timer = m_buttonTimers[index];
    if (timer)
        timer->cancel();
    timer.reset();
    if (!hovered) {
        m_hint->hide(0.3);
        return;
    }
    if (button != Button::mode && m_state.isModeChangeShown())
        m_bus.postOnMain(QString(notifications::setModeChangeShown), false);
    // The kind is chosen when the hint appears, not when the hover begins, so a recording that
    // starts during the wait gives the stop hint.
    const auto activate = [this, button] {
        PillHint::Kind kind = PillHint::Kind::expand;
        if (button == Button::mode)
            kind = PillHint::Kind::mode;
        else if (button == Button::record)
            kind = isRecording ? PillHint::Kind::stopRecord : PillHint::Kind::startRecord;
        m_hint->show(kind, hintLabelsOf(m_state));
    };
    // With a hint already up, moving to another button switches it without the 0.45 s wait.
    if (m_hint->isShown()) {
        if (!isDragging)
            activate();
        return;
    }
    QPointer<PillViewModel> self(this);
    timer = m_scheduler.schedule(0.45, [self, index, activate] {
        if (self && self->m_buttonHovered[index] && !self->isDragging)
            activate();
    });
}

// isDragging outlasts the end of a drag by 0.3 s, so the mouse release that ends it does not count
// as a click.
void PillViewModel::click(Button button)
{
    if (isDragging)
        return;
    switch (button) {
    case Button::mode:
        m_bus.postOnMain(QString(notifications::setModeChangeShown), !m_state.isModeChangeShown());
        return;
    // While initializing, processing or printing, a click posts nothing.
    case Button::record: {
        const RecordingState recording = m_state.recordingState();
        if (isIdleRecording(recording))
            m_bus.postOnMain(QString(notifications::initializeRecording));
        else if (recording == RecordingState::recording)
            m_bus.postOnMain(QString(notifications::stopRecording));
        return;
    }
    case Button::expand:
        m_bus.postOnMain(QString(notifications::toggleIsMinimized));
        isAuxPanelShown = false;
        isAuxPanelShownIcon = false;
        isModeChangeShownIcon = false;
        settle();
        return;
    }
}

void PillViewModel::clickCapsule()
{
    if (m_meeting.state() != MeetingPillSource::State::idle && !isDragging)
        m_meeting.expandMeetingWindowFromPill();
}

// Reveals in stages: the chrome at once, people at 0.1 s, the timer at 0.15 s. Hiding runs the
// other way, and the chrome stays if the pill has come back within 0.15 s. Once the chrome flag
// falls, the settle() that follows the step stops the meeting clock.
void PillViewModel::reactToMeetingPill(bool shown)
{
    if (shown) {
        isVisibleMeetingChrome = true;
        after(0.1, [this] { isShownMeetingPeople = true; });
        after(0.15, [this] { isShownMeetingTimer = true; });
        return;
    }
    isShownMeetingPeople = false;
    isShownMeetingTimer = false;
    after(0.15, [this] {
        if (!showsMeetingPill())
            isVisibleMeetingChrome = false;
    });
}

void PillViewModel::reactToPassive(bool passive)
{
    if (m_revealTimer)
        m_revealTimer->cancel();
    m_revealTimer.reset();
    meetingPillEntered = !passive;
}

void PillViewModel::reactToModeChangeShow(const QVariant& object)
{
    // A missing payload would convert to false and read as a request to close, so anything but a
    // real bool is ignored.
    if (object.typeId() != QMetaType::Bool)
        return;
    if (object.toBool()) {
        m_hint->hide(0);
        isAuxPanelShown = true;
        after(0.1, [this] { isModeChangeShownIcon = true; });
    } else {
        isAuxPanelShown = false;
        isModeChangeShownIcon = false;
        isAuxPanelShownIcon = false;
    }
    settle();
}

// Shares isAuxPanelShown with reactToModeChangeShow() but raises the other icon flag. Closing
// through either one clears both icons.
void PillViewModel::reactToShowAuxPanel(const QVariant& object)
{
    if (object.typeId() != QMetaType::Bool)
        return;
    if (object.toBool()) {
        m_hint->hide(0);
        isAuxPanelShown = true;
        after(0.1, [this] { isAuxPanelShownIcon = true; });
    } else {
        isAuxPanelShown = false;
        isModeChangeShownIcon = false;
        isAuxPanelShownIcon = false;
    }
    settle();
}

// When the prompt goes, the hint fades only if it is still the cancel hint, so one that has
// replaced it stays.
void PillViewModel::reactToDisplayState()
{
    if (m_state.isCancelPromptShown())
        m_hint->show(PillHint::Kind::cancelRecord, hintLabelsOf(m_state));
    else if (m_hint->activeKind() == PillHint::Kind::cancelRecord)
        m_hint->fadeOut(0.15);
}

void PillViewModel::dragStarted()
{
    m_meeting.armMeetingGenie(false);
    if (m_state.isModeChangeShown())
        m_bus.postOnMain(QString(notifications::setModeChangeShown), false);
    m_hint->fadeOut(0.15);
    isDragging = true;
    after(0.3, [this] { isDraggingIcon = true; });
    settle();
}

// Re-arms only while the pointer is still over the pill, since hover entries during the drag did
// not arm it.
void PillViewModel::dragEnded()
{
    if (m_meeting.state() != MeetingPillSource::State::idle && isHoveringWindow)
        m_meeting.armMeetingGenie(true);
    isDraggingIcon = false;
    after(0.3, [this] { isDragging = false; });
    settle();
}

// Each m_last value is stored before its reaction runs, so a round reacts once per change, and the
// cap of four rounds ends the loop even if reactions keep flipping each other. A nested call
// returns without announcing, because the outer one announces at its end.
void PillViewModel::settle()
{
    // Reactions may change what they are derived from; run them until the
    // derived values stand still, then announce once.
    if (m_settling)
        return;
    m_settling = true;
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        if (const bool engaged = isPillEngaged(); engaged != m_lastEngaged) {
            m_lastEngaged = engaged;
            reactToEngagement();
            moved = true;
        }
        if (const bool meetingPill = showsMeetingPill(); meetingPill != m_lastShowsMeetingPill) {
            m_lastShowsMeetingPill = meetingPill;
            reactToMeetingPill(meetingPill);
            moved = true;
        }
        if (const bool passive = isMeetingPillPassive(); passive != m_lastPassive) {
            m_lastPassive = passive;
            reactToPassive(passive);
            moved = true;
        }
        if (const bool warning = showsSilentMicWarning(); warning != m_lastWarning) {
            m_lastWarning = warning;
            silentMicContentVisible = warning;
            moved = true;
        }
        if (!moved)
            break;
    }
    // Lowered before the signal, so a listener that calls back in gets a full pass of its own.
    m_settling = false;
    // The timer runs its clock only while the meeting chrome is up: an idle
    // pill repaints nothing.
    if (isVisibleMeetingChrome && !m_meetingClock)
        refreshMeetingTimer();
    else if (!isVisibleMeetingChrome && m_meetingClock) {
        m_meetingClock->cancel();
        m_meetingClock.reset();
    }
    // Sent even when no derived value moved, because callers also change plain flags such as
    // isDragging.
    emit changed();
}

// Reserves room by text length: "9:59" adds 0, "12:34" adds 8, and anything longer, such as
// "1:02:03", adds 21.
qreal PillViewModel::meetingTimerExtraWidthFor(const QString& text)
{
    if (text.size() < 5)
        return 0;
    return text.size() == 5 ? 8 : 21;
}

// Recomputes the text and width, then schedules the next one-second tick while the chrome is
// visible. Cancelling the old tick first keeps a single clock running however often this is
// called. Without a start time the text shows zero duration.
void PillViewModel::refreshMeetingTimer()
{
    if (m_meetingClock) {
        m_meetingClock->cancel();
        m_meetingClock.reset();
    }
    const auto started = m_meeting.recordingStartedAt();
    m_meetingTimerText = formatMeetingDuration(started ? double(started->secsTo(m_now())) : 0.0);
    meetingTimerExtraWidth = meetingTimerExtraWidthFor(m_meetingTimerText);
    if (isVisibleMeetingChrome) {
        QPointer<PillViewModel> self(this);
        m_meetingClock = m_scheduler.schedule(1.0, [self] {
            if (!self)
                return;
            // This tick has already fired, so its handle is dropped before the refresh would try
            // to cancel it.
            self->m_meetingClock.reset();
            self->refreshMeetingTimer();
            emit self->changed();
        });
    }
}

} // namespace velm
