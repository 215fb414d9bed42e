/*
 * Creates model instances and turns generation requests into prompts for the loops. create()
 * builds an instance and runs load(), which checks the configuration, obtains a backend from the
 * current factory and sets up the chat template; only then does the instance count as ready.
 * Failures while loading go to the last error and the callback, whereas calls on an instance that
 * is not ready throw.
 */
#include "VelmoLLM.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace velmollm {

namespace {

// Guards g_factory, which is process-wide; an empty g_factory stands for loadModelBackend.
std::mutex g_factoryMutex;
BackendFactory g_factory;

} // namespace

void setBackendFactory(BackendFactory factory)
{
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
}

// Returns a copy taken under the lock, so the caller runs the possibly slow load after the lock is
// released.
BackendFactory backendFactory()
{
    std::lock_guard lock(g_factoryMutex);
    if (g_factory)
        return g_factory;
    return loadModelBackend;
}

VelmoLLM::VelmoLLM(const Config& config, ErrorCallback onError) : m_config(config), m_onError(std::move(onError)) {}

VelmoLLM::~VelmoLLM() = default;

std::shared_ptr<VelmoLLM> VelmoLLM::create(const Config& config, ErrorCallback onError)
{
    // There is no instance yet to report through, so the error is recorded and the callback called
    // directly.
    if (!isInitialized()) {
        const std::string message = "Library not initialized, call init() first";
        setError(ErrorCode::InternalError, message);
        if (onError)
            onError(ErrorCode::InternalError, message);
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<VelmoLLM> instance(new VelmoLLM(config, std::move(onError)));
    try {
        // load() has already reported the reason whenever it returns false, so nothing is added
        // here.
        if (!instance->load())
            return nullptr;
    } catch (const std::exception& error) {
        instance->reportError(ErrorCode::InternalError,
                              std::string("Exception during initialization: ") + error.what());
        return nullptr;
    }
    return instance;
}

void VelmoLLM::reportError(ErrorCode code, const std::string& message)
{
    setError(code, message);
    if (m_onError)
        m_onError(code, message);
}

// The order matters: clamps must be in m_config before the backend reads it, and the template
// needs a loaded model.
bool VelmoLLM::load()
{
    // Clamping happens only after a failed validation, so a valid configuration is used unchanged.
    // Without use_safe_defaults the same failure ends the load.
    if (m_config.validate_params && !m_config.validate()) {
        if (!m_config.use_safe_defaults) {
            reportError(ErrorCode::InvalidParameters, "Configuration validation failed");
            return false;
        }
        log(LogLevel::warning, "Using fail-safe defaults for invalid parameters\n");
        m_config.applySafeDefaults();
    }
    // The error_code overload does not throw for file system errors; a path that cannot be
    // examined is reported as missing.
    std::error_code fileError;
    if (!std::filesystem::exists(m_config.model_path, fileError)) {
        reportError(ErrorCode::ModelLoadFailed, "Model file does not exist: " + m_config.model_path);
        return false;
    }
    BackendLoadError loadError;
    try {
        m_model = backendFactory()(m_config, loadError);
    } catch (const std::exception& error) {
        reportError(ErrorCode::ModelLoadFailed, std::string("Failed to initialize model: ") + error.what());
        return false;
    }
    // A factory may fail by returning null; its own code is passed on, with a general text when it
    // left no message.
    if (!m_model) {
        reportError(loadError.code,
                    loadError.message.empty() ? "Failed to initialize model or context" : loadError.message);
        return false;
    }
    const int trained = m_model->trainedContextLength();
    const int context = m_model->contextLength();
    if (trained > 0 && trained < context)
        log(LogLevel::warning, "Model was trained on only %d context tokens (%d specified)\n", trained, context);
    if (!setUpChatTemplates()) {
        // Releases the model at once, so a failed load does not keep its memory.
        m_model.reset();
        return false;
    }
    log(LogLevel::info, "Sampler seed: %u\n", m_model->samplerSeed());
    log(LogLevel::info, "Generate: n_ctx=%d, n_batch=%d, n_predict=%d, n_keep=%d\n", context, m_config.n_batch,
        m_config.n_predict, m_config.n_keep);
    // Set last, because isReady() is what lets counting and generating use m_model.
    m_initialized = true;
    return true;
}

// Template text in the configuration wins over a template file, which is then not read. With
// neither set this succeeds and m_hasChatTemplate stays false, so messages are joined as plain
// lines.
bool VelmoLLM::setUpChatTemplates()
{
    if (m_config.chat_template.empty() && m_config.chat_template_file.empty())
        return true;
    std::string text = m_config.chat_template;
    if (text.empty()) {
        const std::string& path = m_config.chat_template_file;
        try {
            // This overload can throw, unlike the check of the model file; the handler below turns
            // that into a reported error.
            if (!std::filesystem::exists(path)) {
                reportError(ErrorCode::ChatTemplateFailed, "Chat template file not found: " + path);
                return false;
            }
            std::ifstream file(path, std::ios::binary);
            if (!file) {
                reportError(ErrorCode::ChatTemplateFailed, "Failed to open chat template file: " + path);
                return false;
            }
            std::ostringstream contents;
            contents << file.rdbuf();
            text = contents.str();
            log(LogLevel::info, "Loaded chat template from: %s\n", path.c_str());
        } catch (const std::exception& error) {
            reportError(ErrorCode::ChatTemplateFailed, std::string("Exception loading chat template: ") + error.what());
            return false;
        }
    }
    if (!m_model->setChatTemplate(text)) {
        reportError(ErrorCode::ChatTemplateFailed, "Failed to initialize chat templates");
        return false;
    }
    m_hasChatTemplate = true;
    log(LogLevel::info, "Chat template initialized successfully\n");
    return true;
}

int VelmoLLM::countTokens(const std::string& text) const
{
    if (!isReady())
        throw VelmoLLMException("Model not initialized", ErrorCode::ContextCreationFailed);
    // Special tokens are added and parsed, so the count can exceed that of the plain text alone.
    return static_cast<int>(m_model->tokenize(text, true, true).size());
}

GenerationResult VelmoLLM::generateWithResult(const std::string& prompt, TokenCallback onToken)
{
    if (!isReady())
        throw VelmoLLMException("Model not initialized", ErrorCode::ContextCreationFailed);
    return runGeneration(prompt, std::move(onToken), {});
}

// The draft is passed on separately and does not become part of the prompt text.
GenerationResult VelmoLLM::generateFromMessages(const std::vector<ChatMessage>& messages, TokenCallback onToken,
                                                const std::string& draft)
{
    if (!isReady())
        throw VelmoLLMException("Model not initialized", ErrorCode::ContextCreationFailed);
    std::string prompt;
    if (m_hasChatTemplate) {
        prompt = applyChatTemplate(messages, true);
    } else {
        // Without a template a message with role "user" and content "Hi" becomes the line "user:
        // Hi", and no line is opened for the reply.
        for (const ChatMessage& message : messages)
            prompt += message.role + ": " + message.content + "\n";
    }
    return runGeneration(prompt, std::move(onToken), draft);
}

std::string VelmoLLM::applyChatTemplate(const std::vector<ChatMessage>& messages, bool addAssistant)
{
    if (!m_hasChatTemplate)
        throw VelmoLLMException("No chat template loaded", ErrorCode::ChatTemplateFailed);
    try {
        return m_model->applyChatTemplate(messages, addAssistant);
    } catch (const std::exception& error) {
        // Callers see one exception type and code whatever the backend threw, with its text kept.
        throw VelmoLLMException(std::string("Failed to apply chat template: ") + error.what(),
                                ErrorCode::ChatTemplateFailed);
    }
}

} // namespace velmollm
