/*
 * Runs a local language model through the velmollm C interface and brings its results back to the
 * main thread. Loading, token counting, message generation and the freeing of an unloaded model
 * are queued on one serial executor, so they do not overlap. `generateCompletion` instead starts
 * the library's own asynchronous run and waits on a `Pending` that the native callbacks settle.
 * Both kinds of generation share the `Bridge`, its cancel flag and `m_isGenerating`, which admits
 * one generation at a time. A model must be loaded before either starts.
 */
#include "VelmoLLM.h"

#include "processing/VelmoLLMError.h"
#include "util/MainThread.h"
#include "util/OneShotEvent.h"
#include "util/SerialExecutor.h"

#include <velmollm/velmollm.h>

#include <QPointer>

#include <atomic>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace velm {

namespace {

// Shared by every instance, so a second runner does not initialise the library again.
std::once_flag g_libraryStarted;

void printLine(const char* prefix, const QString& message)
{
    std::printf("%s%s\n", prefix, message.toUtf8().constData());
    // Output to a pipe or file is block-buffered, so without the flush a line could appear much
    // later.
    std::fflush(stdout);
}

std::int32_t narrow(std::int64_t value)
{
    // Clamps instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would
    // typically give a negative number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// The native record and the strings it points into.
struct NativeConfiguration {
    // The record borrows its strings from the members of this object, so it is valid only while
    // the object lives and stays in place. A copy's record would still point into the original.
    explicit NativeConfiguration(const VelmoLLMConfiguration& c)
        : modelPath(c.modelPath.toStdString()), prompt(c.prompt.toStdString())
    {
        record = velmollm_config_default();
        record.model_path = modelPath.c_str();
        record.prompt = prompt.c_str();
        record.n_ctx = narrow(c.contextSize);
        record.n_predict = narrow(c.maxTokensToProduce);
        record.temperature = c.temperature;
        record.top_k = narrow(c.topK);
        record.top_p = c.topP;
        record.min_p = c.minP;
        record.typ_p = c.typicalP;
        record.penalty_last_n = narrow(c.penaltyLastN);
        record.penalty_repeat = c.repeatPenalty;
        record.penalty_present = c.presencePenalty;
        record.penalty_freq = c.frequencyPenalty;
        record.seed = narrow(c.seed);
        record.special = c.allowSpecialTokens;
        record.cpu_threads = narrow(c.cpuThreads);
        record.n_gpu_layers = narrow(c.gpuLayers);
        // Left unset, the library's default from `velmollm_config_default` stays in force.
        if (c.chatTemplateFile) {
            chatTemplateFile = c.chatTemplateFile->toStdString();
            record.chat_template_file = chatTemplateFile.c_str();
        }
        for (const QString& stop : c.stoppingStrings)
            stops.push_back(stop.toStdString());
        // Pointers are taken in a second pass, after the last push_back. A growing vector moves
        // its strings, and the characters of short ones move with them, so earlier pointers would
        // dangle.
        for (const std::string& stop : stops)
            stopPointers.push_back(stop.c_str());
        if (!stopPointers.empty()) {
            record.antiprompts = stopPointers.data();
            record.antiprompts_count = narrow(static_cast<std::int64_t>(stopPointers.size()));
        }
        record.max_token_limit = narrow(c.maxTokenLimit);
        // Without a speculative configuration the record keeps the library's own defaults for
        // these fields.
        if (c.speculativeDecodingConfig) {
            record.pld_enabled = true;
            record.pld_k_generate_ahead = narrow(c.speculativeDecodingConfig->kGenerateAhead);
            record.pld_n_pattern_size = narrow(c.speculativeDecodingConfig->nPatternSize);
        }
    }
    std::string modelPath, prompt, chatTemplateFile;
    std::vector<std::string> stops;
    std::vector<const char*> stopPointers;
    velmollm_config_t record{};
};

} // namespace

/// What the native callbacks reach through their user-data pointer. It
/// outlives the handle (freeing the handle waits for its workers), and
/// reaches the binding only on the main thread, through a guarded pointer.
struct VelmoLLM::Bridge {
    QPointer<VelmoLLM> binding;
    // Atomic because the main thread sets it while a native worker reads it in `token`.
    std::atomic<bool> cancelled{false};
    // Touched on the main thread only, so it needs no lock.
    QString lastFullText;
    UpdateCallback onUpdate;
    std::function<void(const QString&)> onComplete;
    /// The pending generateCompletion: its outcome, set once.
    struct Pending {
        OneShotEvent done;
        std::optional<QString> text;
        std::optional<VelmoLLMError> error;
        void finish(std::optional<QString> value, std::optional<VelmoLLMError> failure)
        {
            // The first outcome wins. After `cancelGeneration` has settled the call, a late
            // completion or error from the worker must not replace it.
            if (done.isSet())
                return;
            text = std::move(value);
            error = failure;
            // Set last, so that a woken waiter finds the text or the error in place.
            done.set();
        }
    };
    // The waiting coroutine holds its own reference, so its outcome survives when a later call
    // puts a new one here.
    std::shared_ptr<Pending> pending;

