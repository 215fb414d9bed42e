#pragma once

#include <memory>

namespace velm {

class AccessibilityScreenContext;
class AccountUserInfo;
class AccountsServiceUserCard;
class CloudDictationStreams;
class CloudVoiceEngines;
class DeepgramWebSocketManager;
class DetectorVoiceActivityFactory;
class DictationCompletion;
class DictationEngine;
class DictationRunServices;
class ElevenLabsWebSocketManager;
class LanguageModelStage;
class LocalLanguageModelLoader;
class LocalWhisperRoute;
class ModeDictationSource;
class ModeScriptRunner;
class OpenAICompatibleClient;
class PromptRenderer;
class RecorderDictationAdapter;
class ServiceCompletionEnvironment;
class SystemDictationClock;
class TextInsertion;
class TranscriptionRun;
class UnavailableLocalEngines;
class VoiceModelChoice;
class VoiceModelStage;
class VocabularyCaptureWiring;
class WhisperVoiceModelBackend;
struct RecordingRunState;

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
    std::unique_ptr<DetectorVoiceActivityFactory> voiceActivity;
    std::unique_ptr<OpenAICompatibleClient> openAI;
    std::unique_ptr<DeepgramWebSocketManager> deepgramSocket;
    std::unique_ptr<DeepgramWebSocketManager> deepgramSystemSocket;
    std::unique_ptr<ElevenLabsWebSocketManager> scribeSocket;
    std::unique_ptr<CloudDictationStreams> cloudStreams;
    std::unique_ptr<CloudVoiceEngines> cloudEngines;
    /// The local engines this build has no runtime for.
    std::unique_ptr<UnavailableLocalEngines> localEngines;
    /// whisper.cpp through the engine's loaded model.
    std::unique_ptr<LocalWhisperRoute> localWhisper;
    std::unique_ptr<VoiceModelStage> stage;

    // The prompt context: the screen, the user, and the clipboard and
    // selection recording control captured at the start.
    std::unique_ptr<AccessibilityScreenContext> screenContext;
    std::unique_ptr<AccountsServiceUserCard> userCard;
    std::unique_ptr<AccountUserInfo> userInfo;
    std::unique_ptr<PromptRenderer> prompts;

    // The engine and its run.
    std::unique_ptr<DictationRunServices> runServices;
    std::unique_ptr<RecordingRunState> runState;
    std::unique_ptr<VoiceModelChoice> choice;
    std::unique_ptr<TranscriptionRun> run;
    std::unique_ptr<SystemDictationClock> clock;
    std::unique_ptr<DictationEngine> engine;

    // The end of a dictation: language-model stage, completion, insertion.
    std::unique_ptr<LocalLanguageModelLoader> localModelLoader;
    std::unique_ptr<ServiceCompletionEnvironment> completionEnvironment;
    std::unique_ptr<ModeScriptRunner> scripts;
    std::unique_ptr<TextInsertion> insertion;
    std::unique_ptr<DictationCompletion> completion;
    std::unique_ptr<LanguageModelStage> languageModelStage;
    /// Learns a word the user corrects in the pasted text.
    std::unique_ptr<VocabularyCaptureWiring> vocabularyCapture;
};

} // namespace velm
