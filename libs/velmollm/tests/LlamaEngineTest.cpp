// The runner on the real llama.cpp, with a tiny model written here. Run by
// scripts/engine-check.
#include "TinyGguf.h"

#include "velmollm/velmollm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace velmollm::testing {
namespace {

using namespace std::chrono_literals;

// Filled by the callbacks on the generating thread. Either a completed text or a nonzero error
// count marks the end of an asynchronous generation.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::string pieces;
    std::optional<std::string> completed;
    int errors = 0;
};

void onToken(const char* piece, bool isPrompt, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    std::lock_guard lock(seen->mutex);
    if (!isPrompt)
        seen->pieces += piece;
}

void onComplete(const char* text, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    std::lock_guard lock(seen->mutex);
    seen->completed = text;
    seen->changed.notify_all();
}

void onError(velmollm_error_t, const char* message, void* data)
{
    // Printed as well as counted, so that the reason shows in the test log.
    std::fprintf(stderr, "runner error: %s\n", message);
    auto* seen = static_cast<Seen*>(data);
    std::lock_guard lock(seen->mutex);
    ++seen->errors;
    seen->changed.notify_all();
}

class LlamaEngine : public ::testing::Test {
protected:
    // Runs once before the tests of this process; they share the library start and one model file.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(velmollm_init());
        const char* scratch = std::getenv("VELM_ENGINE_SCRATCH");
        // A folder of this process's own: CTest runs each test as a process of
        // its own, in parallel, and llama.cpp maps the model file, so another
        // process rewriting a shared file under it ends this one with SIGBUS.
        s_folder = std::filesystem::path(scratch ? scratch : std::filesystem::temp_directory_path().string()) /
                   ("velmollm-engine-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        s_model = (s_folder / "tiny-llama.gguf").string();
        ASSERT_TRUE(writeTinyGguf(s_model));
    }

    static void TearDownTestSuite()
    {
        // The error_code overload keeps a failed clean-up from throwing out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(s_folder, ignored);
    }

    // The change runs after the defaults here, so it can override them, as n_ctx = 64 does.
    // Strings and arrays it points the config to must stay valid at least until velmollm_create
    // returns.
    velmollm_handle_t* create(Seen& seen, const std::function<void(velmollm_config_t&)>& change = {})
    {
        velmollm_config_t config = velmollm_config_default();
        config.model_path = s_model.c_str();
        config.temperature = 0;
        config.n_ctx = 512;
        config.cpu_threads = 2;
        if (change)
            change(config);
        return velmollm_create(&config, onError, &seen);
    }

    static std::filesystem::path s_folder;
    static std::string s_model;
};

std::filesystem::path LlamaEngine::s_folder;
std::string LlamaEngine::s_model;

TEST_F(LlamaEngine, LoadsAndAnswersChatMessagesWithoutTemplate)
{
    Seen seen;
    velmollm_handle_t* handle = create(seen);
    ASSERT_NE(handle, nullptr) << velmollm_get_last_error();
    EXPECT_TRUE(velmollm_is_ready(handle));
    const velmollm_message_t message{"user", "Who is there?"};
    velmollm_generation_result_t result{};
    ASSERT_TRUE(velmollm_generate_from_messages(handle, &message, 1, nullptr, onToken, &seen, &result))
        << velmollm_get_last_error();
    EXPECT_STREQ(result.text, kTinyAnswer);
    // The streamed pieces joined together must equal the returned text, without the echoed prompt.
    EXPECT_EQ(seen.pieces, kTinyAnswer);
    EXPECT_EQ(result.stop_reason, VELMOLLM_STOP_EOG_TOKEN);
    EXPECT_EQ(result.tokens_generated, 8);
    int32_t shortCount = 0, longCount = 0;
    ASSERT_TRUE(velmollm_count_tokens(handle, "abc", &shortCount));
    ASSERT_TRUE(velmollm_count_tokens(handle, "abcdef", &longCount));
    // The difference is compared, not the counts, because any fixed tokens added around a text
    // occur in both and cancel out. What remains are the three extra letters.
    EXPECT_EQ(longCount - shortCount, 3);
    velmollm_free(handle);
}

TEST_F(LlamaEngine, ChatTemplateFileIsApplied)
{
    const std::string templatePath = (s_folder / "chatml.jinja").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // create() loads it. The doubled backslash leaves \n for the template engine to turn into a
    // line feed.
    std::ofstream(templatePath) << "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + "
                                   "message['content'] + '<|im_end|>' + '\\n'}}{% endfor %}";
    Seen seen;
    velmollm_handle_t* handle =
        create(seen, [&](velmollm_config_t& c) { c.chat_template_file = templatePath.c_str(); });
    ASSERT_NE(handle, nullptr) << velmollm_get_last_error();
    const velmollm_message_t messages[] = {{"system", "Be brief."}, {"user", "Who?"}};
    velmollm_generation_result_t result{};
    // Both callbacks may be left null; the answer then arrives in the result alone.
    ASSERT_TRUE(velmollm_generate_from_messages(handle, messages, 2, nullptr, nullptr, nullptr, &result));
    EXPECT_STREQ(result.text, kTinyAnswer); // the rendered prompt ends "<|im_start|>assistant\n"
    velmollm_free(handle);
}

