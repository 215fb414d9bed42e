#pragma once

#include "Config.h"
#include "ModelBackend.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmollm {

struct GenerationResult {
    std::string text;
    std::int32_t stop_reason = 0;
    std::int32_t tokens_generated = 0;
};

enum StopReason : std::int32_t {
    StopNone = 0,
    StopEogToken = 1,
    StopStopString = 2,
    StopMaxTokens = 3,
    StopContextFull = 4,
    StopTokenLimit = 5,
    StopError = 6,
    StopCancelled = 7,
};

/// (piece, is-prompt-echo), called on the generating thread.
using TokenCallback = std::function<void(const std::string&, bool)>;
using ErrorCallback = std::function<void(ErrorCode, const std::string&)>;

/// One loaded model. Loading, counting and generating must not overlap on
/// one instance (the flat interface keeps them apart); cancel() may be
/// called from any thread.
class VelmoLLM {
public:
    /// Loads the model; reports failures through the last error and the
    /// callback and returns null. Never throws.
    static std::shared_ptr<VelmoLLM> create(const Config& config, ErrorCallback onError);
    ~VelmoLLM();
    VelmoLLM(const VelmoLLM&) = delete;
    VelmoLLM& operator=(const VelmoLLM&) = delete;

    bool isReady() const { return m_initialized.load(); }
    int countTokens(const std::string& text) const;
    GenerationResult generateWithResult(const std::string& prompt, TokenCallback onToken);
    GenerationResult generateFromMessages(const std::vector<ChatMessage>& messages, TokenCallback onToken,
                                          const std::string& draft);
    /// Any thread; non-blocking.
    void cancel() { m_cancelRequested = true; }
    void clearCancel() { m_cancelRequested = false; }

    /// The configuration after the fail-safe clamps.
    const Config& config() const { return m_config; }

private:
    VelmoLLM(const Config& config, ErrorCallback onError);
    bool load();
    bool setUpChatTemplates();
    void reportError(ErrorCode code, const std::string& message);
    std::string applyChatTemplate(const std::vector<ChatMessage>& messages, bool addAssistant);

    struct Prompt {
        std::vector<Token> tokens;
        bool addBegin = false;
    };
    GenerationResult runGeneration(const std::string& text, TokenCallback onToken, const std::string& draft);
    Prompt preparePrompt(const std::string& text);
    GenerationResult runStandardLoop(Prompt prompt, const TokenCallback& onToken);
    GenerationResult runPromptLookupLoop(const std::string& text, const TokenCallback& onToken,
                                         const std::string& draft);
    Token chooseGreedy(int index);
    Token chooseToken(int index);
    bool cancelRequested() const { return m_cancelRequested.load(std::memory_order_relaxed); }

    Config m_config;
    ErrorCallback m_onError;
    std::unique_ptr<ModelBackend> m_model;
    bool m_hasChatTemplate = false;
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_cancelRequested{false};
    bool m_promptLookupWarningGiven = false;
};

} // namespace velmollm