    // Drops echoed prompt pieces and anything arriving after a cancel. The piece is copied into a
    // QString before the callback returns. For "Hel" and "lo" the updates are ("Hel", "Hel") and
    // ("Hello", "lo").
    static void token(const char* piece, bool isPrompt, void* data)
    {
        auto* bridge = static_cast<Bridge*>(data);
        if (!piece || isPrompt || bridge->cancelled.load())
            return;
        const QString text = QString::fromUtf8(piece);
        QPointer<VelmoLLM> binding = bridge->binding;
        postToMain([bridge, binding, text] {
            // A live binding also means a live bridge, since the binding owns it. This test
            // therefore has to precede every use of the raw `bridge` pointer.
            if (!binding)
                return;
            bridge->lastFullText += text;
            if (bridge->onUpdate)
                bridge->onUpdate(bridge->lastFullText, text);
        });
    }

    static void complete(const char* text, void* data)
    {
        auto* bridge = static_cast<Bridge*>(data);
        if (!text)
            return;
        const QString finalText = QString::fromUtf8(text);
        QPointer<VelmoLLM> binding = bridge->binding;
        postToMain([bridge, binding, finalText] {
            if (!binding)
                return;
            binding->m_isGenerating = false;
            if (bridge->onComplete)
                bridge->onComplete(finalText);
            if (bridge->pending)
                bridge->pending->finish(finalText, std::nullopt);
        });
    }

    // Also receives errors from loading, as `velmollm_create` is given this callback. These are
    // printed, and the caller learns of the failure from the null handle.
    static void error(velmollm_error_t code, const char* message, void* data)
    {
        if (!message)
            return;
        printLine("[ERROR] ",
                  QStringLiteral("VelmoLLM error: %1 (code: %2)").arg(QString::fromUtf8(message)).arg(code));
        auto* bridge = static_cast<Bridge*>(data);
        const VelmoLLMError mapped = velmoLLMErrorFromCode(code);
        QPointer<VelmoLLM> binding = bridge->binding;
        postToMain([bridge, binding, mapped] {
            // No unsettled `Pending` means that no `generateCompletion` is waiting. A message
            // generation gets its failure from the native call's return value and clears the flag
            // itself.
            if (!binding || !bridge->pending || bridge->pending->done.isSet())
                return;
            binding->m_isGenerating = false;
            bridge->pending->finish(std::nullopt, mapped);
        });
    }
};

VelmoLLM::VelmoLLM(QObject* parent)
    : QObject(parent), m_bridge(std::make_shared<Bridge>()),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("velmollm")))
{
    m_bridge->binding = this;
    std::call_once(g_libraryStarted, [] { velmollm_init(); });
}

VelmoLLM::~VelmoLLM()
{
    // The executor finishes its queued native calls before it goes; freeing
    // the handle cancels and waits for a running generation.
    m_bridge->cancelled = true;
    // Makes a generation inside an executor job end early, so the reset below does not wait for a
    // full answer.
    if (m_handle)
        velmollm_cancel_generation(m_handle);
    // Queued jobs carry the raw handle, so the executor has to go before the handle is freed.
    m_executor.reset();
    freeHandle();
}

void VelmoLLM::freeHandle()
{
    if (m_handle) {
        velmollm_free(m_handle);
        m_handle = nullptr;
    }
}

bool VelmoLLM::isModelLoaded() const
{
    return m_handle && velmollm_is_ready(m_handle);
}

QCoro::Task<> VelmoLLM::unloadModel()
{
    if (!m_handle)
        co_return;
    if (m_isGenerating)
        cancelGeneration();
    // Taken out before the first suspension: calls made while the release is pending see no model,
    // and the handle cannot be freed a second time.
    velmollm_handle* handle = std::exchange(m_handle, nullptr);
    // Freeing waits for the cancelled worker, so it runs off the main thread.
    // Jobs are named: GCC 12 destroys temporaries of a co_await expression twice.
    auto release = [handle] { velmollm_free(handle); };
    // The executor is serial, so the release runs after jobs already queued with this handle.
    co_await m_executor->run(std::move(release));
    m_isGenerating = false;
    if (m_bridge->pending)
        m_bridge->pending->finish(std::nullopt, VelmoLLMError::cancelled);
}

