#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmollm {

/// The core's configuration of one instance. The flat interface fills the
/// fields it knows; the rest keep these defaults.
struct Config {
    std::string model_path;
    std::string prompt;
    std::int32_t n_ctx = 4096;
    std::int32_t n_batch = 2048;
    std::int32_t n_ubatch = 512;
    std::int32_t n_keep = 4;
    std::int32_t n_predict = -1;
    std::int32_t n_gpu_layers = -1;
    std::int32_t main_gpu = 0;
    std::int32_t n_threads = 8;
    std::int32_t n_threads_batch = 4;
    float temperature = 0.8f;
    std::int32_t top_k = 40;
    float top_p = 0.9f;
    float min_p = 0.0f;
    float typ_p = 1.0f;
    std::int32_t penalty_last_n = 64;
    float penalty_repeat = 1.1f;
    float penalty_present = 0.0f;
    float penalty_freq = 0.0f;
    std::int32_t seed = -1;
    bool special = true;
    std::vector<std::string> antiprompts;
    std::string chat_template_file;
    std::int32_t grp_attn_n = 1;
    std::int32_t grp_attn_w = 512;
    bool pld_enabled = false;
    std::int32_t pld_k_generate_ahead = 0;
    std::int32_t pld_n_pattern_size = 0;
    bool validate_params = true;
    std::int32_t max_prompt_tokens = 8192;
    std::int32_t max_token_limit = 32768;
    bool use_safe_defaults = true;

    // Read only by the core.
    bool ctx_shift = true;
    bool warmup = true;
    std::int32_t numa = 1;
    bool use_jinja = true;
    std::string chat_template;

    /// Checks the fields in a fixed order; the first failure is reported as
    /// the last error (code InvalidParameters) and false is returned.
    bool validate() const;
    /// Clamps every checked field into its safe range.
    void applySafeDefaults();
};

} // namespace velmollm
