/*
 * Carries news from the meeting controller to the recorder pill, the meeting windows and the
 * prompt toast, and lets the pill read back and act on them. Levels go into one waveform object
 * whose change signal the pill source passes on as its own; the pill then reads the bars from that
 * same object. Whatever is attached is held by QPointer, so a part that is not there yet or
 * already destroyed reads as null and the call falls back to a default or does nothing.
 */
#include "app/ApplicationMeetingNeighbours.h"

#include "app/MeetingWindowsWiring.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meeting/window/MeetingWindowGenie.h"
#include "ui/meetingtoasts/MeetingToastWindowController.h"
#include "util/Logger.h"

#include <QTimer>

namespace velm {

void ApplicationMeetingNeighbours::pushPillWaveform(const QDateTime& at, float mic, float system)
{
    // Taken before the update so that the signal goes out only if a bar in either row differs
    // afterwards.
    const auto micBefore = m_pillWaveform.micLevels();
    const auto systemBefore = m_pillWaveform.systemLevels();
    m_pillWaveform.update(mic, system, at);
    if (m_pillWaveform.micLevels() != micBefore || m_pillWaveform.systemLevels() != systemBefore)
        emit pillWaveformChanged();
}

void ApplicationMeetingNeighbours::resetPillWaveform()
{
    m_pillWaveform.reset();
    emit pillWaveformChanged();
}

void ApplicationMeetingNeighbours::attachWindows(MeetingWindowsWiring* windows)
{
    m_windows = windows;
}

void ApplicationMeetingNeighbours::attachPromptToast(MeetingToastWindowController* prompt)
{
    m_prompt = prompt;
}

// The toast is the one attached at the time of the call. The lambda holds its own QPointer, which
// turns null if the toast dies before the timer fires, and the timer's context object drops the
// call if this object goes first.
void ApplicationMeetingNeighbours::dismissMeetingToast()
{
    // Queued: the controller calls this in the middle of its state change.
    QTimer::singleShot(0, this, [prompt = m_prompt] {
        if (prompt)
            prompt->dismiss();
    });
}

void ApplicationMeetingNeighbours::showMeetingWindow(bool fresh)
{
    if (m_windows)
        m_windows->showMeetingWindow(fresh);
}

// A message that arrives while no windows are attached is dropped, not kept for a later attach.
void ApplicationMeetingNeighbours::setStartError(const std::optional<QString>& message)
{
    if (m_windows)
        m_windows->setStartError(message);
}

// Call it once: connections add up, so a second call would deliver signals twice or keep an
// earlier manager connected. The pointers are set before the signals are emitted, because a
// listener may read the state straight away, and the manager may already be recording by then.
void ApplicationMeetingPillSource::attach(MeetingManager& manager, ApplicationMeetingNeighbours& neighbours)
{
    m_manager = &manager;
    m_neighbours = &neighbours;
    connect(&manager, &MeetingManager::stateChanged, this, &MeetingPillSource::stateChanged);
    connect(&manager, &MeetingManager::recordingStartedAtChanged, this, &MeetingPillSource::recordingStartedAtChanged);
    connect(&neighbours, &ApplicationMeetingNeighbours::pillWaveformChanged, this, &MeetingPillSource::levelsChanged);
    emit stateChanged();
    emit recordingStartedAtChanged();
}

void ApplicationMeetingPillSource::attachWindow(MeetingWindowController& window, MeetingWindowGenie& genie)
{
    m_window = &window;
    m_genie = &genie;
    // The list needs signals of one and the same signature; one with other arguments has to be
    // connected separately.
    for (auto signal : {&MeetingWindowController::windowVisibleChanged, &MeetingWindowController::windowFocusedChanged,
                        &MeetingWindowController::modalPresentedChanged})
        connect(&window, signal, this, &MeetingPillSource::windowChanged);
    emit windowChanged();
}

bool ApplicationMeetingPillSource::isWindowVisible() const
{
    return m_window && m_window->isWindowVisible();
}

bool ApplicationMeetingPillSource::isWindowFocused() const
{
    return m_window && m_window->isWindowFocused();
}

bool ApplicationMeetingPillSource::isModalPresented() const
{
    return m_window && m_window->isModalPresented();
}

void ApplicationMeetingPillSource::armMeetingGenie(bool hovering)
{
    if (m_genie)
        m_genie->armMeetingGenie(hovering);
}

MeetingPillSource::State ApplicationMeetingPillSource::state() const
{
    if (!m_manager)
        return State::idle;
    // No default case, so a compiler with switch warnings on points here when the manager gains a
    // state.
    switch (m_manager->state()) {
    case MeetingManager::State::idle: return State::idle;
    case MeetingManager::State::recording: return State::recording;
    case MeetingManager::State::processing: return State::processing;
    }
    return State::idle;
}

std::optional<QDateTime> ApplicationMeetingPillSource::recordingStartedAt() const
{
    if (!m_manager || !m_manager->recordingStartedAt().isValid())
        return std::nullopt;
    return m_manager->recordingStartedAt();
}

bool ApplicationMeetingPillSource::discardOnFinish() const
{
    return m_manager && m_manager->discardOnFinish();
}

MeetingPillSource::Levels ApplicationMeetingPillSource::levels() const
{
    if (!m_neighbours)
        return {};
    const MeetingPillWaveform& waveform = m_neighbours->pillWaveform();
    return {{waveform.micLevels().begin(), waveform.micLevels().end()},
            {waveform.systemLevels().begin(), waveform.systemLevels().end()}};
}

void ApplicationMeetingPillSource::expandMeetingWindowFromPill()
{
    if (m_genie) {
        m_genie->expandMeetingWindowFromPill();
        return;
    }
    // Logged the first time only. The flag is shared with clearApplicationToRestore and not reset:
    // two expands and one clear without a window give one line.
    if (!std::exchange(m_toldNoWindow, true))
        logMessage(QStringLiteral("[MeetingPill] no meeting window to bring back"));
}

void ApplicationMeetingPillSource::clearApplicationToRestore()
{
    if (m_window) {
        m_window->clearApplicationToRestore();
        return;
    }
    if (!std::exchange(m_toldNoWindow, true))
        logMessage(QStringLiteral("[MeetingPill] no meeting window to bring back"));
}

} // namespace velm
