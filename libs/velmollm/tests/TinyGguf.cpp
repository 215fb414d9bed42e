/*
 * Builds a next-token table in the form of a one-layer llama model and writes it to disk. The
 * vocabulary comes first, because a token's index serves as its id and as its row and column in
 * the weight matrices. A successor is then chosen for each token and stored in the output matrix,
 * and the tensors and metadata go into the file. As attention and feed-forward add nothing, the
 * prediction depends on the last token alone.
 */
#include "TinyGguf.h"

#include <ggml.h>
#include <gguf.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velmollm::testing {

namespace {

// These numbers go unchanged into the token_type array, so they must match the ones the GGUF
// reader uses.
constexpr int kTokenNormal = 1;
constexpr int kTokenUnknown = 2;
constexpr int kTokenControl = 3;
constexpr int kTokenByte = 6;
const char* const kSpace = "\xe2\x96\x81"; // the word-start mark of the vocabulary

} // namespace

bool writeTinyGguf(const std::string& path)
{
    // The order fixes ids 0, 1 and 2, which the metadata below names again as unknown, begin and
    // end token.
    std::vector<std::string> tokens = {"<unk>", "<s>", "</s>"};
    std::vector<int> types = {kTokenUnknown, kTokenControl, kTokenControl};
    // Byte b gets id 3 + b, so a line feed is 13, named "<0x0A>".
    for (int byte = 0; byte < 256; ++byte) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", byte);
        tokens.push_back(name);
        types.push_back(kTokenByte);
    }
    std::map<std::string, int> ids;
    // The id is taken before the push, when the size equals the index the new token will get. The
    // word-start mark becomes 259 and '!' 260.
    auto addToken = [&](const std::string& text) {
        ids[text] = static_cast<int>(tokens.size());
        tokens.push_back(text);
        types.push_back(kTokenNormal);
    };
    addToken(kSpace);
    for (char c = '!'; c <= '~'; ++c)
        addToken(std::string(1, c));
    // Width equals vocabulary so that each token has a dimension of its own. It must also divide
    // by the number of heads: 384 / 4 = 96.
    const int vocabulary = 384; // also the width of the model
    while (static_cast<int>(tokens.size()) < vocabulary) {
        tokens.push_back("[PAD" + std::to_string(tokens.size()) + "]");
        types.push_back(kTokenNormal);
    }
    std::vector<float> scores(tokens.size(), 0.0f);

    // Successor of each token: itself, except along the answer's chain.
    std::vector<int> next(tokens.size());
    // A token that is its own successor repeats itself.
    for (std::size_t t = 0; t < next.size(); ++t)
        next[t] = static_cast<int>(t);
    // Looking up a text that was never added would silently give id 0, so each one here must be in
    // the vocabulary. A token has just one successor, so the answer cannot use a character twice.
    const std::vector<int> chain = {ids["H"], ids["i"], ids[","], ids[kSpace], ids["B"], ids["o"],
                                    ids["b"], ids["!"], 2};
    next[static_cast<std::size_t>(ids[":"])] = chain.front();
    // The line feed is found by its byte token, 3 + 10 = 13, as it has no character token.
    next[3 + '\n'] = chain.front();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        next[static_cast<std::size_t>(chain[i])] = chain[i + 1];

    const int width = vocabulary, feedForward = 32, heads = 4;
    ggml_init_params params{};
    // The six 384 x 384 float matrices take about 3.5 MB and the rest little more, so 16 MiB
    // leaves room. With no_alloc false the tensor data lives in this context and can be filled
    // directly.
    params.mem_size = 16u * 1024 * 1024;
    params.no_alloc = false;
    ggml_context* tensors = ggml_init(params);
    gguf_context* file = gguf_init_empty();
    // Zero rows asks for a one-dimensional norm weight, filled with ones so that it scales
    // nothing. Matrices start as zeros.
    auto add = [&](const char* name, int columns, int rows) {
        ggml_tensor* tensor = rows > 0 ? ggml_new_tensor_2d(tensors, GGML_TYPE_F32, columns, rows)
                                       : ggml_new_tensor_1d(tensors, GGML_TYPE_F32, columns);
        ggml_set_name(tensor, name);
        auto* data = static_cast<float*>(tensor->data);
        std::fill(data, data + ggml_nelements(tensor), rows > 0 ? 0.0f : 1.0f);
        return data;
    };
    float* embedding = add("token_embd.weight", width, vocabulary);
    for (int t = 0; t < vocabulary; ++t)
        embedding[t * width + t] = 1.0f;
    add("output_norm.weight", width, 0);
    float* output = add("output.weight", width, vocabulary);
    // The row is the predicted token and the column the current one. For ':' (285) followed by 'H'
    // (299), the one sits in row 299, column 285. Normalising the one-hot vector gives about 19.6
    // there, so 'H' gets that logit and the others get 0.
    for (int t = 0; t < vocabulary; ++t)
        output[next[static_cast<std::size_t>(t)] * width + t] = 1.0f;
    // With zero matrices these blocks output zero, and the residual path carries the embedding
    // unchanged to the output.
    add("blk.0.attn_norm.weight", width, 0);
    add("blk.0.attn_q.weight", width, width);
    add("blk.0.attn_k.weight", width, width);
    add("blk.0.attn_v.weight", width, width);
    add("blk.0.attn_output.weight", width, width);
    add("blk.0.ffn_norm.weight", width, 0);
    add("blk.0.ffn_gate.weight", width, feedForward);
    add("blk.0.ffn_up.weight", width, feedForward);
    add("blk.0.ffn_down.weight", feedForward, width);
    // The file refers to the tensor data without copying it, so the tensor context must live until
    // the write is done.
    for (ggml_tensor* tensor = ggml_get_first_tensor(tensors); tensor; tensor = ggml_get_next_tensor(tensors, tensor))
        gguf_add_tensor(file, tensor);

    gguf_set_val_str(file, "general.architecture", "llama");
    gguf_set_val_str(file, "general.name", "velmollm tiny test model");
    gguf_set_val_u32(file, "llama.context_length", 2048);
    gguf_set_val_u32(file, "llama.embedding_length", static_cast<uint32_t>(width));
    gguf_set_val_u32(file, "llama.block_count", 1);
    gguf_set_val_u32(file, "llama.feed_forward_length", static_cast<uint32_t>(feedForward));
    gguf_set_val_u32(file, "llama.attention.head_count", static_cast<uint32_t>(heads));
    gguf_set_val_u32(file, "llama.attention.head_count_kv", static_cast<uint32_t>(heads));
    gguf_set_val_u32(file, "llama.rope.dimension_count", static_cast<uint32_t>(width / heads));
    gguf_set_val_f32(file, "llama.attention.layer_norm_rms_epsilon", 1e-5f);
    gguf_set_val_str(file, "tokenizer.ggml.model", "llama");
    // These pointers refer to the strings in tokens, which must not change before the array is
    // set.
    std::vector<const char*> texts;
    for (const std::string& token : tokens)
        texts.push_back(token.c_str());
    gguf_set_arr_str(file, "tokenizer.ggml.tokens", texts.data(), texts.size());
    gguf_set_arr_data(file, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, scores.data(), scores.size());
    gguf_set_arr_data(file, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, types.data(), types.size());
    gguf_set_val_u32(file, "tokenizer.ggml.unknown_token_id", 0);
    gguf_set_val_u32(file, "tokenizer.ggml.bos_token_id", 1);
    gguf_set_val_u32(file, "tokenizer.ggml.eos_token_id", 2);
    gguf_set_val_bool(file, "tokenizer.ggml.add_bos_token", true);

    // The false asks for the tensor data as well as the metadata. Both contexts are freed whether
    // or not the write succeeded.
    const bool written = gguf_write_to_file(file, path.c_str(), false);
    gguf_free(file);
    ggml_free(tensors);
    return written;
}

} // namespace velmollm::testing
