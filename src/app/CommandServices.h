#pragma once

#include "app/ActiveModeFollower.h"
#include "app/DeepLinkHandler.h"
#include "app/EngineRecordingAdapter.h"
#include "app/ExceptionRecovery.h"
#include "app/FileTranscription.h"
#include "app/HotKeyHandlers.h"
#include "app/ModelReadiness.h"
#include "app/RecordingControl.h"
#include "app/RecordingControlHotKeys.h"
#include "app/ServiceRecordingEnvironment.h"
#include "app/ServiceShellEnvironments.h"
#include "app/ShortcutManagerRegistry.h"

#include <memory>

namespace velm {

struct AudioServices;
struct CoreServices;
struct DictationServices;
struct InputServices;
struct ModeServices;
struct ShellServices;
struct ViewServices;

/// What starts and steers a dictation: recording control with the model
/// readiness, the global shortcuts' handlers, velmorandine:// links, file
/// transcription, and the recovery after an uncaught exception. Built once,
/// at launch, in the same turn as the shortcut manager. Main thread only.
struct CommandServices {
    CommandServices(CoreServices& core, ModeServices& modes, InputServices& input, AudioServices& audio,
                    ShellServices& shell, DictationServices& dictation, ViewServices& views);
    ~CommandServices();
    CommandServices(const CommandServices&) = delete;
    CommandServices& operator=(const CommandServices&) = delete;

    std::unique_ptr<EngineRecordingAdapter> engineControl;
    std::unique_ptr<ServiceRecordingEnvironment> environment;
    std::unique_ptr<ModelReadiness> readiness;
    /// A dictation under way follows a change of the active mode.
    std::unique_ptr<ActiveModeFollower> modeFollower;
    std::unique_ptr<RecordingControl> control;
    std::unique_ptr<FileTranscription> fileTranscription;
    std::unique_ptr<ShortcutManagerRegistry> shortcutRegistry;
    std::unique_ptr<RecordingControlHotKeys> hotKeyRecording;
    SystemHotKeyClock hotKeyClock;
    std::unique_ptr<ServiceHotKeyEnvironment> hotKeyEnvironment;
    std::unique_ptr<HotKeyHandlers> hotKeys;
    std::unique_ptr<ServiceDeepLinkEnvironment> linkEnvironment;
    std::unique_ptr<DeepLinkHandler> links;
    std::unique_ptr<ExceptionRecovery> recovery;
};

} // namespace velm
