// Prompt-lookup decoding: the newest tokens are looked up in a reference
// sequence (the draft text, or the prompt), the tokens that followed them
// there are checked with one batched evaluation, and the longest prefix the
// model agrees with is taken at once.
#include "PromptLookupIndex.h"
#include "VelmoLLM.h"

#include <algorithm>

namespace velmollm {

namespace {

// Turns the settings into a count of tokens to generate, where 0 tells the loop to run without a
// count limit. A prompt of 100 tokens with a limit of 32768 leaves room for 32668: nPredict -1
// gives 32668 and nPredict 50 gives 50.
int budgetFor(int promptLength, int nPredict, int maxTokenLimit)
{
    const int room = maxTokenLimit - promptLength;
    if (room <= 0)
        return nPredict > 0 ? nPredict : 0;
    return nPredict <= 0 ? room : std::min(nPredict, room);
}

} // namespace

// Each round starts with `past` positions in the cache and `logitsIndex` naming the output that
// predicts the next token. The round collects tokens in `accepted`, either from a looked-up
// continuation or by choosing a single one, and then delivers them one by one. Decode failures
// throw, while a missing logits pointer or token ends the loop with StopError and keeps the text
// so far.
GenerationResult VelmoLLM::runPromptLookupLoop(const std::string& text, const TokenCallback& onToken,
                                               const std::string& draft)
{
    if (m_config.temperature != 0 && !m_promptLookupWarningGiven) {
        m_promptLookupWarningGiven = true;
        log(LogLevel::warning, "temperature != 0.0f, PLD may introduce minor distributional shift\n");
    }
    const std::vector<Token> prompt = preparePrompt(text).tokens;
    const int patternSize = std::max(m_config.pld_n_pattern_size, 1);
    const int lookAhead = std::max(m_config.pld_k_generate_ahead, 0);
    const int nCtx = m_model->contextLength();

    std::vector<Token> stopTokens;
    for (const std::string& stop : m_config.antiprompts) {
        const std::vector<Token> tokens = m_model->tokenize(stop, false, true);
        // The delivery loop compares single token ids, so a stop string that splits into several
        // tokens, or into none, is refused before anything is evaluated.
        if (tokens.size() != 1) {
            std::string message = "Speculative decoding does not currently support multi-token antiprompts: \"" + stop +
                                  "\", which is currently tokenized as:";
            for (Token token : tokens)
                message += " " + m_model->tokenToPiece(token, m_config.special);
            throw VelmoLLMException(message, ErrorCode::InvalidParameters);
        }
        stopTokens.push_back(tokens.front());
    }

    TokenHistory history(static_cast<std::size_t>(patternSize));
    const std::size_t batch = static_cast<std::size_t>(std::max(m_config.n_batch, 1));
    // `at` is both the offset in the prompt and the cache position. With 1200 tokens and a batch
    // of 512, the slices start at 0, 512 and 1024, and the last one holds 176.
    for (std::size_t at = 0; at < prompt.size(); at += batch) {
        if (cancelRequested())
            break;
        const std::size_t count = std::min(prompt.size() - at, batch);
        const std::span<const Token> slice(prompt.data() + at, count);
        if (!m_model->decode(slice, static_cast<int>(at), false))
            throw VelmoLLMException("Failed to decode batch", ErrorCode::DecodeFailed);
        for (Token token : slice) {
            m_model->acceptToken(token, false);
            if (onToken)
                onToken(m_model->tokenToPiece(token, m_config.special), true);
            // Feeding the prompt through the history lets the first lookup use the prompt's own
            // last tokens as its pattern.
            history.push(token);
        }
    }

    const int budget = budgetFor(static_cast<int>(prompt.size()), m_config.n_predict, m_config.max_token_limit);
    if (budget == 0)
        log(LogLevel::warning, "No generation limit set!\n");
    GenerationResult result;
    result.text.reserve(budget > 0 ? 4 * static_cast<std::size_t>(budget) : 1024);

    std::vector<Token> reference;
    if (draft.empty()) {
        reference = prompt;
    } else {
        // The prompt's tail goes in front of the draft so that the first lookup can land on the
        // draft's start. With a pattern size of 2, a prompt ending in 7 8 and a draft of 20 21 22,
        // the reference is 7 8 20 21 22, and the pattern 7 8 leads to 20.
        const std::size_t tail = std::min(static_cast<std::size_t>(patternSize), prompt.size());
        reference.assign(prompt.end() - static_cast<std::ptrdiff_t>(tail), prompt.end());
        // Tokenized without added special tokens, since a begin token here would separate the
        // prompt's tail from the draft.
        const std::vector<Token> drafted = m_model->tokenize(draft, false, false);
        reference.insert(reference.end(), drafted.begin(), drafted.end());
    }
    // With the prompt as reference, the stride equals the look-ahead, so each indexed pattern has
    // a full continuation. With a draft the stride is 1, which also admits shorter continuations
    // near its end. A look-ahead of 0 leaves every continuation empty, and the loop then generates
    // one token per round.
    const PromptLookupIndex index(reference, static_cast<std::size_t>(patternSize), static_cast<std::size_t>(lookAhead),
                                  draft.empty() ? lookAhead : 1);

    if (cancelRequested()) {
        result.stop_reason = StopCancelled;
        return result;
    }

    int past = static_cast<int>(prompt.size());
    // Position of the last occurrence used; -1 lets the first lookup match from the start of the
    // reference.
    std::int64_t cursor = -1;
    int logitsIndex = -1;
    std::int32_t reason = StopNone;
    std::vector<Token> accepted;
    accepted.reserve(static_cast<std::size_t>(lookAhead) + 1);

    while (reason == StopNone) {
        // A round can add the whole look-ahead plus one extra token, so that much room is required
        // up front, with a margin of 4. With a context of 4096 and a look-ahead of 10, the loop
        // stops once past reaches 4081.
        if (past + 1 + lookAhead >= nCtx - 4) {
            reason = StopContextFull;
            log(LogLevel::warning, "Reached context limit (n_past=%d, n_ctx=%d), stopping generation\n", past, nCtx);
            break;
        }
        accepted.clear();
        const PromptLookupIndex::Occurrence* occurrence = index.find(history.hash(), cursor);
        if (occurrence && !occurrence->continuation.empty()) {
            const float* logits = m_model->logits(logitsIndex);
            if (!logits) {
                reason = StopError;
                log(LogLevel::warning, "llama_get_logits_ith returned nullptr, stopping generation\n");
                break;
            }
            // The first drafted token is checked against logits already at hand, so a mismatch
            // costs no batch evaluation. The cursor moves only on agreement, which keeps a
            // rejected occurrence from skipping ahead in the reference.
            if (chooseGreedy(logitsIndex) != occurrence->continuation.front())
                occurrence = nullptr;
            else
                cursor = occurrence->position;
        } else {
            occurrence = nullptr;
        }

        if (occurrence) {
            const std::vector<Token>& drafted = occurrence->continuation;
            const int size = static_cast<int>(drafted.size());
            // All outputs are needed here: output j - 1 predicts what follows drafted[j - 1] and
            // so checks drafted[j]. If the draft is 5 6 7 8 and the outputs predict 6 and then 9,
            // the tokens 5 and 6 are accepted.
            if (!m_model->decode(drafted, past, true))
                throw VelmoLLMException("Failed to decode batch", ErrorCode::DecodeFailed);
            accepted.push_back(drafted.front());
            for (int j = 1; j < size; ++j) {
                const Token predicted = chooseGreedy(j - 1);
                if (predicted == -1 || predicted != drafted[static_cast<std::size_t>(j)])
                    break;
                accepted.push_back(drafted[static_cast<std::size_t>(j)]);
            }
            // Rejected tokens must leave the cache before the next evaluation reuses their
            // positions. With 2 of 4 accepted, everything from past + 2 on is dropped.
            m_model->removePositions(past + static_cast<int>(accepted.size()), -1);
            if (static_cast<int>(accepted.size()) == size) {
                // When the whole draft holds, its last output already predicts one more token.
                // That token is evaluated separately at past + size, so the next round reads the
                // last output (-1). A -1 is stored without evaluation and ends the loop during
                // delivery.
                const Token extra = chooseToken(size - 1);
                accepted.push_back(extra);
                if (extra != -1 && !m_model->decode(std::span<const Token>(&extra, 1), past + size, false))
                    throw VelmoLLMException("Failed to decode batch", ErrorCode::DecodeFailed);
                logitsIndex = -1;
            } else {
                // The output after the last accepted token is still valid and predicts the
                // replacement for the rejected one. With 2 accepted this is output 1.
                logitsIndex = static_cast<int>(accepted.size()) - 1;
            }
            past += static_cast<int>(accepted.size());
        } else {
            const Token token = chooseToken(logitsIndex);
            if (token != -1 && !m_model->decode(std::span<const Token>(&token, 1), past, false))
                throw VelmoLLMException("Failed to decode batch", ErrorCode::DecodeFailed);
            past += 1;
            logitsIndex = -1;
            accepted.push_back(token);
        }

        // Every stop condition is tested per token, so one that hits inside an accepted run
        // discards the rest of that run. End and stop tokens are neither added to the text nor
        // counted. With a budget of 5 and 4 tokens generated, only the first of three accepted
        // tokens is delivered.
        for (Token token : accepted) {
            if (token == -1) {
                reason = StopError;
                log(LogLevel::warning, "Sampling returned null token, stopping generation\n");
                break;
            }
            if (m_model->isEndOfGeneration(token)) {
                reason = StopEogToken;
                log(LogLevel::debug, "EOG token found, stopping generation\n");
                break;
            }
            if (std::find(stopTokens.begin(), stopTokens.end(), token) != stopTokens.end()) {
                reason = StopStopString;
                log(LogLevel::debug, "Antiprompt token found: \"%s\", stopping generation\n",
                    m_model->tokenText(token).c_str());
                break;
            }
            m_model->acceptToken(token, true);
            history.push(token);
            const std::string piece = m_model->tokenToPiece(token, m_config.special);
            result.text += piece;
            if (onToken)
                onToken(piece, false);
            ++result.tokens_generated;
            if (budget > 0 && result.tokens_generated >= budget) {
                reason = StopMaxTokens;
                break;
            }
        }
        // A stop reason already found during delivery takes precedence over a cancellation.
        if (reason == StopNone && cancelRequested())
            reason = StopCancelled;
    }
    result.stop_reason = reason;
    return result;
}

} // namespace velmollm
