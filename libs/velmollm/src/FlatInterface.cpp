// The plain C interface over the core: one handle per loaded model, one
// generation at a time per handle, each on a worker thread of its own.
#include "velmollm/velmollm.h"

#include "VelmoLLM.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

using velmollm::ErrorCode;

// State shared by the callers and the worker of the current generation. A starter fills in the
// callbacks and resets the text while holding startMutex, before the thread exists, so the worker
// can read them without that lock. The two flags are atomic because cancelling reads and writes
// them without a lock.
struct velmollm_handle {
    std::shared_ptr<velmollm::VelmoLLM> core;
    velmollm_error_callback errorCallback = nullptr;
    void* errorUserData = nullptr;

    /// Covers the check and start of a generation.
    std::mutex startMutex;
    /// Held while the core works, so counting and generating never overlap.
    std::mutex coreMutex;
    /// Counts callers inside blocking calls; velmollm_free waits for them.
    std::mutex callsMutex;
    std::condition_variable callsDone;
    int activeCalls = 0;
    bool closing = false; ///< set by velmollm_free; no generation starts after it

    std::thread worker; ///< the last asynchronous generation, joined before reuse and on free
    // Set before the worker starts and cleared by the worker itself. False does not mean the
    // thread has ended: it may still be inside its last callback, which is why starters also join
    // it.
    std::atomic<bool> isRunning{false};
    std::atomic<bool> cancelRequested{false};
    std::string text;
    int32_t stopReason = 0;
    int32_t tokensGenerated = 0;
    velmollm_token_callback onToken = nullptr;
    void* tokenUserData = nullptr;
    velmollm_complete_callback onComplete = nullptr;
    void* completeUserData = nullptr;
};

namespace {

/// Keeps velmollm_free from freeing the handle under a blocking call.
class CallScope {
public:
    explicit CallScope(velmollm_handle_t* handle) : m_handle(handle)
    {
        std::lock_guard lock(m_handle->callsMutex);
        ++m_handle->activeCalls;
    }
    ~CallScope()
    {
        // Notifying under the lock matters: velmollm_free must retake this mutex to wake up, so it
        // cannot delete the condition variable in the middle of the notification.
        std::lock_guard lock(m_handle->callsMutex);
        if (--m_handle->activeCalls == 0)
            m_handle->callsDone.notify_all();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    velmollm_handle_t* m_handle;
};

// Constructing a std::string from a null pointer is undefined, so NULL is turned into an empty
// string here.
std::string orEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Wraps the C callback for the core, or returns an empty function when there is none. Generated
// pieces also collect in the handle's text, which is what a cancelled blocking run hands back;
// prompt echoes are passed on but not collected. After a cancel request pieces are dropped, so the
// text stops growing at that point.
velmollm::TokenCallback pieceFunction(velmollm_handle_t* handle)
{
    if (!handle->onToken)
        return {};
    return [handle](const std::string& piece, bool isPrompt) {
        if (handle->cancelRequested.load())
            return;
        if (!isPrompt)
            handle->text += piece;
        handle->onToken(piece.c_str(), isPrompt, handle->tokenUserData);
    };
}

// Failures of the core carry their own code; any other exception, such as std::bad_alloc, counts
// as an internal error.
ErrorCode codeOf(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const velmollm::VelmoLLMException*>(&error))
        return failure->code();
    return ErrorCode::InternalError;
}

// Stores the error before calling back, so the callback can already read it. The cast relies on
// ErrorCode and velmollm_error_t using the same numbers.
void reportGenerationFailure(velmollm_handle_t* handle, ErrorCode code, const std::string& message)
{
    velmollm::setError(code, message);
    if (handle->errorCallback)
        handle->errorCallback(static_cast<velmollm_error_t>(code), message.c_str(), handle->errorUserData);
}

// Expects isRunning to be set already. If the system gives no thread, the flag is taken back; left
// set, it would make every later generation on the handle be refused.
bool startWorker(velmollm_handle_t* handle, std::thread& thread, std::function<void()> work)
{
    try {
        thread = std::thread(std::move(work));
        return true;
    } catch (const std::system_error& error) {
        handle->isRunning = false;
        velmollm::setError(ErrorCode::InternalError, std::string("Failed to start generation thread: ") + error.what());
        return false;
    }
}

} // namespace

