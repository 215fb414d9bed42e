#pragma once

#include "ui/meeting/settings/MeetingVoiceModelSwitch.h"

#include <QList>

namespace velm::test {

/// A meeting controller whose recording state and notice the test sets; it
/// keeps every mode handed to it.
class FakeVoiceModelSwitch final : public MeetingVoiceModelSwitch {
    Q_OBJECT
public:
    bool isRecording() const override { return recording; }
    QString voiceModelSwitchNotice() const override { return notice; }
    void switchLiveVoiceModel(const Mode& mode) override { handed.append(mode); }

    void set(bool isRecording, const QString& text = {})
    {
        recording = isRecording;
        notice = text;
        emit changed();
    }

    bool recording = false;
    QString notice;
    QList<Mode> handed;
};

} // namespace velm::test
