/*
 * Defines the strings that posters and observers use to find each other on the notification bus.
 * The bus compares names exactly, case included, so a misspelt literal raises no error and simply
 * reaches nobody; using these constants turns such a slip into a compile error. Each value must
 * stay unique, since two constants with the same text would share their observers. The views point
 * at string literals, so they stay valid for the whole run, and being inline they can be included
 * from many sources without duplicate definitions.
 */
#pragma once

#include <QLatin1StringView>

// Names of the internal notifications, shared by parts that do not hold
// references to each other.
namespace velm::notifications {

// Recording control
inline constexpr QLatin1StringView toggleRecording{"toggleRecording"};
inline constexpr QLatin1StringView stopRecording{"stopRecording"};
inline constexpr QLatin1StringView initializeRecording{"initializeRecording"};
inline constexpr QLatin1StringView cancelRecording{"cancelRecording"};
inline constexpr QLatin1StringView continueRecording{"continueRecording"};
inline constexpr QLatin1StringView closeRecordingWindow{"closeRecordingWindow"};
inline constexpr QLatin1StringView toggleIsMinimized{"toggleIsMinimized"};
inline constexpr QLatin1StringView setRecordingWindowType{"setRecordingWindowType"};
// Differs from modeChangeShow below in more than its prefix; an observer of one does not receive
// the other.
inline constexpr QLatin1StringView setModeChangeShown{"setModeChangeShown"};

// Window content
inline constexpr QLatin1StringView modeChangeShow{"modeChangeShow"};
inline constexpr QLatin1StringView showAuxPanel{"showAuxPanel"};
inline constexpr QLatin1StringView modeSelect{"modeSelect"};
inline constexpr QLatin1StringView navigateUp{"navigateUp"};
inline constexpr QLatin1StringView navigateDown{"navigateDown"};
inline constexpr QLatin1StringView actionSubmit{"actionSubmit"};
inline constexpr QLatin1StringView recordingInitialized{"recordingInitialized"};

// State changes
inline constexpr QLatin1StringView modeActiveUpdate{"modeActiveUpdate"};
inline constexpr QLatin1StringView modeStateUpdated{"modeStateUpdated"};
// Three separate names with similar spelling: observing modesUpdated brings neither
// modeStateUpdated nor modeActiveUpdate.
inline constexpr QLatin1StringView modesUpdated{"modesUpdated"};
inline constexpr QLatin1StringView settingsUpdated{"settingsUpdated"};
inline constexpr QLatin1StringView inputAudioDeviceUpdated{"inputAudioDeviceUpdated"};
// Separate from inputAudioDeviceUpdated, so code that depends on both the device and the list has
// to observe both.
inline constexpr QLatin1StringView availableInputAudioDevicesUpdated{"availableInputAudioDevicesUpdated"};
inline constexpr QLatin1StringView lidStateChanged{"lidStateChanged"};
inline constexpr QLatin1StringView whisperStateChange{"whisperStateChange"};
inline constexpr QLatin1StringView activeTranscribeProgressUpdate{"activeTranscribeProgressUpdate"};
inline constexpr QLatin1StringView filesyncFileUpdated{"filesyncFileUpdated"};
inline constexpr QLatin1StringView customModelsUpdated{"customModelsUpdated"};
inline constexpr QLatin1StringView modelDownloadComplete{"modelDownloadComplete"};

// Recordings
inline constexpr QLatin1StringView recordingSaved{"recordingSaved"};
inline constexpr QLatin1StringView recordingSelected{"recordingSelected"};
inline constexpr QLatin1StringView recordingWillDelete{"recordingWillDelete"};
inline constexpr QLatin1StringView recordingDeleted{"recordingDeleted"};
// Starts with capitals, unlike its neighbours; the comparison is case-sensitive, so the text has
// to keep them.
inline constexpr QLatin1StringView DBRecordingUpdate{"DBRecordingUpdate"};
inline constexpr QLatin1StringView meetingDiscarded{"meetingDiscarded"};
inline constexpr QLatin1StringView recordingComplete{"recordingComplete"};
/// A dictation's text was not pasted and waits on the clipboard, told where
/// the onboarding's practice shows the recording; userInfo "pasteKeys".
inline constexpr QLatin1StringView dictationNotPasted{"dictationNotPasted"};

// Windows and tools
inline constexpr QLatin1StringView startTranscribeFromFile{"startTranscribeFromFile"};
inline constexpr QLatin1StringView openSettingsWindow{"openSettingsWindow"};
inline constexpr QLatin1StringView openHistoryWindow{"openHistoryWindow"};
inline constexpr QLatin1StringView openDebugWindow{"openDebugWindow"};
inline constexpr QLatin1StringView settingsPresented{"settingsPresented"};
inline constexpr QLatin1StringView toggleErrorTracking{"toggleErrorTracking"};
inline constexpr QLatin1StringView settingsTabReselected{"settingsTabReselected"};
inline constexpr QLatin1StringView windowDidMove{"windowDidMove"};
// The text differs from the constant's name: a literal "appThemeDidChange" would not match it. Use
// the constant on both sides.
inline constexpr QLatin1StringView appThemeDidChange{"AppTheme.didChange"};
// Here the text starts with a capital A while the constant does not, so the identifier cannot be
// copied as the string.
inline constexpr QLatin1StringView applicationRecoveryNeeded{"ApplicationRecoveryNeeded"};

// Agents
inline constexpr QLatin1StringView agentSendMessage{"agentSendMessage"};
inline constexpr QLatin1StringView agentCancelSend{"agentCancelSend"};
inline constexpr QLatin1StringView showNextQueuedSession{"showNextQueuedSession"};
inline constexpr QLatin1StringView showRecordingView{"showRecordingView"};
inline constexpr QLatin1StringView dismissAgentWindows{"dismissAgentWindows"};
inline constexpr QLatin1StringView agentPluginInstalled{"agentPluginInstalled"};

} // namespace velm::notifications
