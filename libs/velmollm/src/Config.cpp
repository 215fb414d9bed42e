/*
 * Handles out-of-range settings in two independent ways: validate() changes nothing and refuses at
 * the first bad field, while applySafeDefaults() pulls numbers into range and reports nothing.
 * Neither calls the other, so the caller chooses which to run and in which order. The clamping
 * leaves the model path, max_prompt_tokens and max_token_limit as they are, so validate() can
 * still refuse a configuration after it. A bound changed in one method usually has to change in
 * the other.
 */
#include "Config.h"

#include "Library.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace velmollm {

namespace {

// Prints six decimals, so -0.5 reads "-0.500000". Even the largest float needs fewer than 50
// characters in this form, so the buffer does not cut it off.
std::string fixed(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

// Returns false in every case, so each check can record its message and leave in one statement.
bool fail(const std::string& message)
{
    setError(ErrorCode::InvalidParameters, message);
    return false;
}

} // namespace

bool Config::validate() const
{
    if (model_path.empty())
        return fail("Model path cannot be empty");
    // With an error code the query does not throw; a path that cannot be examined yields false and
    // is reported as missing.
    std::error_code error;
    if (!std::filesystem::exists(model_path, error))
        return fail("Model file does not exist: " + model_path);
    if (n_ctx < 1 || n_ctx > 32768)
        return fail("Invalid context size: " + std::to_string(n_ctx));
    // The batch sizes have a lower bound only. A batch of 8000 passes here, while
    // applySafeDefaults() would cut it to 4096.
    if (n_batch < 1)
        return fail("Invalid batch size: " + std::to_string(n_batch));
    if (n_ubatch < 1)
        return fail("Invalid user batch size: " + std::to_string(n_ubatch));
    if (n_keep < 0)
        return fail("Invalid keep tokens: " + std::to_string(n_keep));
    if (n_threads < 1 || n_threads > 256)
        return fail("Invalid CPU threads: " + std::to_string(n_threads));
    if (n_threads_batch < 1 || n_threads_batch > 256)
        return fail("Invalid batch threads: " + std::to_string(n_threads_batch));
    if (temperature < 0)
        return fail("Invalid temperature: " + fixed(temperature));
    if (top_k < 0)
        return fail("Invalid top_k: " + std::to_string(top_k));
    if (top_p < 0 || top_p > 1)
        return fail("Invalid top_p: " + fixed(top_p));
    if (min_p < 0 || min_p > 1)
        return fail("Invalid min_p: " + fixed(min_p));
    if (typ_p < 0 || typ_p > 1)
        return fail("Invalid typ_p: " + fixed(typ_p));
    if (penalty_last_n < 0)
        return fail("Invalid penalty_last_n: " + std::to_string(penalty_last_n));
    if (penalty_repeat < 0)
        return fail("Invalid penalty_repeat: " + fixed(penalty_repeat));
    if (main_gpu < 0)
        return fail("Invalid main_gpu: " + std::to_string(main_gpu));
    if (grp_attn_n < 1)
        return fail("Invalid grp_attn_n: " + std::to_string(grp_attn_n));
    if (grp_attn_w < 1)
        return fail("Invalid grp_attn_w: " + std::to_string(grp_attn_w));
    if (max_prompt_tokens < 1)
        return fail("Invalid max_prompt_tokens: " + std::to_string(max_prompt_tokens));
    if (max_token_limit < 1)
        return fail("Invalid max_token_limit: " + std::to_string(max_token_limit));
    // The lookup keeps a history of the last pattern-size tokens, so it needs
    // at least one; a negative look-ahead makes no sense.
    if (pld_enabled && pld_n_pattern_size < 1)
        return fail("Invalid pld_n_pattern_size: " + std::to_string(pld_n_pattern_size));
    // Both lookup checks depend on the lookup being on, because the default pattern size is 0 and
    // would otherwise make every default configuration fail.
    if (pld_enabled && pld_k_generate_ahead < 0)
        return fail("Invalid pld_k_generate_ahead: " + std::to_string(pld_k_generate_ahead));
    return true;
}

void Config::applySafeDefaults()
{
    n_ctx = std::clamp(n_ctx, 1, 32768);
    n_batch = std::clamp(n_batch, 1, 4096);
    n_ubatch = std::clamp(n_ubatch, 1, 2048);
    // Needs n_ctx already clamped. The outer max comes last because a tiny window makes the bound
    // negative: n_ctx 2 gives min(4, -2) = -2, then 0. With n_ctx 4096, a keep of 5000 becomes
    // 4092.
    n_keep = std::max(std::min(n_keep, n_ctx - 4), 0);
    // All negative counts collapse to -1, which sets no count; larger ones are capped by the token
    // limit, so 50000 becomes 32768 with the default limit. Zero stays zero.
    if (n_predict < -1)
        n_predict = -1;
    else if (n_predict > max_token_limit)
        n_predict = max_token_limit;
    n_threads = std::clamp(n_threads, 1, 256);
    n_threads_batch = std::clamp(n_threads_batch, 1, 256);
    main_gpu = std::max(main_gpu, 0);
    top_k = std::max(top_k, 0);
    penalty_last_n = std::max(penalty_last_n, 0);
    temperature = std::max(temperature, 0.0f);
    penalty_repeat = std::max(penalty_repeat, 0.0f);
    top_p = std::clamp(top_p, 0.0f, 1.0f);
    min_p = std::clamp(min_p, 0.0f, 1.0f);
    typ_p = std::clamp(typ_p, 0.0f, 1.0f);
    grp_attn_n = std::max(grp_attn_n, 1);
    grp_attn_w = std::max(grp_attn_w, 1);
    // Applied whether or not the lookup is on, so the default pattern size of 0 becomes 1.
    pld_n_pattern_size = std::max(pld_n_pattern_size, 1);
    pld_k_generate_ahead = std::max(pld_k_generate_ahead, 0);
}

} // namespace velmollm