QCoro::Task<> VelmoLLM::loadModel(VelmoLLMConfiguration configuration)
{
    // The runner can be destroyed while this coroutine is suspended, so `self` is tested after
    // each wait before a member is touched.
    QPointer<VelmoLLM> self = this;
    co_await unloadModel();
    if (!self)
        throw VelmoLLMException(VelmoLLMError::unknownError);
    Bridge* bridge = m_bridge.get();
    // The configuration is copied into the job and converted there, which keeps the borrowed
    // strings alive throughout `velmollm_create`.
    auto create = [configuration, bridge] {
        const NativeConfiguration native(configuration);
        return velmollm_create(&native.record, &Bridge::error, bridge);
    };
    velmollm_handle* handle = co_await m_executor->run(std::move(create));
    if (!self) {
        // The new handle has not reached `m_handle`, so the destructor could not have freed it.
        if (handle)
            velmollm_free(handle);
        throw VelmoLLMException(VelmoLLMError::unknownError);
    }
    if (!handle)
        throw VelmoLLMException(VelmoLLMError::contextCreationFailed);
    m_handle = handle;
    printLine("[INFO] ", QStringLiteral("Model loaded successfully"));
}

QCoro::Task<> VelmoLLM::loadModel(QString modelPath)
{
    QCoro::Task<> load = loadModel(VelmoLLMConfiguration::withModelPath(modelPath));
    co_await std::move(load);
}

QCoro::Task<int> VelmoLLM::countTokens(QString text)
{
    // Read on the main thread before the job is queued. An unload requested later queues its
    // release behind the count.
    velmollm_handle* handle = m_handle;
    if (!handle)
        throw VelmoLLMException(VelmoLLMError::tokenizationFailed);
    // Counting waits while a generation runs on the handle, so not here.
    auto countJob = [handle, text]() -> std::optional<int> {
        int32_t value = 0;
        // An empty optional marks failure, which keeps it apart from a valid count of 0.
        if (!velmollm_count_tokens(handle, text.toUtf8().constData(), &value))
            return std::nullopt;
        return value;
    };
    const std::optional<int> count = co_await m_executor->run(std::move(countJob));
    if (!count)
        throw VelmoLLMException(VelmoLLMError::tokenizationFailed);
    co_return *count;
}

QCoro::Task<QString> VelmoLLM::generateCompletion(QString prompt, UpdateCallback onUpdate,
                                                  std::function<void(const QString&)> onComplete)
{
    if (!isModelLoaded())
        throw VelmoLLMException(VelmoLLMError::notInitialized);
    if (m_isGenerating)
        throw VelmoLLMException(VelmoLLMError::alreadyGenerating);
    m_isGenerating = true;
    auto pending = std::make_shared<Bridge::Pending>();
    m_bridge->pending = pending;
    m_bridge->onUpdate = std::move(onUpdate);
    m_bridge->onComplete = std::move(onComplete);
    // A flag left over from an earlier cancel would make `token` discard every piece of this run.
    m_bridge->cancelled = false;
    m_bridge->lastFullText.clear();
    Bridge* bridge = m_bridge.get();
    if (!velmollm_generate_async(m_handle, prompt.toUtf8().constData(), &Bridge::token, bridge, &Bridge::complete,
                                 bridge)) {
        m_isGenerating = false;
        printLine("[ERROR] ",
                  QStringLiteral("Failed to start generation: ") + QString::fromUtf8(velmollm_get_last_error()));
        // A failed start is settled through `pending` as well, so the code below throws for it as
        // for a later failure.
        pending->finish(std::nullopt, VelmoLLMError::unknownError);
    }
    co_await pending->done.wait();
    if (pending->error)
        throw VelmoLLMException(*pending->error);
    // Has a value whenever `error` is empty, since each caller of `finish` passes exactly one of
    // the two.
    co_return *pending->text;
}

