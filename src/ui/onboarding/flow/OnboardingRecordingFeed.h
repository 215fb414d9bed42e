#pragma once

#include <QObject>

namespace velm {

/// Whether a dictation is recording, as the practice page reads it: the
/// composition root adapts the application's recording state to it. Main
/// thread only.
class OnboardingRecordingFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRecording() const = 0;

signals:
    /// The recording state changed (also between states that are not recording).
    void recordingStateChanged();
};

} // namespace velm
