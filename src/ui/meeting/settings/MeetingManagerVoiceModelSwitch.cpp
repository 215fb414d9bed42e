/*
 * Presents the meeting manager through the voice-model switch interface: calls are forwarded with
 * nothing cached, and two manager signals are relayed as the single changed signal, so a listener
 * has to read both the recording state and the notice again when it fires.
 */
#include "ui/meeting/settings/MeetingManagerVoiceModelSwitch.h"

#include "meeting/MeetingManager.h"

namespace velm {

MeetingManagerVoiceModelSwitch::MeetingManagerVoiceModelSwitch(MeetingManager& manager, QObject* parent)
    : MeetingVoiceModelSwitch(parent), m_manager(manager)
{
    connect(&m_manager, &MeetingManager::stateChanged, this, &MeetingVoiceModelSwitch::changed);
    connect(&m_manager, &MeetingManager::voiceModelSwitchNoticeChanged, this, &MeetingVoiceModelSwitch::changed);
}

bool MeetingManagerVoiceModelSwitch::isRecording() const
{
    return m_manager.state() == MeetingManager::State::recording;
}

QString MeetingManagerVoiceModelSwitch::voiceModelSwitchNotice() const
{
    return m_manager.voiceModelSwitchNotice();
}

void MeetingManagerVoiceModelSwitch::switchLiveVoiceModel(const Mode& mode)
{
    m_manager.switchLiveVoiceModel(mode);
}

} // namespace velm
