/*
 * Runs the C functions of velmollm against a scripted model and checks what comes back through
 * return values, result structs, the last-error text and the callbacks. A test shapes the script,
 * creates a handle, starts a generation and reads a Seen, which the callbacks fill under its mutex
 * because an asynchronous generation runs on another thread. The Seen is handed over as a bare
 * pointer, so it must stay alive until velmollm_free has returned. The timed tests rely on a sleep
 * before each scripted decode to keep a generation running long enough to be disturbed.
 */
#include "LoopFixture.h"

#include "velmollm/velmollm.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmollm::testing {
namespace {

using namespace std::chrono_literals;

/// What the callbacks of one handle saw.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::string pieces;
    int tokensAfterCancel = 0;
    bool cancelled = false;
    std::optional<std::string> completed;
    std::vector<std::pair<int, std::string>> errors;

    // The predicate is tested under the lock before waiting, so an end reported before this call
    // is not missed. A stored error counts as an end too. Returns false when the limit passes with
    // neither.
    bool waitForEnd(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return completed || !errors.empty(); });
    }
};

void onToken(const char* piece, bool isPrompt, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    std::lock_guard lock(seen->mutex);
    if (!isPrompt)
        seen->pieces += piece;
    // Prompt echoes count here as well, so any token callback after the cancel shows up.
    if (seen->cancelled)
        ++seen->tokensAfterCancel;
}

void onComplete(const char* text, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    std::lock_guard lock(seen->mutex);
    // The text is copied into the string before notify_all, so a woken waiter finds it set.
    seen->completed = text;
    seen->changed.notify_all();
}

void onError(velmollm_error_t code, const char* message, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    std::lock_guard lock(seen->mutex);
    seen->errors.emplace_back(code, message);
    seen->changed.notify_all();
}

class FlatInterface : public LoopFixture {
protected:
    // The factory lives just for this call, which is when the model is made; the handle then runs
    // on the shared script, so a test can still change the script afterwards.
    velmollm_handle_t* create(Seen& seen)
    {
        velmollm_config_t native = velmollm_config_default();
        native.model_path = m_modelPath.c_str();
        native.temperature = 0;
        native.n_ctx = 512;
        ScriptedModelFactory factory(script);
        return velmollm_create(&native, onError, &seen);
    }
    // Never yields the end token, so something else has to end the generation. The sleep comes
    // before each decode: at 1 ms, 20 ms of waiting covers at most about 20 tokens of the 512
    // positions.
    void endlessZ(std::chrono::microseconds perToken)
    {
        script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
        script->contextLength = 512;
        script->beforeDecode = [perToken](int) { std::this_thread::sleep_for(perToken); };
    }
};

TEST_F(FlatInterface, AsyncGenerationStreamsAndCompletes)
{
    script->next = answerAfterGo(ScriptedModel::tokensOf("All good."));
    Seen seen;
    velmollm_handle_t* handle = create(seen);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(velmollm_generate_async(handle, "q<go>", onToken, &seen, onComplete, &seen));
    ASSERT_TRUE(seen.waitForEnd(5s));
    EXPECT_EQ(seen.completed, "All good.");
    EXPECT_EQ(seen.pieces, "All good.");
    velmollm_free(handle);
}

TEST_F(FlatInterface, OneGenerationAtATimeAndCancel)
{
    endlessZ(1ms);
    Seen seen;
    velmollm_handle_t* handle = create(seen);
    EXPECT_FALSE(velmollm_cancel_generation(handle)); // idle
    ASSERT_TRUE(velmollm_generate_async(handle, "q<go>", onToken, &seen, onComplete, &seen));
    std::this_thread::sleep_for(20ms);
    // Both ways of starting must be turned down while the first generation holds the handle, and
    // the first must go on undisturbed.
    EXPECT_FALSE(velmollm_generate_async(handle, "again", onToken, &seen, onComplete, &seen));
    const velmollm_message_t message{"user", "hi"};
    velmollm_generation_result_t result{};
    EXPECT_FALSE(velmollm_generate_from_messages(handle, &message, 1, nullptr, nullptr, nullptr, &result));
    EXPECT_TRUE(velmollm_cancel_generation(handle));
    {
        // Set once the cancel call has returned. The worker reads the flag in onToken, hence the
        // lock.
        std::lock_guard lock(seen.mutex);
        seen.cancelled = true;
    }
    EXPECT_FALSE(seen.waitForEnd(200ms)); // a cancelled generation calls nothing
    EXPECT_LE(seen.tokensAfterCancel, 1); // at most the piece already on its way
    velmollm_free(handle);
}

TEST_F(FlatInterface, GenerateFromMessages)
{
    // The rendered messages end with a line feed, which gives "!"; the last token is then "!",
    // which gives the end token. That makes one generated token, as the end token is not counted.
    script->next = [](std::span<const Token> context) {
        return context.back() == ScriptedModel::tokenOf("\n") ? ScriptedModel::tokenOf("!") : ScriptedModel::kEnd;
    };
    Seen seen;
    velmollm_handle_t* handle = create(seen);
    // A null content is accepted: the two-message call below has to succeed with it.
    const velmollm_message_t messages[] = {{"system", nullptr}, {"user", "Hi"}};
    velmollm_generation_result_t result{};
    // A count of zero is refused even though the array pointer is valid.
    EXPECT_FALSE(velmollm_generate_from_messages(handle, messages, 0, nullptr, nullptr, nullptr, &result));
    ASSERT_TRUE(velmollm_generate_from_messages(handle, messages, 2, nullptr, onToken, &seen, &result));
    EXPECT_STREQ(result.text, "!");
    EXPECT_EQ(result.stop_reason, VELMOLLM_STOP_EOG_TOKEN);
    EXPECT_EQ(result.tokens_generated, 1);
    velmollm_free(handle);
}

