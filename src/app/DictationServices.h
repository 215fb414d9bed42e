#pragma once

#include "app/AccessibilityScreenContext.h"
#include "app/AccountUserInfo.h"
#include "app/DictationAdapters.h"
#include "app/ServiceCompletionEnvironment.h"
#include "dictation/CloudDictationStreams.h"
#include "dictation/DetectorVoiceActivityFactory.h"
#include "dictation/DictationCompletion.h"
#include "dictation/DictationEngine.h"
#include "dictation/LanguageModelStage.h"
#include "dictation/LocalWhisperRoute.h"
#include "dictation/ModeScriptRunner.h"
#include "dictation/RecorderDictationAdapter.h"
#include "dictation/TextInsertion.h"
#include "dictation/TranscriptionRun.h"
#include "dictation/VoiceModelChoice.h"
#include "dictation/WhisperVoiceModelBackend.h"
#include "platform/linux/AccountsServiceUserCard.h"
#include "processing/LocalLanguageModelLoader.h"
#include "processing/PromptRenderer.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "transcription/OpenAICompatibleClient.h"
#include "transcription/VoiceModelStage.h"

#include <memory>

namespace velm {

struct AudioServices;
struct CloudServices;
struct CoreServices;
struct HistoryServices;
struct InputServices;
struct LanguageModelServices;
struct ModeServices;
struct ViewServices;

/// A dictation from the recording to the text in the field: the engine and
/// its run, the speech engines (cloud routes, realtime sockets, local
/// models), the prompt context, and the end of a dictation (language-model
/// stage, completion, insertion). Built once, at launch. Main thread only.
struct DictationServices {
    DictationServices(CoreServices& core, CloudServices& cloud, ModeServices& modes, HistoryServices& history,
                      InputServices& input, AudioServices& audio, LanguageModelServices& languageModels,
                      ViewServices& views);
    ~DictationServices();
    DictationServices(const DictationServices&) = delete;
    DictationServices& operator=(const DictationServices&) = delete;

    // Speech engines.
    std::unique_ptr<RecorderDictationAdapter> recorder;
    std::unique_ptr<ModeDictationSource> modeSource;
    std::unique_ptr<WhisperVoiceModelBackend> voiceModels;
    DetectorVoiceActivityFactory voiceActivity;
    std::unique_ptr<OpenAICompatibleClient> openAI;
    DeepgramWebSocketManager deepgramSocket;
    DeepgramWebSocketManager deepgramSystemSocket;
    ElevenLabsWebSocketManager scribeSocket;
    std::unique_ptr<CloudDictationStreams> cloudStreams;
    std::unique_ptr<CloudVoiceEngines> cloudEngines;
    /// The local engines this build has no runtime for.
    UnavailableLocalEngines localEngines;
    /// whisper.cpp through the engine's loaded model.
    std::unique_ptr<LocalWhisperRoute> localWhisper;
    std::unique_ptr<VoiceModelStage> stage;

    // The prompt context: the screen, the user, and the clipboard and
    // selection recording control captured at the start.
    std::unique_ptr<AccessibilityScreenContext> screenContext;
    AccountsServiceUserCard userCard;
    std::unique_ptr<AccountUserInfo> userInfo;
    std::unique_ptr<PromptRenderer> prompts;

    // The engine and its run.
    std::unique_ptr<DictationRunServices> runServices;
    RecordingRunState runState;
    std::unique_ptr<VoiceModelChoice> choice;
    std::unique_ptr<TranscriptionRun> run;
    SystemDictationClock clock;
    std::unique_ptr<DictationEngine> engine;

    // The end of a dictation: language-model stage, completion, insertion.
    std::unique_ptr<LocalLanguageModelLoader> localModelLoader;
    std::unique_ptr<ServiceCompletionEnvironment> completionEnvironment;
    ModeScriptRunner scripts;
    std::unique_ptr<TextInsertion> insertion;
    std::unique_ptr<DictationCompletion> completion;
    std::unique_ptr<LanguageModelStage> languageModelStage;
};

} // namespace velm
