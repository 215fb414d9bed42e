#pragma once

#include <QDBusConnection>

namespace velm {

class AudioDeviceManager;
class WarningWindowController;

/// The input devices' closed-lid rule on logind's lid switch, its question
/// ("Choose Another" or "Use Anyway") asked in the warning window. The switch
/// lives as long as `devices`; `systemBus` is where logind answers. Main thread.
void askAboutClosedLidIn(AudioDeviceManager& devices, WarningWindowController& warnings,
                         QDBusConnection systemBus = QDBusConnection::systemBus());

} // namespace velm
