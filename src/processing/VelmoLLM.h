#pragma once

#include "processing/ChatMessage.h"
#include "processing/GenerationResult.h"
#include "processing/VelmoLLMConfiguration.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

struct velmollm_handle;

namespace velm {

class SerialExecutor;

/// The application's local language-model runner: one native handle of
/// velmollm, loaded from a configuration, generating with streaming
/// updates. Native work runs on the runner's own executor; every update,
/// completion and outcome comes back on the main thread. Callers keep loads
/// and generations apart through the runner lease. Main thread only.
class VelmoLLM : public QObject {
    Q_OBJECT
public:
    /// (full text so far, newest piece)
    using UpdateCallback = std::function<void(const QString& fullText, const QString& piece)>;

    explicit VelmoLLM(QObject* parent = nullptr);
    ~VelmoLLM() override; ///< Cancels a running generation and waits for it before freeing.

    bool isModelLoaded() const;
    /// Releases a loaded model first. Fails with contextCreationFailed (the
    /// reason is printed).
    QCoro::Task<> loadModel(VelmoLLMConfiguration configuration);
    QCoro::Task<> loadModel(QString modelPath);
    /// Fails with tokenizationFailed, also without a model.
    QCoro::Task<int> countTokens(QString text);
    /// The final text. Fails with notInitialized, alreadyGenerating, cancelled,
    /// or the runner's error for a generation that failed.
    QCoro::Task<QString> generateCompletion(QString prompt, UpdateCallback onUpdate,
                                            std::function<void(const QString&)> onComplete);
    /// Fails with notInitialized, alreadyGenerating, cancelled or unknownError.
    QCoro::Task<GenerationResult> generateFromMessages(QList<ChatMessage> messages, std::optional<QString> draft,
                                                       UpdateCallback onUpdate,
                                                       std::function<void(const GenerationResult&)> onComplete);
    /// Stops the running generation; does nothing when none runs.
    void cancelGeneration();

    /// A generate function for the language-model processors, bound to this
    /// runner; the runner must outlive it.
    std::function<QCoro::Task<GenerationResult>(QList<ChatMessage>, std::optional<QString>,
                                                std::function<void(const QString&)>)>
    generateFunction();

    struct Bridge;

private:
    QCoro::Task<> unloadModel();
    void freeHandle();

    std::shared_ptr<Bridge> m_bridge;
    std::unique_ptr<SerialExecutor> m_executor;
    velmollm_handle* m_handle = nullptr;
    bool m_isGenerating = false;
};

} // namespace velm
