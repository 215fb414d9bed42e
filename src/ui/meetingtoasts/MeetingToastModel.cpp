/*
 * Keeps what one meeting toast shows and tells listeners when it changes. The setters for state,
 * visibility, menu and joined store the new value before they emit and stay silent when nothing
 * changed, so a slot can read the model back or set the same value again without a signal loop.
 * The actions are stored here but not run here.
 */
#include "ui/meetingtoasts/MeetingToastModel.h"

#include <QCoreApplication>

#include <algorithm>

namespace velm {

QString primaryActionTitle(const MeetingToastState& state)
{
    switch (state.kind) {
    case MeetingToastState::Kind::detected:
    case MeetingToastState::Kind::scheduled: return QCoreApplication::translate("MeetingToast", "Record");
    case MeetingToastState::Kind::ended: return QCoreApplication::translate("MeetingToast", "End meeting");
    case MeetingToastState::Kind::started: return QCoreApplication::translate("MeetingToast", "View");
    case MeetingToastState::Kind::startFailed: return QCoreApplication::translate("MeetingToast", "Open");
    }
    return {};
}

MeetingToastModel::MeetingToastModel(MeetingToastState state, Action onPrimary, Action onJoinAndRecord, QObject* parent)
    : QObject(parent), m_state(std::move(state)), m_onPrimary(std::move(onPrimary)),
      m_onJoinAndRecord(std::move(onJoinAndRecord))
{
    // Reads `m_state`, because the `state` parameter has already been moved from.
    if (m_state.kind == MeetingToastState::Kind::ended)
        m_endedCountdown = MeetingEndedCountdown{m_state.deadline, true};
}

void MeetingToastModel::setState(const MeetingToastState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void MeetingToastModel::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged(visible);
}

void MeetingToastModel::hoverChanged(bool entered)
{
    // Counts regions instead of keeping a flag: two entered and one left gives 1, so the toast
    // still counts as hovered. A stray leave at 0 stays 0, so the next enter registers at once.
    m_hoverCount = std::max(m_hoverCount + (entered ? 1 : -1), 0);
    const bool hovering = m_hoverCount > 0;
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    emit hoveringChanged(hovering);
}

void MeetingToastModel::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    emit menuOpenChanged(open);
}

void MeetingToastModel::setJoined(bool joined)
{
    if (joined == m_joined)
        return;
    m_joined = joined;
    emit joinedChanged(joined);
}

void MeetingToastModel::setOnKeepRecording(Action action)
{
    // A std::function can't be compared with another, so this signals on each call, even for the
    // same action.
    m_onKeepRecording = std::move(action);
    emit keepRecordingChanged();
}

} // namespace velm
