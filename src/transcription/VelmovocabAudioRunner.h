#pragma once

#include "transcription/RecordingSegment.h"
#include "transcription/VelmovocabAudioEngine.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

class NotificationCenter;
class VelmovocabModelSource;

/// The one owner of the vocabulary engine: loads it on first need (the
/// model is downloaded first when missing), passes decodes and alignments to
/// it, and removes older model folders. A caller never waits for a load: a
/// decode that finds no engine starts the load and answers none at once.
/// Engine work runs on the runner's own strand. Main thread only.
class VelmovocabAudioRunner : public QObject {
    Q_OBJECT
public:
    static constexpr double kDownloadTimeoutSeconds = 300;

    struct Dependencies {
        VelmovocabModelSource& models;
        std::shared_ptr<VelmovocabAudioEngineFactory> engines = defaultVelmovocabAudioEngineFactory();
        /// The application support folder; the engine's cache and the model
        /// folders are in its "models/velmovocab".
        QString supportFolder;
    };
    explicit VelmovocabAudioRunner(Dependencies dependencies, QObject* parent = nullptr);
    ~VelmovocabAudioRunner() override;

    /// The loaded engine; loads it when no load runs. None when the load
    /// fails or another load is running.
    QCoro::Task<std::shared_ptr<VelmovocabAudioEngine>> loadEngineIfNeeded();
    /// The phoneme decode of 16 kHz mono samples; none when the engine is not
    /// loaded yet (a load is started) or nothing was decoded.
    QCoro::Task<std::optional<DecodedAudio>> decode(std::vector<float> samples);
    /// One segment per aligned word of `text`, each with its one word timing;
    /// none without an engine or when nothing aligned.
    QCoro::Task<std::optional<QList<RecordingSegment>>> alignWords(DecodedAudio decoded, QString text,
                                                                   QString language);
    /// The engine's language key of a language code: "en" for every English
    /// variant, else the code's first piece, lower-cased.
    static QString languageKey(const QString& code);
    /// Removes every "k4-vocab…" entry of models/velmovocab but the kept folder.
    void removeOutdatedBundles(const QString& keptFolder) const;
    /// Runs primeAfterSettingsChange on every "settingsUpdated" notification
    /// while the runner lives.
    void observeSettings(NotificationCenter& notifications);
    /// The settings handler: the engine's own warm-up exercises the
    /// grapheme-to-phoneme model, so nothing is loaded here.
    void primeAfterSettingsChange();

    bool hasEngine() const;
    bool isLoading() const;
    QString cacheFolder() const;

private:
    struct State;
    static QCoro::Task<std::shared_ptr<VelmovocabAudioEngine>> load(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace velm
