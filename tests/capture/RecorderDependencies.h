#pragma once

#include "RecorderFakes.h"

#include "audio/Recorder.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"

namespace velm::test {

/// A recorder test's folder and fake dependencies. A base of the fixture, so
/// the folder outlives every file the fixture's own members write.
struct RecorderDependencies {
    Recorder::Dependencies dependencies(SafeAudioManager* engine, SystemAudioHub* systemAudio, UserDefaults* defaults)
    {
        Recorder::Dependencies deps;
        deps.engine = engine;
        deps.sessions = &sessions;
        deps.modes = &modes;
        deps.devices = &devices;
        deps.displaySleep = &displaySleep;
        deps.applicationState = &appState;
        deps.waveForm = &waveForm;
        deps.systemAudio = systemAudio;
        deps.defaults = defaults;
        deps.notifications = &notifications;
        return deps;
    }

    TempDir dir;
    FakeSessionRegistry sessions;
    FakeModes modes;
    FakeDevices devices;
    FakeDisplaySleep displaySleep;
    FakeAppState appState;
    FakeWaveForm waveForm;
    NotificationCenter notifications;
};

} // namespace velm::test
