/*
 * Checks the configuration's defaults, its clamping and its load errors, using a scripted model in
 * place of a real one. Some tests go through the flat C interface and others through
 * VelmoLLM::create, so both the converted values and the reported errors are covered.
 */
#include "LoopFixture.h"

#include "velmollm/velmollm.h"

namespace velmollm::testing {
namespace {

using ConfigTest = LoopFixture;

TEST(ConfigDefaults, MatchTheDocumentedDefaults)
{
    const velmollm_config_t config = velmollm_config_default();
    EXPECT_EQ(config.model_path, nullptr);
    ASSERT_NE(config.prompt, nullptr);
    EXPECT_STREQ(config.prompt, "");
    EXPECT_EQ(config.n_ctx, 4096);
    // budgetFor reads a count of zero or less as all the room left under max_token_limit.
    EXPECT_EQ(config.n_predict, -1);
    EXPECT_FLOAT_EQ(config.temperature, 0.8f);
    EXPECT_EQ(config.top_k, 40);
    EXPECT_FLOAT_EQ(config.top_p, 0.9f);
    EXPECT_FLOAT_EQ(config.min_p, 0.0f);
    EXPECT_FLOAT_EQ(config.typ_p, 1.0f);
    EXPECT_EQ(config.penalty_last_n, 64);
    EXPECT_FLOAT_EQ(config.penalty_repeat, 1.1f);
    EXPECT_EQ(config.seed, -1);
    EXPECT_TRUE(config.special);
    EXPECT_EQ(config.cpu_threads, 8);
    EXPECT_EQ(config.n_gpu_layers, -1);
    EXPECT_EQ(config.chat_template_file, nullptr);
    EXPECT_EQ(config.antiprompts, nullptr);
    EXPECT_EQ(config.antiprompts_count, 0);
    EXPECT_EQ(config.max_token_limit, 32768);
    EXPECT_FALSE(config.pld_enabled);
    EXPECT_EQ(config.pld_k_generate_ahead, 0);
    // The lookup loop raises a pattern size of 0 to 1, and a look-ahead of 0 drafts nothing.
    EXPECT_EQ(config.pld_n_pattern_size, 0);
}

// Loading must succeed in each case, yet the validation message stays readable as the last error.
TEST_F(ConfigTest, InvalidNumbersAreClampedAndLeftAsTheLastError)
{
    struct Case {
        std::function<void(Config&)> change;
        std::string message;
        std::function<bool(const Config&)> clamped;
    };
    const Case cases[] = {
        {[](Config& c) { c.n_ctx = 0; }, "Invalid context size: 0", [](const Config& c) { return c.n_ctx == 1; }},
        {[](Config& c) { c.n_ctx = 40000; }, "Invalid context size: 40000",
         [](const Config& c) { return c.n_ctx == 32768; }},
        {[](Config& c) { c.top_p = 1.5f; }, "Invalid top_p: 1.500000", [](const Config& c) { return c.top_p == 1.0f; }},
        {[](Config& c) {
             // Two bad values at once: the message names only the threads, but both fields must
             // end up clamped.
             c.n_threads = 0;
             c.n_predict = 100000;
         },
         "Invalid CPU threads: 0", [](const Config& c) { return c.n_threads == 1 && c.n_predict == 32768; }},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so no bad value carries over into the next.
        Config changed = config;
        c.change(changed);
        // Must exist before create, which asks for the backend factory while it loads.
        ScriptedModelFactory factory(script);
        auto model = VelmoLLM::create(changed, {});
        ASSERT_TRUE(model) << c.message;
        EXPECT_EQ(getLastError(), c.message);
        EXPECT_TRUE(c.clamped(model->config())) << c.message;
    }
    // A valid configuration keeps a large prediction count.
    config.n_predict = 100000;
    // The same 100000 is cut to 32768 in the last case above, because clamps run over all fields
    // once any check fails.
    EXPECT_EQ(load()->config().n_predict, 100000);
}

TEST_F(ConfigTest, MissingModelFileFailsWithCodeOne)
{
    velmollm_config_t config = velmollm_config_default();
    // The configuration only borrows this pointer, so the string needs a name that outlives the
    // create call.
    const std::string path = (m_folder / "absent.gguf").string();
    config.model_path = path.c_str();
    std::vector<std::pair<int, std::string>> reported;
    ScriptedModelFactory factory(script);
    velmollm_handle_t* handle = velmollm_create(
        &config,
        [](velmollm_error_t code, const char* message, void* data) {
            static_cast<decltype(reported)*>(data)->emplace_back(code, message);
        },
        &reported);
    EXPECT_EQ(handle, nullptr);
    // Exactly one report is expected, and the indexing below depends on it.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, 1);
    EXPECT_EQ(reported[0].second, "Model file does not exist: " + path);
    EXPECT_EQ(std::string(velmollm_get_last_error()), reported[0].second);
}

// The count of 3 includes the null entry, which must not be turned into a string. The test checks
// that creation survives it, not which stop strings remain.
TEST_F(ConfigTest, StopStringsSkipNullEntries)
{
    const char* stops[] = {"a", nullptr, "b"};
    velmollm_config_t config = velmollm_config_default();
    config.model_path = m_modelPath.c_str();
    config.antiprompts = stops;
    config.antiprompts_count = 3;
    ScriptedModelFactory factory(script);
    velmollm_handle_t* handle = velmollm_create(&config, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(velmollm_is_ready(handle));
    velmollm_free(handle);
}

} // namespace
} // namespace velmollm::testing
