// The model facade over llama.cpp's public C API (llama.h).
#include "Config.h"
#include "ModelBackend.h"

#include <llama.h>

#include <algorithm>
#include <stdexcept>

namespace velmollm {

namespace {

// Translates ggml log levels into this library's own. A level without a case, such as the one for
// continued lines, reuses the level of the previous message; that memory is per thread, so threads
// logging at the same time do not mix up their levels.
void forwardLlamaLog(enum ggml_log_level level, const char* text, void*)
{
    static thread_local LogLevel previous = LogLevel::info;
    LogLevel ours = previous;
    switch (level) {
    case GGML_LOG_LEVEL_ERROR: ours = LogLevel::error; break;
    case GGML_LOG_LEVEL_WARN: ours = LogLevel::warning; break;
    case GGML_LOG_LEVEL_INFO: ours = LogLevel::info; break;
    case GGML_LOG_LEVEL_DEBUG: ours = LogLevel::debug; break;
    default: break;
    }
    previous = ours;
    // The text is passed as an argument, not as the format, because it may contain percent signs.
    if (logEnabled(ours) && ours != LogLevel::output)
        log(ours, "%s", text);
}

// Owns the model, context, sampler chain and batch; the vocabulary and memory handles are borrowed
// from the model and context and are not freed. load() has to succeed before the other methods are
// used, since they pass these handles on unchecked. Sequence 0 is the only one used.
class LlamaBackend final : public ModelBackend {
public:
    // The null checks matter after a load() that failed partway, when some handles were never
    // created. The context is freed before the model it was built on.
    ~LlamaBackend() override
    {
        if (m_batch.token)
            llama_batch_free(m_batch);
        if (m_sampler)
            llama_sampler_free(m_sampler);
        if (m_context)
            llama_free(m_context);
        if (m_model)
            llama_model_free(m_model);
    }

    // On failure fills error and returns false, leaving whatever was already created to the
    // destructor.
    bool load(const Config& config, BackendLoadError& error)
    {
        llama_model_params modelParams = llama_model_default_params();
        modelParams.n_gpu_layers = config.n_gpu_layers;
        m_model = llama_model_load_from_file(config.model_path.c_str(), modelParams);
        if (!m_model) {
            error = {ErrorCode::ModelLoadFailed, "Failed to initialize model or context"};
            return false;
        }
        llama_context_params contextParams = llama_context_default_params();
        contextParams.n_ctx = static_cast<uint32_t>(config.n_ctx);
        contextParams.n_batch = static_cast<uint32_t>(config.n_batch);
        contextParams.n_ubatch = static_cast<uint32_t>(config.n_ubatch);
        contextParams.n_threads = config.n_threads;
        contextParams.n_threads_batch = config.n_threads_batch;
        contextParams.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_ENABLED;
        contextParams.no_perf = true;
        m_context = llama_init_from_model(m_model, contextParams);
        if (!m_context) {
            error = {ErrorCode::ModelLoadFailed, "Failed to initialize model or context"};
            return false;
        }
        m_vocab = llama_model_get_vocab(m_model);
        if (!m_vocab) {
            error = {ErrorCode::ModelLoadFailed, "Failed to get model vocabulary"};
            return false;
        }
        m_memory = llama_get_memory(m_context);
        m_vocabularySize = llama_vocab_n_tokens(m_vocab);

        // Penalties, top-k, top-p, temperature, then the draw.
        m_sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
        if (!m_sampler) {
            error = {ErrorCode::SamplerInitFailed, "Failed to initialize sampling subsystem"};
            return false;
        }
        llama_sampler_chain_add(m_sampler, llama_sampler_init_penalties(m_vocabularySize, config.penalty_last_n,
                                                                        config.penalty_repeat, config.penalty_freq,
                                                                        config.penalty_present));
        llama_sampler_chain_add(m_sampler, llama_sampler_init_top_k(config.top_k));
        // The 1 is the minimum number of candidates to keep, so even a tiny top_p leaves a token
        // to draw.
        llama_sampler_chain_add(m_sampler, llama_sampler_init_top_p(config.top_p, 1));
        llama_sampler_chain_add(m_sampler, llama_sampler_init_temp(config.temperature));
        // The final stage makes the actual choice; without it the chain would only filter and
        // sample() would find nothing selected.
        llama_sampler_chain_add(m_sampler, llama_sampler_init_dist(static_cast<uint32_t>(config.seed)));
        // Sized once here so that sample() can refill it for every token without allocating.
        m_candidates.resize(static_cast<std::size_t>(std::max(m_vocabularySize, 0)));
        return true;
    }

