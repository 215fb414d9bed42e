#pragma once

#include "transcription/RecordingSegment.h"
#include "transcription/whisper/WhisperEngine.h"
#include "util/Error.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace velm {

class NotificationCenter;
class SerialExecutor;

/// A whisper.cpp model that could not be loaded.
class WhisperContextError : public Error {
public:
    enum class Kind { couldNotInitializeContext };
    QString domain() const override { return QStringLiteral("WhisperContextError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override
    {
        return QStringLiteral("Could not initialize the whisper.cpp context");
    }
    Kind kind() const { return Kind::couldNotInitializeContext; }
};

/// The text and segments of a whisper.cpp run.
struct WhisperTranscription {
    QString text;
    QList<RecordingSegment> segments;
};

/// One loaded whisper.cpp model. A serialised object: its runs and read-outs
/// execute one at a time on its own executor; callers await them.
class WhisperContext {
public:
    ~WhisperContext();
    WhisperContext(const WhisperContext&) = delete;
    WhisperContext& operator=(const WhisperContext&) = delete;

    /// Loads the model file, retrying once without flash attention when the
    /// library turns it on. Throws WhisperContextError. Main thread.
    static QCoro::Task<std::unique_ptr<WhisperContext>> createContext(QString path,
                                                                      std::shared_ptr<WhisperLoader> loader = {},
                                                                      NotificationCenter* progressCenter = nullptr);

    /// One full run; a failure is only logged and the results of whatever the
    /// engine holds stay readable. Main thread.
    QCoro::Task<> fullTranscribe(std::vector<float> samples, QString language, bool translate, QString prompt,
                                 bool tokenTimestamps, std::optional<int> audioContext = std::nullopt);

    /// The last run's text and segments: whisper.cpp's segments, or words
    /// built from token bytes when `tokenLevel`. Main thread.
    QCoro::Task<WhisperTranscription> getTranscription(bool tokenLevel);

    /// Posts "activeTranscribeProgressUpdate" with the percentage. Any thread.
    void postTranscribeProgress(int percent) const;

    /// min(8, max(1, logical processors - 2)).
    static int threadCount(int logicalProcessors);
    /// Clips under one second are padded with zeros to 16500 samples.
    static void padShortRecording(std::vector<float>& samples);
    /// Reads the results out of an engine. Any thread that owns the engine.
    static WhisperTranscription collect(const WhisperEngine& engine, bool tokenLevel);

private:
    WhisperContext(std::shared_ptr<WhisperEngine> engine, std::unique_ptr<SerialExecutor> executor,
                   NotificationCenter* progressCenter);

    // Destroyed after the executor has finished its queued jobs.
    std::shared_ptr<WhisperEngine> m_engine;
    std::unique_ptr<SerialExecutor> m_executor;
    NotificationCenter* m_progressCenter;
};

} // namespace velm
