#pragma once

#include "dictation/DictationPorts.h"

#include <QString>

namespace velm {

class NotificationCenter;
class WhisperContext;
class WhisperLoader;

/// A whisper.cpp context held open for dictation.
class LoadedWhisperModel final : public LoadedVoiceModel {
public:
    explicit LoadedWhisperModel(std::unique_ptr<WhisperContext> context);
    ~LoadedWhisperModel() override;
    WhisperContext& context() { return *m_context; }

private:
    std::unique_ptr<WhisperContext> m_context;
};

/// The build's local voice models: whisper.cpp contexts from the models
/// folder. Conformer models need MLX, which this platform does not have:
/// loading one fails, and the dictation falls back as for any load failure.
class WhisperVoiceModelBackend final : public VoiceModelBackend {
public:
    /// `loader`: the build's whisper.cpp loader when null (tests pass their own).
    WhisperVoiceModelBackend(QString supportFolder, NotificationCenter* progressCenter,
                             std::shared_ptr<WhisperLoader> loader = {});
    QCoro::Task<std::shared_ptr<LoadedVoiceModel>> openWhisperModel(const Model& model) override;
    QCoro::Task<void> loadConformerModel(const QString& id) override;
    void unloadConformerModel() override {}

private:
    QString m_supportFolder;
    NotificationCenter* m_progressCenter;
    std::shared_ptr<WhisperLoader> m_loader;
};

} // namespace velm