    std::vector<Token> tokenize(std::string_view text, bool addSpecial, bool parseSpecial) const override
    {
        // One slot per byte plus two for special tokens is normally enough: 5 bytes of text get 7
        // slots. If not, llama_tokenize returns the needed count as a negative number, and the
        // second call runs with exactly that size.
        std::vector<Token> tokens(text.size() + 2);
        int32_t count = llama_tokenize(m_vocab, text.data(), static_cast<int32_t>(text.size()), tokens.data(),
                                       static_cast<int32_t>(tokens.size()), addSpecial, parseSpecial);
        if (count < 0) {
            tokens.resize(static_cast<std::size_t>(-count));
            count = llama_tokenize(m_vocab, text.data(), static_cast<int32_t>(text.size()), tokens.data(),
                                   static_cast<int32_t>(tokens.size()), addSpecial, parseSpecial);
        }
        tokens.resize(static_cast<std::size_t>(std::max(count, 0)));
        return tokens;
    }

    std::string tokenToPiece(Token token, bool special) const override
    {
        // Most pieces fit in 16 bytes. A piece of 22 bytes makes the first call return -22, so the
        // buffer grows to 22 and the call is repeated; the last resize cuts off unused bytes.
        std::string piece(16, '\0');
        int32_t size =
            llama_token_to_piece(m_vocab, token, piece.data(), static_cast<int32_t>(piece.size()), 0, special);
        if (size < 0) {
            piece.resize(static_cast<std::size_t>(-size));
            size = llama_token_to_piece(m_vocab, token, piece.data(), static_cast<int32_t>(piece.size()), 0, special);
        }
        piece.resize(static_cast<std::size_t>(std::max(size, 0)));
        return piece;
    }

    std::string tokenText(Token token) const override
    {
        const char* text = llama_vocab_get_text(m_vocab, token);
        return text ? text : "";
    }
    Token beginToken() const override { return llama_vocab_bos(m_vocab); }
    Token endToken() const override { return llama_vocab_eos(m_vocab); }
    bool addsBeginToken() const override { return llama_vocab_get_add_bos(m_vocab); }
    bool isEndOfGeneration(Token token) const override { return llama_vocab_is_eog(m_vocab, token); }
    int vocabularySize() const override { return m_vocabularySize; }
    // Asks the context and not the config, because llama.cpp can settle on a size other than the
    // requested one, as it does for a request of 0.
    int contextLength() const override { return static_cast<int>(llama_n_ctx(m_context)); }
    int trainedContextLength() const override { return llama_model_n_ctx_train(m_model); }
    bool hasEncoder() const override { return llama_model_has_encoder(m_model); }

    bool encode(std::span<const Token> tokens) override
    {
        // llama_batch_get_one takes a pointer to mutable tokens, so the read-only span is copied;
        // the copy lives until llama_encode returns.
        std::vector<Token> copy(tokens.begin(), tokens.end());
        return llama_encode(m_context, llama_batch_get_one(copy.data(), static_cast<int32_t>(copy.size()))) == 0;
    }

    Token decoderStartToken() const override { return llama_model_decoder_start_token(m_model); }

    // Places the tokens at consecutive positions from start, which the caller must keep in step
    // with what the context already holds. An empty span succeeds without touching the context,
    // and any nonzero result from llama_decode counts as failure.
    bool decode(std::span<const Token> tokens, int start, bool allOutputs) override
    {
        const auto count = static_cast<int32_t>(tokens.size());
        if (count == 0)
            return true;
        // The batch only ever grows: after a chunk of 512 tokens, single-token calls reuse the
        // same arrays. The old one is freed first because llama_batch_init allocates new arrays.
        if (count > m_batchCapacity) {
            if (m_batch.token)
                llama_batch_free(m_batch);
            m_batch = llama_batch_init(count, 0, 1);
            m_batchCapacity = count;
        }
        for (int32_t i = 0; i < count; ++i) {
            m_batch.token[i] = tokens[static_cast<std::size_t>(i)];
            m_batch.pos[i] = start + i;
            m_batch.n_seq_id[i] = 1;
            m_batch.seq_id[i][0] = 0;
            // Without allOutputs only the last token gets logits, which is what an index of -1
            // then reads. Three tokens from start 10 take positions 10, 11 and 12, with logits for
            // 12 alone.
            m_batch.logits[i] = allOutputs || i == count - 1;
        }
        m_batch.n_tokens = count;
        return llama_decode(m_context, m_batch) == 0;
    }

