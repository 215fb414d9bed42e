#pragma once

namespace velm {

class AudioDeviceManager;
class WarningWindowController;

/// The input devices' closed-lid rule on logind's lid switch, its question
/// ("Choose Another" or "Use Anyway") asked in the warning window. The switch
/// lives as long as `devices`. Main thread.
void askAboutClosedLidIn(AudioDeviceManager& devices, WarningWindowController& warnings);

} // namespace velm
