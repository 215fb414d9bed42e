#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class QWidget;

namespace velm {

class DelayScheduler;
class DesktopSettingsLauncher;
class InputDeviceMenuModel;
class InputVolume;
class KeyStateReader;
class MusicManager;
class NotificationCenter;
struct OnboardingDictationSources;
class OnboardingKnobs;
class OnboardingLevelFeed;
class OnboardingRecordingFeed;
class PermissionProbes;
class RecorderAudioDevices;
class SafeAudioManager;
class StatusMenuAudioDevices;
class ShortcutManager;
class UserDefaults;

/// What the onboarding's steps read and drive; null parts leave their step
/// without that piece (no music, no probes, no capture). Main thread.
struct OnboardingServices {
    UserDefaults& defaults;
    NotificationCenter& bus;
    OnboardingKnobs& knobs;
    /// The delays of the steps (skip offers, the hold test); Qt timers when null.
    DelayScheduler* delays = nullptr;
    MusicManager* music = nullptr;
    PermissionProbes* permissions = nullptr;
    DesktopSettingsLauncher* settingsLauncher = nullptr;
    RecorderAudioDevices* audioDevices = nullptr;
    SafeAudioManager* capture = nullptr;
    InputVolume* inputVolume = nullptr;
    StatusMenuAudioDevices* deviceChoices = nullptr;
    InputDeviceMenuModel* deviceMenu = nullptr;
    ShortcutManager* shortcuts = nullptr;
    /// The practice's recording state and live levels; null: the mini pill stays idle.
    OnboardingRecordingFeed* recording = nullptr;
    OnboardingLevelFeed* levels = nullptr;
    KeyStateReader* keyState = nullptr;
    /// Sends one usage event (fire and forget).
    std::function<void(const QString& event, const QJsonObject& properties)> track;
    /// The speech-engine choice of the set-up step: the model form for a
    /// speech model of the user's own; `saved` runs once one is saved.
    std::function<QWidget*(QWidget* parent, std::function<void()> saved)> speechEngineChoice;
    /// The set-up step's modes, catalogue and downloads; null: no account,
    /// no local engine, nothing changed (the step offers the choice).
    OnboardingDictationSources* dictationSetup = nullptr;

    DelayScheduler& delayScheduler() const;
};

} // namespace velm
