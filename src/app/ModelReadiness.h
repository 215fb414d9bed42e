#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace velm {

class RecordingEngine;

/// The active mode's voice model as readiness needs it.
struct ActiveVoiceModel {
    QString id; ///< Empty: the mode names no voice model this build can run.
    bool isCloud = false;
    bool isReady = false; ///< A local model whose files are in place.
};

/// What model readiness needs from the catalogue, the mode manager, the local
/// runner and the windows. Main thread only.
class ModelReadinessEnvironment {
public:
    virtual ~ModelReadinessEnvironment() = default;
    virtual ActiveVoiceModel activeVoiceModel() = 0;
    virtual void showModelDownloadWindow(const QString& modelID) = 0;
    /// The active mode rewrites its text with a local language model.
    virtual bool needsLocalLanguageModel() = 0;
    /// Finds the mode's language model, takes the runner lease, loads the model
    /// and gives the lease back; throws an error with a user-facing message.
    virtual QCoro::Task<void> loadLanguageModelForDictation() = 0;
    virtual void showCriticalAlert(const QString& message, const QString& informativeText) = 0;
};

/// Makes sure the models the active mode needs are in memory before or while
/// a dictation records. Failures are shown as alerts. Main thread only.
class ModelReadiness : public QObject {
    Q_OBJECT
public:
    ModelReadiness(RecordingEngine* engine, ModelReadinessEnvironment& environment, QObject* parent = nullptr);

    /// True when the engine may record with the active voice model. A call
    /// made while a load runs waits for that load and answers its result.
    QCoro::Task<bool> ensureVoiceModelLoaded();
    /// True when the mode needs no local language model or it is loaded.
    QCoro::Task<bool> ensureLanguageModelReady();

    bool isActiveModelLoading() const { return m_isActiveModelLoading; }

signals:
    void voiceModelLoadFinished(bool loaded);

private:
    QCoro::Task<bool> loadVoiceModel();

    RecordingEngine* m_engine;
    ModelReadinessEnvironment& m_environment;
    bool m_isActiveModelLoading = false;
};

} // namespace velm
