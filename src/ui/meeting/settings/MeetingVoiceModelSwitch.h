#pragma once

#include "modes/Mode.h"

#include <QObject>
#include <QString>

namespace velm {

/// What the meeting settings need of the meeting session controller:
/// whether a meeting records now, the line it publishes about the last
/// voice-model change, and the hand-over of a meeting mode whose voice model
/// changed (the controller applies it to the live meeting or says why not).
/// `MeetingManagerVoiceModelSwitch` answers it from `MeetingManager`; tests
/// answer with a fake. Main thread only.
class MeetingVoiceModelSwitch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRecording() const = 0;
    /// Empty when there is nothing to say.
    virtual QString voiceModelSwitchNotice() const = 0;
    virtual void switchLiveVoiceModel(const Mode& mode) = 0;

signals:
    /// The recording state or the notice changed.
    void changed();
};

} // namespace velm
