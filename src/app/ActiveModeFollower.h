#pragma once

#include <QObject>

namespace velm {

class ModelReadiness;
class RecordingEngine;

/// Keeps a dictation under way in step with the active mode: when the mode
/// changes while recording, the new mode's voice model is loaded, its
/// realtime streams replace the old ones and its language model is readied.
/// While no dictation records, a mode change leaves the engine alone.
/// Main thread only.
class ActiveModeFollower : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        RecordingEngine& engine;
        ModelReadiness& readiness;
    };
    explicit ActiveModeFollower(Dependencies dependencies, QObject* parent = nullptr);

public slots:
    /// The active mode changed (the bus's "modeActiveUpdate").
    void activeModeChanged();

private:
    Dependencies m_dependencies;
};

} // namespace velm
