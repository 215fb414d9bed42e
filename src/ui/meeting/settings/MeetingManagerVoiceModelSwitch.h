#pragma once

#include "ui/meeting/settings/MeetingVoiceModelSwitch.h"

namespace velm {

class MeetingManager;

/// The meeting session controller as the meeting settings' voice-model
/// switch. Main thread only.
class MeetingManagerVoiceModelSwitch final : public MeetingVoiceModelSwitch {
    Q_OBJECT
public:
    explicit MeetingManagerVoiceModelSwitch(MeetingManager& manager, QObject* parent = nullptr);

    bool isRecording() const override;
    QString voiceModelSwitchNotice() const override;
    void switchLiveVoiceModel(const Mode& mode) override;

private:
    MeetingManager& m_manager;
};

} // namespace velm