TEST_F(LlamaEngine, AsyncGenerationWithSamplingAndAStopString)
{
    // Declared outside the lambda, so the array is still there when velmollm_create reads the
    // config.
    const char* stops[] = {"Bob"};
    Seen seen;
    velmollm_handle_t* handle = create(seen, [&](velmollm_config_t& c) {
        c.temperature = 0.8f; // the sampler chain runs; the tiny model's logits leave it no real choice
        c.seed = 7;
        c.antiprompts = stops;
        c.antiprompts_count = 1;
    });
    ASSERT_NE(handle, nullptr);
    // The asynchronous call takes plain text, so no role line or template is put around it.
    ASSERT_TRUE(velmollm_generate_async(handle, "Answer:", onToken, &seen, onComplete, &seen));
    {
        std::unique_lock lock(seen.mutex);
        // Counting errors as an end lets a failed generation show up at once instead of after 30
        // s. The predicate also catches an end that came before the wait.
        ASSERT_TRUE(seen.changed.wait_for(lock, 30s, [&] { return seen.completed || seen.errors; }));
    }
    // The stop string itself is part of the completed text.
    EXPECT_EQ(seen.completed, "Hi, Bob");
    velmollm_free(handle);
}

TEST_F(LlamaEngine, ContextShiftKeepsGenerating)
{
    // After "x" the model repeats "x": 300 tokens in a 64-token window shift
    // the cache many times.
    Seen seen;
    velmollm_handle_t* handle = create(seen, [](velmollm_config_t& c) {
        // Far smaller than the 300 tokens asked for, so the window has to be freed again and again
        // for the count to be reached.
        c.n_ctx = 64;
        c.n_predict = 300;
    });
    ASSERT_NE(handle, nullptr);
    const velmollm_message_t message{"user", "x"};
    velmollm_generation_result_t result{};
    // The rendered prompt ends with a line feed, so the answer comes first.
    ASSERT_TRUE(velmollm_generate_from_messages(handle, &message, 1, nullptr, nullptr, nullptr, &result));
    EXPECT_STREQ(result.text, kTinyAnswer);
    // The same handle is used again, and the earlier answer must not leak into this one. The
    // prompt is raw text ending in "x", so the model goes on repeating it.
    ASSERT_TRUE(velmollm_generate_async(handle, "xxxx", nullptr, nullptr, onComplete, &seen));
    {
        std::unique_lock lock(seen.mutex);
        ASSERT_TRUE(seen.changed.wait_for(lock, 60s, [&] { return seen.completed || seen.errors; }));
    }
    // Exactly n_predict characters: the four of the prompt are not part of the completed text.
    EXPECT_EQ(seen.completed, std::string(300, 'x'));
    velmollm_free(handle);
}

TEST_F(LlamaEngine, PromptLookupWithADraft)
{
    Seen seen;
    velmollm_handle_t* handle = create(seen, [](velmollm_config_t& c) {
        c.pld_enabled = true;
        c.pld_k_generate_ahead = 4;
        c.pld_n_pattern_size = 2;
    });
    ASSERT_NE(handle, nullptr);
    const velmollm_message_t message{"user", "Who?"};
    velmollm_generation_result_t result{};
    // The draft is the very answer the model gives. Lookup may change how many evaluations are
    // needed, but text and stop reason must match the run without it.
    ASSERT_TRUE(velmollm_generate_from_messages(handle, &message, 1, kTinyAnswer, onToken, &seen, &result))
        << velmollm_get_last_error();
    EXPECT_STREQ(result.text, kTinyAnswer);
    EXPECT_EQ(result.stop_reason, VELMOLLM_STOP_EOG_TOKEN);
    velmollm_free(handle);
}

TEST_F(LlamaEngine, CancelAndFreeDuringAGeneration)
{
    Seen seen;
    // A large window and a prompt the model repeats without end keep the generation running past
    // the 50 ms sleep; otherwise the cancel below would find nothing to stop and return false.
    velmollm_handle_t* handle = create(seen, [](velmollm_config_t& c) { c.n_ctx = 2048; });
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(velmollm_generate_async(handle, "xxxx", onToken, &seen, onComplete, &seen));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(velmollm_cancel_generation(handle));
    velmollm_free(handle); // waits for the worker
    // Read without the lock, since no worker is left after velmollm_free. A cancelled generation
    // delivers no completion.
    EXPECT_FALSE(seen.completed);
}

TEST_F(LlamaEngine, NotAModel)
{
    const std::string path = (s_folder / "not-a-model.gguf").string();
    // The file exists, so it is the content that makes loading fail, not a missing path.
    std::ofstream(path) << "not a model";
    Seen seen;
    velmollm_config_t config = velmollm_config_default();
    config.model_path = path.c_str();
    // A failed creation returns null, so there is no handle to free, and it reports through the
    // callback exactly once.
    EXPECT_EQ(velmollm_create(&config, onError, &seen), nullptr);
    EXPECT_EQ(seen.errors, 1);
}

} // namespace
} // namespace velmollm::testing
