#pragma once

#include "Library.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmollm {

struct Config;

using Token = std::int32_t;

struct ChatMessage {
    std::string role;
    std::string content;
};

/// What the generation loops need of a loaded model: vocabulary, evaluation
/// with a position-addressed cache, sampling and chat templates. One adapter
/// runs llama.cpp; tests use a scripted model. Not thread-safe: the instance
/// never uses it from two threads at once.
class ModelBackend {
public:
    virtual ~ModelBackend() = default;

    virtual std::vector<Token> tokenize(std::string_view text, bool addSpecial, bool parseSpecial) const = 0;
    /// The bytes a token stands for (special tokens as text when `special`).
    virtual std::string tokenToPiece(Token token, bool special) const = 0;
    /// The token's own vocabulary text.
    virtual std::string tokenText(Token token) const = 0;
    virtual Token beginToken() const = 0;
    virtual Token endToken() const = 0;
    virtual bool addsBeginToken() const = 0;
    virtual bool isEndOfGeneration(Token token) const = 0;
    virtual int vocabularySize() const = 0;

    virtual int contextLength() const = 0;
    virtual int trainedContextLength() const = 0;
    virtual bool hasEncoder() const = 0;
    /// Runs the encoder over the tokens; false on failure.
    virtual bool encode(std::span<const Token> tokens) = 0;
    /// The first decoder token after encoding, or -1 for the begin token.
    virtual Token decoderStartToken() const = 0;

    /// Evaluates tokens at positions start, start+1, ... of sequence 0. With
    /// `allOutputs` every token's logits are kept, else only the last one's.
    /// False on failure.
    virtual bool decode(std::span<const Token> tokens, int start, bool allOutputs) = 0;
    /// Logits of output `index` of the last evaluation (-1: its last output);
    /// null when there are none.
    virtual const float* logits(int index) = 0;
    /// Drops positions [from, to) of sequence 0; to < 0 means to the end.
    virtual void removePositions(int from, int to) = 0;
    /// Moves positions [from, to) of sequence 0 by delta.
    virtual void shiftPositions(int from, int to, int delta) = 0;

    virtual void resetSampler() = 0;
    /// Samples from output `index` of the last evaluation; -1 when it cannot.
    virtual Token sample(int index) = 0;
    virtual void acceptToken(Token token, bool applyGrammar) = 0;
    virtual std::uint32_t samplerSeed() const = 0;

    /// Takes a chat template's text; false when the model cannot use it.
    virtual bool setChatTemplate(const std::string& templateText) = 0;
    /// Renders the messages with the chat template set; throws on failure.
    virtual std::string applyChatTemplate(const std::vector<ChatMessage>& messages, bool addAssistant) = 0;
};

/// A load failure of an adapter: its code and message.
struct BackendLoadError {
    ErrorCode code = ErrorCode::ModelLoadFailed;
    std::string message;
};

using BackendFactory = std::function<std::unique_ptr<ModelBackend>(const Config&, BackendLoadError&)>;

/// Loads a model with this build's adapter (llama.cpp, or the stand-in that
/// reports local language models as not available).
std::unique_ptr<ModelBackend> loadModelBackend(const Config& config, BackendLoadError& error);
/// Starts and stops the adapter's library (once per process).
void startBackendLibrary();
void stopBackendLibrary();
/// True when this build can run local models.
bool backendAvailable();

/// Replaces the adapter used by new instances (tests); an empty function
/// restores this build's adapter.
void setBackendFactory(BackendFactory factory);
BackendFactory backendFactory();

} // namespace velmollm
