// Loop overhead per token on the scripted model (whose own work is a table
// lookup), and prompt-lookup acceptance on a copy-heavy rewrite.
#include "ScriptedModel.h"
#include "VelmoLLM.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace velmollm;
using namespace velmollm::testing;

int main()
{
    init();
    const auto path = std::filesystem::temp_directory_path() / "velmollm-benchmark.gguf";
    // Config::validate() refuses a model path that does not exist, so a small file is put there.
    // The stream is a temporary and closes at the end of this statement, before the model is
    // created.
    std::ofstream(path) << "scripted";
    auto script = std::make_shared<Script>();
    ScriptedModelFactory factory(script);

    // Standard loop: 4000 tokens, each "z" after "z".
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    // Leaves room for the 4000 generated tokens and the short prompt in one window.
    script->contextLength = 4096;
    Config config;
    config.model_path = path.string();
    config.temperature = 0;
    // The script answers "z" to everything and has no end of its own, so this count is what bounds
    // the run.
    config.n_predict = 4000;
    auto model = VelmoLLM::create(config, {});
    const auto start = std::chrono::steady_clock::now();
    const GenerationResult plain = model->generateWithResult("a<go>", [](const std::string&, bool) {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("standard loop: %d tokens, %.2f us per token (scripted model included)\n", plain.tokens_generated,
                seconds * 1e6 / plain.tokens_generated);
    // The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
    std::printf("BENCH standard-loop-per-token %.6g us\n", seconds * 1e6 / plain.tokens_generated);

    // Prompt lookup: the answer copies a long draft.
    std::string text;
    // The sentences differ only in their number, which makes the text repetitive while the
    // comparison with the original still notices a skipped or repeated sentence.
    for (int i = 0; i < 40; ++i)
        text += "sentence number " + std::to_string(i) + " of the dictated note, ";
    script->next = answerAfterGo(ScriptedModel::tokensOf(text));
    // Starts the count afresh so that the 4000 evaluations of the first run do not enter the steps
    // below.
    script->decodeCalls = 0;
    // A negative value sets no count, so the length comes from the scripted answer.
    config.n_predict = -1;
    config.pld_enabled = true;
    config.pld_k_generate_ahead = 10;
    config.pld_n_pattern_size = 3;
    config.chat_template = "T:";
    model = VelmoLLM::create(config, {});
    const auto lookupStart = std::chrono::steady_clock::now();
    // The same text is the scripted answer and the draft, so the lookup has the whole answer to
    // copy from and the result can be checked against it.
    const GenerationResult copied = model->generateFromMessages({{"user", "rewrite"}}, {}, text);
    const double lookupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lookupStart).count();
    // One decode call is left out of the steps, so 41 calls count as 40. More tokens per step
    // means fewer evaluations for the same text.
    const int steps = script->decodeCalls - 1;
    std::printf("prompt lookup: %d tokens in %d evaluations, %.2f tokens per step, %.2f us per token, %s\n",
                copied.tokens_generated, steps, static_cast<double>(copied.tokens_generated) / steps,
                lookupSeconds * 1e6 / copied.tokens_generated, copied.text == text ? "exact copy" : "DIFFERENT");
    std::printf("BENCH prompt-lookup-tokens-per-step %.6g tokens\n", static_cast<double>(copied.tokens_generated) / steps);
    std::filesystem::remove(path);
    return 0;
}