QCoro::Task<GenerationResult> VelmoLLM::generateFromMessages(QList<ChatMessage> messages, std::optional<QString> draft,
                                                             UpdateCallback onUpdate,
                                                             std::function<void(const GenerationResult&)> onComplete)
{
    if (!isModelLoaded())
        throw VelmoLLMException(VelmoLLMError::notInitialized);
    if (m_isGenerating)
        throw VelmoLLMException(VelmoLLMError::alreadyGenerating);
    m_isGenerating = true;
    m_bridge->cancelled = false;
    m_bridge->lastFullText.clear();
    m_bridge->onUpdate = std::move(onUpdate);

    struct Outcome {
        bool ran = false;
        GenerationResult result;
        QString lastError;
    };
    // Roles and contents alternate, so two messages give four strings, paired as 0 with 1 and 2
    // with 3. The job owns them and takes the C pointers only once they have reached their final
    // place.
    std::vector<std::string> texts;
    for (const ChatMessage& message : messages) {
        texts.push_back(message.role.toStdString());
        texts.push_back(message.content.toStdString());
    }
    const std::optional<std::string> draftText = draft ? std::optional(draft->toStdString()) : std::nullopt;
    velmollm_handle* handle = m_handle;
    Bridge* bridge = m_bridge.get();
    QPointer<VelmoLLM> self = this;
    auto generate = [handle, bridge, texts = std::move(texts), draftText] {
        std::vector<velmollm_message_t> list;
        for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
            list.push_back({texts[i].c_str(), texts[i + 1].c_str()});
        velmollm_generation_result_t native{};
        Outcome result;
        result.ran =
            velmollm_generate_from_messages(handle, list.data(), static_cast<int32_t>(list.size()),
                                            draftText ? draftText->c_str() : nullptr, &Bridge::token, bridge, &native);
        if (result.ran) {
            // Converted inside the job, so the result carries its own text and no native pointer
            // leaves the worker.
            result.result.text = QString::fromUtf8(native.text ? native.text : "");
            result.result.stopReason = stopReasonFromRaw(native.stop_reason).value_or(StopReason::none);
            result.result.tokensGenerated = native.tokens_generated;
        } else {
            // Fetched in the same job, before another queued call can change the last error.
            result.lastError = QString::fromUtf8(velmollm_get_last_error());
        }
        return result;
    };
    const Outcome outcome = co_await m_executor->run(std::move(generate));
    if (!self)
        throw VelmoLLMException(VelmoLLMError::unknownError);
    // `cancelGeneration` leaves this flag set for a message generation. The worker is busy until
    // the job returns, and a new request gets alreadyGenerating until then.
    m_isGenerating = false;
    if (!outcome.ran) {
        // A cancel shows up in two ways: as a failed call with the flag set, or as a completed
        // call whose stop reason is cancelled.
        if (m_bridge->cancelled)
            throw VelmoLLMException(VelmoLLMError::cancelled);
        printLine("[ERROR] ", QStringLiteral("Generation failed: ") + outcome.lastError);
        throw VelmoLLMException(VelmoLLMError::unknownError);
    }
    // Other stop reasons, contextFull and error among them, are returned as results for the caller
    // to judge.
    if (outcome.result.stopReason == StopReason::cancelled)
        throw VelmoLLMException(VelmoLLMError::cancelled);
    if (onComplete)
        onComplete(outcome.result);
    co_return outcome.result;
}

void VelmoLLM::cancelGeneration()
{
    if (!m_handle || !m_isGenerating)
        return;
    m_bridge->cancelled = true;
    velmollm_cancel_generation(m_handle);
    // Only `generateCompletion` has an outcome to settle here, and its caller is released without
    // waiting for the worker. A message generation ends when its native call returns.
    if (m_bridge->pending && !m_bridge->pending->done.isSet()) {
        m_isGenerating = false;
        m_bridge->pending->finish(std::nullopt, VelmoLLMError::cancelled);
        printLine("[INFO] ", QStringLiteral("Generation cancelled successfully"));
    }
}

std::function<QCoro::Task<GenerationResult>(QList<ChatMessage>, std::optional<QString>,
                                            std::function<void(const QString&)>)>
VelmoLLM::generateFunction()
{
    return [this](QList<ChatMessage> messages, std::optional<QString> draft,
                  std::function<void(const QString&)> onPiece) -> QCoro::Task<GenerationResult> {
        // Passes on the newest piece and drops the full text: for ("Hello", "lo") the receiver
        // gets "lo" and does its own accumulating.
        UpdateCallback onUpdate = [onPiece](const QString&, const QString& piece) {
            if (onPiece)
                onPiece(piece);
        };
        QCoro::Task<GenerationResult> generation =
            generateFromMessages(std::move(messages), std::move(draft), onUpdate, {});
        co_return co_await std::move(generation);
    };
}

} // namespace velm
