#pragma once

#include "ModelBackend.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmollm::testing {

/// What a scripted model does and what it saw; shared between a test and
/// every model the factory makes, so a test can steer and inspect them.
struct Script {
    /// The next token after `context` (the cached tokens up to and including
    /// the position being predicted from).
    std::function<Token(std::span<const Token> context)> next;
    /// Called before every evaluation with its number (from 0); may throw,
    /// sleep or cancel.
    std::function<void(int call)> beforeDecode;
    int failDecodeAt = -1; ///< evaluation number that fails
    bool addsBegin = false;
    int contextLength = 4096;
    int trainedContextLength = 4096;
    bool acceptTemplates = true;

    struct MemoryEdit {
        char kind; ///< 'r' removed, 's' shifted
        int from;
        int to;
        int delta;
    };
    std::vector<MemoryEdit> edits;
    std::atomic<int> decodeCalls{0};
    std::atomic<int> decodedTokens{0};
    std::vector<int> batchSizes;
    std::atomic<int> loads{0};
};

/// A deterministic model: a vocabulary of special tokens, byte tokens and
/// the pieces a test adds, tokenized by longest match; its logits put 1 on
/// the token the script names and 0 elsewhere.
class ScriptedModel final : public ModelBackend {
public:
    static constexpr Token kUnknown = 0;
    static constexpr Token kBegin = 1;
    static constexpr Token kEnd = 2;
    static constexpr Token kEndOfTurn = 3;
    static constexpr Token kGo = 4; ///< "<go>", ends a test prompt

    explicit ScriptedModel(std::shared_ptr<Script> script);
    /// Adds a multi-byte piece to the vocabulary (all single bytes exist).
    static Token addPiece(const std::string& piece);
    static Token tokenOf(const std::string& piece);
    /// Tokens of text without special tokens, as the model would split it.
    static std::vector<Token> tokensOf(const std::string& text);

    std::vector<Token> tokenize(std::string_view text, bool addSpecial, bool parseSpecial) const override;
    std::string tokenToPiece(Token token, bool special) const override;
    std::string tokenText(Token token) const override;
    Token beginToken() const override { return kBegin; }
    Token endToken() const override { return kEnd; }
    bool addsBeginToken() const override { return m_script->addsBegin; }
    bool isEndOfGeneration(Token token) const override { return token == kEnd || token == kEndOfTurn; }
    int vocabularySize() const override;
    int contextLength() const override { return m_script->contextLength; }
    int trainedContextLength() const override { return m_script->trainedContextLength; }
    bool hasEncoder() const override { return false; }
    bool encode(std::span<const Token>) override { return false; }
    Token decoderStartToken() const override { return -1; }
    bool decode(std::span<const Token> tokens, int start, bool allOutputs) override;
    const float* logits(int index) override;
    void removePositions(int from, int to) override;
    void shiftPositions(int from, int to, int delta) override;
    void resetSampler() override {}
    Token sample(int index) override;
    void acceptToken(Token, bool) override {}
    std::uint32_t samplerSeed() const override { return 42; }
    bool setChatTemplate(const std::string& templateText) override;
    std::string applyChatTemplate(const std::vector<ChatMessage>& messages, bool addAssistant) override;

private:
    std::shared_ptr<Script> m_script;
    std::vector<Token> m_cache;   ///< token at each position, -1 when empty
    std::vector<Token> m_outputs; ///< predicted token of each output of the last evaluation
    std::vector<float> m_logits;
    int m_logitsFor = -2;
    std::string m_template;
};

/// A rule that answers `answer` after the last "<go>" in the context, then ends.
std::function<Token(std::span<const Token>)> answerAfterGo(std::vector<Token> answer, Token end = ScriptedModel::kEnd);

/// Installs a factory of scripted models for every new instance; restores
/// this build's adapter when destroyed.
class ScriptedModelFactory {
public:
    explicit ScriptedModelFactory(std::shared_ptr<Script> script);
    ~ScriptedModelFactory();
    ScriptedModelFactory(const ScriptedModelFactory&) = delete;
    ScriptedModelFactory& operator=(const ScriptedModelFactory&) = delete;
};

} // namespace velmollm::testing