    // The pointer refers to memory of the context and is overwritten by later decodes, so use the
    // values before decoding again.
    const float* logits(int index) override { return llama_get_logits_ith(m_context, index); }
    // The range includes from and excludes to; a negative to means up to the end, so (0, -1)
    // clears the sequence.
    void removePositions(int from, int to) override { llama_memory_seq_rm(m_memory, 0, from, to < 0 ? -1 : to); }
    void shiftPositions(int from, int to, int delta) override { llama_memory_seq_add(m_memory, 0, from, to, delta); }
    void resetSampler() override { llama_sampler_reset(m_sampler); }

    // Runs the sampler chain over the logits of one output and returns the chosen id, or -1 when
    // there are no logits or nothing was selected. It does not tell the chain about the choice;
    // the caller does that with acceptToken().
    Token sample(int index) override
    {
        const float* values = llama_get_logits_ith(m_context, index);
        if (!values)
            return -1;
        // Every entry is rebuilt each time, since the previous run of the chain may have reordered
        // the candidates and changed their values.
        for (int i = 0; i < m_vocabularySize; ++i)
            m_candidates[static_cast<std::size_t>(i)] = llama_token_data{i, values[i], 0.0f};
        llama_token_data_array array{m_candidates.data(), m_candidates.size(), -1, false};
        llama_sampler_apply(m_sampler, &array);
        if (array.selected < 0 || static_cast<std::size_t>(array.selected) >= array.size)
            return -1;
        // selected is an index into the candidates as the chain left them, not a token id. After
        // top-k has sorted them, index 0 can hold any id.
        return array.data[array.selected].id;
    }

    // The second argument, which tells sampled tokens from prompt tokens, has no effect here
    // because the chain contains no grammar.
    void acceptToken(Token token, bool) override { llama_sampler_accept(m_sampler, token); }
    std::uint32_t samplerSeed() const override { return llama_sampler_get_seed(m_sampler); }

    bool setChatTemplate(const std::string& templateText) override
    {
        // Renders a one-message chat with no output buffer, just to learn whether llama.cpp
        // supports the template. If it does not, the template set earlier stays in use.
        const llama_chat_message probe{"user", "Hi"};
        if (llama_chat_apply_template(templateText.c_str(), &probe, 1, true, nullptr, 0) < 0)
            return false;
        m_chatTemplate = templateText;
        return true;
    }

    std::string applyChatTemplate(const std::vector<ChatMessage>& messages, bool addAssistant) override
    {
        // These entries only point into the strings of messages, which must stay unchanged until
        // rendering is done.
        std::vector<llama_chat_message> chat;
        std::size_t length = 0;
        for (const ChatMessage& message : messages) {
            chat.push_back({message.role.c_str(), message.content.c_str()});
            length += message.role.size() + message.content.size();
        }
        // A first guess at the size: messages totalling 100 bytes get 456. llama.cpp returns the
        // full length it needs, so a larger result leads to one resize and a second call.
        std::string rendered(2 * length + 256, '\0');
        int32_t size = llama_chat_apply_template(m_chatTemplate.c_str(), chat.data(), chat.size(), addAssistant,
                                                 rendered.data(), static_cast<int32_t>(rendered.size()));
        // The comparison is signed so that a negative error result skips the retry and reaches the
        // check below.
        if (size > static_cast<int32_t>(rendered.size())) {
            rendered.resize(static_cast<std::size_t>(size));
            size = llama_chat_apply_template(m_chatTemplate.c_str(), chat.data(), chat.size(), addAssistant,
                                             rendered.data(), static_cast<int32_t>(rendered.size()));
        }
        if (size < 0)
            throw std::runtime_error("the chat template is not supported");
        rendered.resize(static_cast<std::size_t>(size));
        return rendered;
    }

private:
    llama_model* m_model = nullptr;
    llama_context* m_context = nullptr;
    const llama_vocab* m_vocab = nullptr;
    llama_memory_t m_memory = nullptr;
    llama_sampler* m_sampler = nullptr;
    llama_batch m_batch{};
    int32_t m_batchCapacity = 0;
    int m_vocabularySize = 0;
    std::vector<llama_token_data> m_candidates;
    std::string m_chatTemplate;
};

} // namespace

// Returns null with error filled in when loading fails; the half-built backend is destroyed on
// return and releases what it had created.
std::unique_ptr<ModelBackend> loadModelBackend(const Config& config, BackendLoadError& error)
{
    auto backend = std::make_unique<LlamaBackend>();
    if (!backend->load(config, error))
        return nullptr;
    return backend;
}

void startBackendLibrary()
{
    // Installed before the backend starts, so that messages from its startup already go through
    // the library's log threshold.
    llama_log_set(forwardLlamaLog, nullptr);
    llama_backend_init();
}

void stopBackendLibrary()
{
    llama_backend_free();
}

bool backendAvailable()
{
    return true;
}

} // namespace velmollm
