// The standard generation loop: prompt in batches, one sampled token at a
// time, context shift when the window fills, stop strings, limits, cancel.
#include "VelmoLLM.h"

#include <algorithm>
#include <array>

namespace velmollm {

namespace {

// Goes to both the callback and result.text when a decode fails, so streamed output and returned
// text end alike.
const char* const kErrorMarker = "\n[ERROR DURING GENERATION]\n";
constexpr std::size_t kStopWindow = 32;

/// The pieces of the last accepted tokens, for finding stop strings that end
/// inside a token.
class RecentPieces {
public:
    // A ring buffer: m_next is the slot to write next, and once kStopWindow pieces are held each
    // push overwrites the oldest one.
    void push(std::string piece)
    {
        m_pieces[m_next] = std::move(piece);
        m_next = (m_next + 1) % kStopWindow;
        m_count = std::min(m_count + 1, kStopWindow);
    }
    std::string text() const
    {
        std::string joined;
        // Joins from oldest to newest. After 40 pushes m_next is 8 and m_count is 32, so the walk
        // starts at slot 8, the oldest piece. Adding kStopWindow before subtracting keeps the
        // unsigned index from dropping below zero.
        for (std::size_t i = 0; i < m_count; ++i)
            joined += m_pieces[(m_next + kStopWindow - m_count + i) % kStopWindow];
        return joined;
    }

private:
    std::array<std::string, kStopWindow> m_pieces;
    std::size_t m_next = 0;
    std::size_t m_count = 0;
};

} // namespace

// Takes the highest logit without going through the sampler chain, so penalties have no effect
// here; on a tie the lowest token id wins. Missing logits give -1, which runStandardLoop turns
// into StopError.
Token VelmoLLM::chooseGreedy(int index)
{
    const float* logits = m_model->logits(index);
    if (!logits)
        return -1;
    const int size = m_model->vocabularySize();
    if (size < 2)
        return 0;
    return static_cast<Token>(std::max_element(logits, logits + size) - logits);
}

Token VelmoLLM::chooseToken(int index)
{
    return m_config.temperature > 0 ? m_model->sample(index) : chooseGreedy(index);
}

GenerationResult VelmoLLM::runGeneration(const std::string& text, TokenCallback onToken, const std::string& draft)
{
    if (!isReady())
        throw VelmoLLMException("Model not initialized", ErrorCode::ContextCreationFailed);
    const TokenCallback callback = std::move(onToken);
    // Positions restart at 0 for each run, so the old sequence has to be gone before the first
    // decode. The sampler reset likewise keeps the tokens of an earlier run out of the repetition
    // penalties.
    m_model->removePositions(0, -1);
    m_model->resetSampler();
    if (m_config.pld_enabled)
        return runPromptLookupLoop(text, callback, draft);
    return runStandardLoop(preparePrompt(text), callback);
}

VelmoLLM::Prompt VelmoLLM::preparePrompt(const std::string& text)
{
    // An empty text falls back to the configured prompt; if that yields no tokens either, the
    // begin token stands in for it, or the call throws when no begin token is to be added.
    const std::string& source = text.empty() ? m_config.prompt : text;
    Prompt prompt;
    prompt.addBegin = m_model->addsBeginToken() && !m_config.use_jinja;
    prompt.tokens = m_model->tokenize(source, true, true);
    if (prompt.tokens.empty()) {
        if (!prompt.addBegin)
            throw VelmoLLMException("Input is empty", ErrorCode::TokenizationFailed);
        prompt.tokens.push_back(m_model->beginToken());
        log(LogLevel::warning, "embd_inp was considered empty and bos was added\n");
    }
    const auto count = static_cast<std::int64_t>(prompt.tokens.size());
    if (count > m_config.max_prompt_tokens)
        throw VelmoLLMException("Prompt exceeds maximum allowed tokens: " + std::to_string(count) + " > " +
                                    std::to_string(m_config.max_prompt_tokens),
                                ErrorCode::ContextOverflow);
    // Leaves four positions free for generation: with a context of 4096, a prompt of 4092 tokens
    // passes and one of 4093 throws. The count includes the special tokens that the tokenizer
    // added.
    const int limit = m_model->contextLength() - 4;
    if (count > limit)
        throw VelmoLLMException("Prompt is too long (" + std::to_string(count) + " tokens, max " +
                                    std::to_string(limit) + ")",
                                ErrorCode::ContextOverflow);
    return prompt;
}

GenerationResult VelmoLLM::runStandardLoop(Prompt prompt, const TokenCallback& onToken)
{
    std::vector<Token>& input = prompt.tokens;
    const int nCtx = m_model->contextLength();
    // Has to be positive, because the decode loop below advances by it.
    const int nBatch = m_config.n_batch;
    // Number of leading positions that a context shift leaves alone. A negative or too large
    // n_keep protects the whole prompt; otherwise the begin token is counted on top, so n_keep 20
    // becomes 21.
    const int keep = (m_config.n_keep < 0 || m_config.n_keep > static_cast<int>(input.size()))
                         ? static_cast<int>(input.size())
                         : m_config.n_keep + (prompt.addBegin ? 1 : 0);

    // With an encoder model the prompt goes through the encoder in one call, and the decoder then
    // starts from a single start token. From here on, input is that one token and no longer the
    // prompt.
    if (m_model->hasEncoder()) {
        if (!m_model->encode(input))
            throw VelmoLLMException("Failed to encode input", ErrorCode::DecodeFailed);
        Token start = m_model->decoderStartToken();
        if (start == -1)
            start = m_model->beginToken();
        input = {start};
    }

    std::vector<Token> pending;
    pending.reserve(static_cast<std::size_t>(nBatch));
    GenerationResult result;
    result.text.reserve(m_config.n_predict > 0 ? 4 * static_cast<std::size_t>(m_config.n_predict) : 1024);

    // Stop strings that are exactly one token are also matched by id. This catches control tokens,
    // whose piece can be empty when m_config.special is off and which the text search would then
    // miss.
    std::vector<Token> stopTokens;
    for (const std::string& stop : m_config.antiprompts) {
        const std::vector<Token> tokens = m_model->tokenize(stop, false, true);
        if (tokens.size() == 1)
            stopTokens.push_back(tokens.front());
    }
    const bool watchStops = !m_config.antiprompts.empty();

    if (m_config.n_predict == 0) {
        result.stop_reason = StopMaxTokens;
        return result;
    }

    // Counts sampled tokens only. A negative n_predict starts below zero and moves away from it,
    // so this counter then sets no limit.
    int remaining = m_config.n_predict;
    std::size_t consumed = 0;
    int past = 0;
    // Counts prompt and sampled tokens together: with max_token_limit 100 and a prompt of 80
    // tokens, 20 more can be sampled.
    std::int64_t tokenCount = 0;
    std::int32_t reason = StopNone;
    Token lastAccepted = -1;
    RecentPieces recent;
    auto acceptRecent = [&](Token token, bool grammar) {
        m_model->acceptToken(token, grammar);
        lastAccepted = token;
        if (watchStops)
            recent.push(m_model->tokenToPiece(token, m_config.special));
    };

    bool stopFound = false;
    // Each pass first decodes what the previous pass queued in pending, then queues more: the next
    // prompt chunk, or one sampled token once the prompt is used up. A prompt of 1200 tokens with
    // n_batch 512 is queued as 512, 512 and 176, and sampling begins after the third decode.
    while (remaining != 0 && !stopFound) {
        if (cancelRequested()) {
            reason = StopCancelled;
            break;
        }
        if (m_config.max_token_limit > 0 && tokenCount >= m_config.max_token_limit) {
            reason = StopTokenLimit;
            log(LogLevel::warning, "Reached maximum token limit: %d\n", m_config.max_token_limit);
            break;
        }
        if (!pending.empty()) {
            bool leave = false;
            // Exceptions from decoding end the run with StopError and keep the text produced so
            // far. Those thrown further down, for instance by the callback while a token is
            // delivered, reach the caller.
            try {
                if (static_cast<int>(pending.size()) > nCtx - 4) {
                    const int excess = static_cast<int>(pending.size()) - (nCtx - 4);
                    log(LogLevel::warning, "Truncating %d tokens to fit context\n", excess);
                    pending.resize(static_cast<std::size_t>(std::max(nCtx - 4, 0)));
                }
                if (past + static_cast<int>(pending.size()) >= nCtx) {
                    const int left = past - keep;
                    if (!m_config.ctx_shift) {
                        log(LogLevel::info, "\n\nContext full and context shift is disabled => stopping\n");
                        leave = true;
                    } else if (m_config.n_predict == -2) {
                        log(LogLevel::info, "\n\nContext full and n_predict == -2 => stopping\n");
                        leave = true;
                    } else if (left <= 1) {
                        log(LogLevel::warning, "No tokens can be discarded, context shifting failed\n");
                        leave = true;
                    } else {
                        // Drops the older half of the unprotected positions and slides the rest
                        // down. With nCtx 2048, keep 48 and past 2047, left is 1999 and discard
                        // 999: positions 48 to 1046 go, 1047 to 2046 become 48 to 1047, and past
                        // becomes 1048. Removal comes first so that the moved positions do not
                        // collide with old ones, and past must fall by the same amount or the next
                        // decode would leave a gap.
                        const int discard = left / 2;
                        log(LogLevel::info,
                            "Context full, swapping: n_past=%d, n_left=%d, n_ctx=%d, n_keep=%d, n_discard=%d\n", past,
                            left, nCtx, keep, discard);
                        m_model->removePositions(keep, keep + discard);
                        m_model->shiftPositions(keep + discard, past, -discard);
                        past -= discard;
                        log(LogLevel::info, "After swap: n_past=%d\n", past);
                    }
                    if (leave)
                        reason = StopContextFull;
                }
                for (std::size_t at = 0; !leave && at < pending.size(); at += static_cast<std::size_t>(nBatch)) {
                    if (cancelRequested())
                        break;
                    const std::size_t count = std::min(pending.size() - at, static_cast<std::size_t>(nBatch));
                    if (!m_model->decode(std::span<const Token>(pending.data() + at, count), past, false))
                        throw VelmoLLMException("Failed to decode batch", ErrorCode::DecodeFailed);
                    past += static_cast<int>(count);
                    log(LogLevel::debug, "n_past=%d\n", past);
                }
            } catch (const std::exception& error) {
                log(LogLevel::error, "Error during decoding: %s\n", error.what());
                if (onToken)
                    onToken(kErrorMarker, false);
                result.text += kErrorMarker;
                reason = StopError;
                leave = true;
            }
            if (leave)
                break;
        }
        pending.clear();

        if (consumed >= input.size()) {
            const Token token = m_config.temperature <= 0 ? chooseGreedy(-1) : m_model->sample(-1);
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
            // The sampler does not record its own draws, so the token is accepted here for the
            // penalties to see it. End-of-generation tokens have left the loop by now and reach
            // neither the sampler nor the text.
            acceptRecent(token, true);
            pending.push_back(token);
            --remaining;
            const std::string piece = m_model->tokenToPiece(token, m_config.special);
            result.text += piece;
            if (onToken)
                onToken(piece, false);
            ++result.tokens_generated;
            ++tokenCount;
        } else {
            while (consumed < input.size()) {
                const Token token = input[consumed];
                pending.push_back(token);
                // Prompt tokens are accepted too, so repetition penalties cover them. They go to
                // the callback flagged true but are not added to result.text.
                acceptRecent(token, false);
                if (onToken)
                    onToken(m_model->tokenToPiece(token, m_config.special), true);
                ++consumed;
                ++tokenCount;
                if (static_cast<int>(pending.size()) >= nBatch)
                    break;
            }
        }

        // Waits for the first sampled token, so the prompt alone cannot trigger a stop. A match
        // ends the loop but removes nothing: the stop string stays in result.text and has already
        // been streamed.
        if (consumed >= input.size() && watchStops && result.tokens_generated > 0) {
            const std::string last = recent.text();
            for (const std::string& stop : m_config.antiprompts) {
                // An empty string is found in every text and would stop the run at once.
                if (stop.empty())
                    continue;
                // Searches only the tail, with two characters to spare for a token that runs past
                // the stop string. For 40 characters and a stop string of 5 the search starts at
                // 33; a shorter text is searched from 0, which avoids unsigned wraparound.
                const std::size_t from = last.size() > stop.size() + 2 ? last.size() - stop.size() - 2 : 0;
                if (last.find(stop, from) != std::string::npos) {
                    log(LogLevel::debug, "Found text antiprompt: %s\n", stop.c_str());
                    stopFound = true;
                    break;
                }
            }
            if (!stopFound && !stopTokens.empty() &&
                std::find(stopTokens.begin(), stopTokens.end(), lastAccepted) != stopTokens.end()) {
                log(LogLevel::debug, "Found token antiprompt\n");
                stopFound = true;
            }
            if (stopFound)
                reason = StopStopString;
        }
        if (!pending.empty() && m_model->isEndOfGeneration(pending.back())) {
            reason = StopEogToken;
            log(LogLevel::debug, "Stopping due to EOG token\n");
            break;
        }
    }

    // A recorded reason wins over the limit: a stop string completed by the last permitted token
    // reports StopStopString, not StopMaxTokens.
    result.stop_reason = reason != StopNone ? reason : (remaining == 0 ? StopMaxTokens : StopNone);
    return result;
}

} // namespace velmollm