extern "C" {

bool velmollm_init(void)
{
    return velmollm::init();
}

void velmollm_shutdown(void)
{
    velmollm::shutdown();
}

// Repeats the defaults of velmollm::Config by hand for the fields both have, so a default changed
// there must be changed here as well.
velmollm_config_t velmollm_config_default(void)
{
    velmollm_config_t config{};
    config.model_path = nullptr;
    config.prompt = "";
    config.n_ctx = 4096;
    config.n_predict = -1;
    config.temperature = 0.8f;
    config.top_k = 40;
    config.top_p = 0.9f;
    config.min_p = 0.0f;
    config.typ_p = 1.0f;
    config.penalty_last_n = 64;
    config.penalty_repeat = 1.1f;
    config.penalty_present = 0.0f;
    config.penalty_freq = 0.0f;
    config.seed = -1;
    config.special = true;
    config.cpu_threads = 8;
    config.n_gpu_layers = -1;
    config.chat_template_file = nullptr;
    config.antiprompts = nullptr;
    config.antiprompts_count = 0;
    config.max_token_limit = 32768;
    config.pld_enabled = false;
    config.pld_k_generate_ahead = 0;
    config.pld_n_pattern_size = 0;
    return config;
}

velmollm_handle_t* velmollm_create(const velmollm_config_t* config, velmollm_error_callback error_callback,
                                   void* user_data)
{
    if (!config || !config->model_path)
        return nullptr;
    velmollm::Config core;
    core.model_path = config->model_path;
    core.prompt = orEmpty(config->prompt);
    core.n_ctx = config->n_ctx;
    core.n_predict = config->n_predict;
    core.temperature = config->temperature;
    core.top_k = config->top_k;
    core.top_p = config->top_p;
    core.min_p = config->min_p;
    core.typ_p = config->typ_p;
    core.penalty_last_n = config->penalty_last_n;
    core.penalty_repeat = config->penalty_repeat;
    core.penalty_present = config->penalty_present;
    core.penalty_freq = config->penalty_freq;
    core.seed = config->seed;
    core.special = config->special;
    core.n_threads = config->cpu_threads;
    core.n_gpu_layers = config->n_gpu_layers;
    core.chat_template_file = orEmpty(config->chat_template_file);
    if (config->antiprompts)
        for (int32_t i = 0; i < config->antiprompts_count; ++i)
            if (config->antiprompts[i])
                core.antiprompts.emplace_back(config->antiprompts[i]);
    core.max_token_limit = config->max_token_limit;
    core.pld_enabled = config->pld_enabled;
    core.pld_k_generate_ahead = config->pld_k_generate_ahead;
    core.pld_n_pattern_size = config->pld_n_pattern_size;
    // Ties the prompt limit to the requested window instead of the core's default of 8192: a
    // window of 16384 sets a limit of 16384.
    core.max_prompt_tokens = config->n_ctx;

    // The callback pointer and its user data are captured by value, so the function does not
    // depend on this call's parameters. It stays empty when the caller gave no callback.
    velmollm::ErrorCallback onError;
    if (error_callback)
        onError = [error_callback, user_data](ErrorCode code, const std::string& message) {
            error_callback(static_cast<velmollm_error_t>(code), message.c_str(), user_data);
        };
    std::shared_ptr<velmollm::VelmoLLM> instance = velmollm::VelmoLLM::create(core, onError);
    if (!instance)
        return nullptr;
    // Allocated after loading has succeeded, so a failed load leaves no handle to free. The
    // callback is stored again because failures of asynchronous generations are reported through
    // the handle.
    auto* handle = new velmollm_handle();
    handle->core = std::move(instance);
    handle->errorCallback = error_callback;
    handle->errorUserData = user_data;
    return handle;
}

void velmollm_free(velmollm_handle_t* handle)
{
    if (!handle)
        return;
    // A generation still running would use the handle after it is gone:
    // stop it and wait for every call on the handle to end first.
    {
        // With startMutex held, a start either finished before this point and is cancelled below,
        // or comes later and sees closing. A blocking generation does not hold this mutex while it
        // runs, so it can be cancelled from here too.
        std::lock_guard lock(handle->startMutex);
        handle->closing = true;
        handle->cancelRequested = true;
        if (handle->core)
            handle->core->cancel();
        if (handle->worker.joinable())
            handle->worker.join();
    }
    {
        // Joining covers the asynchronous worker only. Blocking calls run on their callers'
        // threads and are awaited through the count, which CallScope lowers as they leave; with
        // none active the wait ends at once.
        std::unique_lock lock(handle->callsMutex);
        handle->callsDone.wait(lock, [handle] { return handle->activeCalls == 0; });
    }
    delete handle;
}

bool velmollm_is_ready(const velmollm_handle_t* handle)
{
    return handle && handle->core && handle->core->isReady();
}

bool velmollm_count_tokens(velmollm_handle_t* handle, const char* text, int32_t* count)
{
    if (!handle || !text || !count || !handle->core)
        return false;
    // Taken before coreMutex so that a count still waiting for a generation is already known to
    // velmollm_free. Being declared first it is also destroyed last: coreMutex is released before
    // the handle may be deleted.
    CallScope scope(handle);
    std::lock_guard lock(handle->coreMutex);
    try {
        *count = handle->core->countTokens(text);
        return true;
    } catch (const std::exception& error) {
        // No exception may leave through the C interface, so it becomes the last error and a false
        // result.
        velmollm::setError(codeOf(error), error.what());
        return false;
    }
}

bool velmollm_generate_async(velmollm_handle_t* handle, const char* prompt, velmollm_token_callback on_token,
                             void* token_user_data, velmollm_complete_callback on_complete, void* complete_user_data)
{
    if (!handle || !prompt || !handle->core)
        return false;
    std::lock_guard lock(handle->startMutex);
    if (handle->closing || handle->isRunning.load())
        return false;
    // The previous worker may have cleared isRunning and still be finishing its callback. Joining
    // waits for that, and it is required anyway: assigning to a std::thread that is still joinable
    // terminates the process.
    if (handle->worker.joinable())
        handle->worker.join();
    handle->onToken = on_token;
    handle->tokenUserData = token_user_data;
    handle->onComplete = on_complete;
    handle->completeUserData = complete_user_data;
    handle->text.clear();
    // Both cancel marks are cleared before isRunning is set. velmollm_cancel_generation refuses
    // while the flag is false, so a cancel it accepts for this run comes after the clearing and is
    // not wiped out.
    handle->cancelRequested = false;
    handle->core->clearCancel();
    handle->isRunning = true;
    // The prompt is copied into the worker's function, because the caller may release its text as
    // soon as this call returns.
    return startWorker(handle, handle->worker, [handle, text = std::string(prompt)] {
        std::unique_lock coreLock(handle->coreMutex);
        try {
            velmollm::GenerationResult result = handle->core->generateWithResult(text, pieceFunction(handle));
            // Released before the final callbacks, so that on_complete or the error callback can
            // count tokens on this handle without waiting for a mutex its own thread holds.
            coreLock.unlock();
            // Checked before the result is looked at, so a cancelled run reports neither an answer
            // nor an error, whatever the core returned.
            if (handle->cancelRequested.load()) {
                handle->isRunning = false;
                return;
            }
            handle->stopReason = result.stop_reason;
            handle->tokensGenerated = result.tokens_generated;
            if (result.stop_reason == velmollm::StopError) {
                // A broken generation is a failure, never an answer.
                handle->isRunning = false;
                reportGenerationFailure(handle, ErrorCode::DecodeFailed,
                                        "Generation failed: the model stopped with an error");
                return;
            }
            // The core's final text replaces the pieces collected while streaming.
            handle->text = std::move(result.text);
            // The callback receives a pointer into this local copy, which ends with the worker; a
            // caller that wants to keep the text must copy it.
            const std::string finalText = handle->text;
            // Cleared before on_complete runs, so a cancel requested from inside that callback
            // finds nothing running and returns false.
            handle->isRunning = false;
            if (handle->onComplete)
                handle->onComplete(finalText.c_str(), handle->completeUserData);
        } catch (const std::exception& error) {
            // The exception can arrive before or after the unlock above, and unlocking a lock that
            // is not owned would itself throw.
            if (coreLock.owns_lock())
                coreLock.unlock();
            handle->stopReason = velmollm::StopError;
            handle->tokensGenerated = 0;
            handle->isRunning = false;
            if (!handle->cancelRequested.load())
                reportGenerationFailure(handle, codeOf(error), error.what());
        }
    });
}

bool velmollm_generate_from_messages(velmollm_handle_t* handle, const velmollm_message_t* messages, int32_t count,
                                     const char* draft, velmollm_token_callback on_token, void* token_user_data,
                                     velmollm_generation_result_t* result)
{
    if (!handle || !result || count < 1 || !messages || !handle->core)
        return false;
    // Counts this call before it waits for startMutex, so velmollm_free does not delete the handle
    // while the call is waiting, running or reading the result.
    CallScope scope(handle);
    // Kept local rather than in the handle: this call joins it after startMutex is released, and
    // velmollm_free waits for the call instead of the thread.
    std::thread worker;
    // Shared with the worker by reference. This holds because the function joins the thread before
    // returning, and the join also makes the worker's last write visible.
    bool failed = false;
    {
        // The lock covers the start alone. Holding it until the generation ended would keep
        // velmollm_free from reaching the point where it cancels the run.
        std::lock_guard lock(handle->startMutex);
        if (handle->closing || handle->isRunning.load())
            return false;
        if (handle->worker.joinable())
            handle->worker.join();
        std::vector<velmollm::ChatMessage> list;
        list.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            list.push_back({orEmpty(messages[i].role), orEmpty(messages[i].content)});
        handle->onToken = on_token;
        handle->tokenUserData = token_user_data;
        handle->text.clear();
        handle->cancelRequested = false;
        handle->core->clearCancel();
        handle->isRunning = true;
        const bool started =
            startWorker(handle, worker, [handle, &failed, list = std::move(list), draftText = orEmpty(draft)] {
                std::lock_guard coreLock(handle->coreMutex);
                try {
                    velmollm::GenerationResult outcome =
                        handle->core->generateFromMessages(list, pieceFunction(handle), draftText);
                    // On a cancel the core's text is not taken over. The handle keeps the pieces
                    // collected before the request, which is an empty text when no token callback
                    // was given.
                    if (handle->cancelRequested.load()) {
                        handle->stopReason = velmollm::StopCancelled;
                    } else {
                        handle->text = std::move(outcome.text);
                        handle->stopReason = outcome.stop_reason;
                    }
                    handle->tokensGenerated = outcome.tokens_generated;
                } catch (const std::exception& error) {
                    // The message goes to the last error, not into the answer.
                    velmollm::setError(codeOf(error), error.what());
                    handle->text.clear();
                    handle->stopReason = velmollm::StopError;
                    handle->tokensGenerated = 0;
                    failed = true;
                }
                handle->isRunning = false;
            });
        if (!started)
            return false;
    }
    worker.join();
    result->text = handle->text.c_str();
    // Reasons outside the public range become 0, so a core value of 9 is reported as
    // VELMOLLM_STOP_NONE.
    result->stop_reason = handle->stopReason >= 1 && handle->stopReason <= 7 ? handle->stopReason : 0;
    result->tokens_generated = handle->tokensGenerated;
    return !failed;
}

bool velmollm_cancel_generation(velmollm_handle_t* handle)
{
    if (!handle || !handle->isRunning.load())
        return false;
    // Set before the core is told to stop: when the core returns early, the worker must already
    // see the request, or it would present the partial text as a finished answer.
    handle->cancelRequested = true;
    if (handle->core)
        handle->core->cancel();
    return true;
}

const char* velmollm_get_last_error(void)
{
    // Each thread has its own buffer, so the returned pointer outlives this call and another
    // thread asking for the error does not overwrite it.
    thread_local std::string buffer;
    buffer = velmollm::getLastError();
    return buffer.c_str();
}

} // extern "C"