TEST_F(FlatInterface, CancelDuringGenerateFromMessagesKeepsTheTextSoFar)
{
    endlessZ(1ms);
    Seen seen;
    velmollm_handle_t* handle = create(seen);
    // The blocking call occupies this thread, so the cancel has to come from another one. After 30
    // ms some tokens are out and the context is far from full.
    std::thread canceller([&] {
        std::this_thread::sleep_for(30ms);
        velmollm_cancel_generation(handle);
    });
    const velmollm_message_t message{"user", "go"};
    velmollm_generation_result_t result{};
    // Unlike a cancelled asynchronous generation, which reports nothing, the blocking call returns
    // true with the partial text and the cancelled reason.
    ASSERT_TRUE(velmollm_generate_from_messages(handle, &message, 1, nullptr, onToken, &seen, &result));
    // Joined before velmollm_free, since the canceller uses the handle.
    canceller.join();
    EXPECT_EQ(result.stop_reason, VELMOLLM_STOP_CANCELLED);
    EXPECT_GT(std::string(result.text).size(), 0u);
    EXPECT_EQ(std::string(result.text), seen.pieces);
    velmollm_free(handle);
}

TEST_F(FlatInterface, FreeDuringAGenerationWaitsForIt)
{
    endlessZ(200us);
    for (const bool blocking : {false, true}) {
        Seen seen;
        velmollm_handle_t* handle = create(seen);
        std::thread caller;
        velmollm_generation_result_t result{};
        // Stays false in the asynchronous round, so comparing it with blocking below checks that
        // the interrupted blocking call returned true.
        bool returned = false;
        if (blocking) {
            caller = std::thread([&] {
                const velmollm_message_t message{"user", "go"};
                returned = velmollm_generate_from_messages(handle, &message, 1, nullptr, onToken, &seen, &result);
            });
        } else {
            ASSERT_TRUE(velmollm_generate_async(handle, "go", onToken, &seen, onComplete, &seen));
        }
        std::this_thread::sleep_for(20ms);
        velmollm_free(handle); // must not leave a worker using the freed handle
        // The join makes the caller's write to returned visible here, and destroying a thread that
        // is still joinable would end the process.
        if (caller.joinable())
            caller.join();
        EXPECT_EQ(returned, blocking);
        EXPECT_FALSE(seen.completed);
    }
}

TEST_F(FlatInterface, CountingWaitsForTheGenerationOnTheSameHandle)
{
    endlessZ(200us);
    // Replaces the endless answer but keeps the delay: 40 tokens at 200 us take at least 8 ms,
    // which leaves time for the count to overlap.
    script->next = answerAfterGo(std::vector<Token>(40, ScriptedModel::tokenOf("z")));
    Seen seen;
    velmollm_handle_t* handle = create(seen);
    ASSERT_TRUE(velmollm_generate_async(handle, "q<go>", onToken, &seen, onComplete, &seen));
    // Without this wait the count could run before the generation has begun, and the test would
    // prove nothing.
    while (script->decodeCalls == 0)
        std::this_thread::sleep_for(100us);
    int32_t count = 0;
    ASSERT_TRUE(velmollm_count_tokens(handle, "abc", &count));
    // Taken right after the count returns. Had the count slipped in mid-generation, later decodes
    // would raise the counter above this value.
    const int callsWhenCounted = script->decodeCalls;
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(seen.waitForEnd(5s));
    EXPECT_EQ(callsWhenCounted, script->decodeCalls.load()); // the generation had finished
    velmollm_free(handle);
}

TEST_F(FlatInterface, AFailedGenerationIsNeverReturnedAsTheAnswer)
{
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    Seen seen;
    velmollm_handle_t* handle = create(seen);
    const std::string tooLong(600, 'a'); // over the 512-token context
    const velmollm_message_t message{"user", tooLong.c_str()};
    velmollm_generation_result_t result{};
    EXPECT_FALSE(velmollm_generate_from_messages(handle, &message, 1, nullptr, nullptr, nullptr, &result));
    // The struct started out zeroed, so an empty string rather than null shows that the text is
    // filled in on failure too.
    EXPECT_STREQ(result.text, "");
    EXPECT_EQ(result.stop_reason, VELMOLLM_STOP_ERROR);
    // rfind with position 0 can match just at the start, so this checks the prefix and leaves the
    // numbers after it open.
    EXPECT_EQ(std::string(velmollm_get_last_error()).rfind("Prompt exceeds maximum allowed tokens: ", 0), 0u);

    // Asynchronous: the failure goes to the error callback, not to completion.
    ASSERT_TRUE(velmollm_generate_async(handle, tooLong.c_str(), onToken, &seen, onComplete, &seen));
    ASSERT_TRUE(seen.waitForEnd(5s));
    EXPECT_FALSE(seen.completed);
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_EQ(seen.errors[0].first, VELMOLLM_ERROR_CONTEXT_OVERFLOW);

    // A generation that breaks off with an error is a failure too.
    seen.errors.clear();
    // Decodes are numbered from 0, so with the counter reset the prompt is call 0 and call 2 fails
    // after two tokens.
    script->decodeCalls = 0;
    script->failDecodeAt = 2;
    ASSERT_TRUE(velmollm_generate_async(handle, "q", onToken, &seen, onComplete, &seen));
    ASSERT_TRUE(seen.waitForEnd(5s));
    EXPECT_FALSE(seen.completed);
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_EQ(seen.errors[0].first, VELMOLLM_ERROR_DECODE_FAILED);
    velmollm_free(handle);
}

} // namespace
} // namespace velmollm::testing
