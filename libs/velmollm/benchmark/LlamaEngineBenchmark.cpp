// Real-library figures on the tiny model: load time and time per generated
// token (the model's own work is small, so this is mostly llama.cpp's and the
// loop's overhead per evaluation).
#include "TinyGguf.h"

#include "velmollm/velmollm.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

int main()
{
    using Clock = std::chrono::steady_clock;
    velmollm_init();
    const char* scratch = std::getenv("VELM_ENGINE_SCRATCH");
    const auto folder = std::filesystem::path(scratch ? scratch : "/tmp") / "velmollm-engine";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "tiny-llama-benchmark.gguf").string();
    velmollm::testing::writeTinyGguf(path);

    velmollm_config_t config = velmollm_config_default();
    config.model_path = path.c_str();
    config.temperature = 0;
    config.n_ctx = 2048;
    config.n_predict = 1000;
    config.cpu_threads = 2;
    const auto loadStart = Clock::now();
    velmollm_handle_t* handle = velmollm_create(&config, nullptr, nullptr);
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    if (!handle) {
        std::printf("load failed: %s\n", velmollm_get_last_error());
        return 1;
    }
    const velmollm_message_t message{"user", "xxxx"};
    velmollm_generation_result_t result{};
    // "user: xxxx\n": the answer, then the end token; time a longer run too.
    const auto start = Clock::now();
    velmollm_generate_from_messages(handle, &message, 1, nullptr, nullptr, nullptr, &result);
    const double answerMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("tiny llama model: load %.1f ms, chat answer of %d tokens in %.2f ms\n", loadMs,
                result.tokens_generated, answerMs);
    // The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
    std::printf("BENCH tiny-llama-load %.6g ms\n", loadMs);
    // 1000 tokens of "x" after "xxxx": one evaluation per token.
    static std::atomic<bool> done{false};
    static std::atomic<int> length{0};
    const auto longStart = Clock::now();
    velmollm_generate_async(
        handle, "xxxx", nullptr, nullptr,
        [](const char* text, void*) {
            length = static_cast<int>(std::string(text).size());
            done = true;
        },
        nullptr);
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double longMs = std::chrono::duration<double, std::milli>(Clock::now() - longStart).count();
    std::printf("tiny llama model: %d tokens in %.1f ms, %.3f ms per token\n", length.load(), longMs,
                longMs / length.load());
    std::printf("BENCH tiny-llama-per-token %.6g ms\n", longMs / length.load());
    velmollm_free(handle);
    return 0;
}
