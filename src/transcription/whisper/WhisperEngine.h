#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velm {

class SpeechProbabilityModel;

/// The parameters of one full whisper.cpp run that this program sets; every
/// other field keeps the library's greedy defaults.
struct WhisperRunParams {
    std::string language;
    std::string initialPrompt;
    bool translate = false;
    int threads = 1;
    bool tokenTimestamps = false;
    std::optional<int> audioContext;
    /// Called from inside the run with a percentage.
    std::function<void(int)> progress;
};

/// One token of a finished run. `text` is none when the library gave no text.
struct WhisperToken {
    int id = 0;
    qint64 t0 = 0; ///< Hundredths of a second.
    qint64 t1 = 0;
    std::optional<QByteArray> text;
};

/// One loaded whisper.cpp model, as the context uses it. Not thread-safe: the
/// owning WhisperContext calls it from its own executor only.
class WhisperEngine {
public:
    virtual ~WhisperEngine() = default;
    /// Resets the timings and runs the model; 0 on success.
    virtual int run(const WhisperRunParams& params, const float* samples, int count) = 0;
    virtual int segmentCount() const = 0;
    /// The segment's text bytes, as the library holds them (maybe ill-formed UTF-8).
    virtual QByteArray segmentText(int segment) const = 0;
    virtual qint64 segmentStart(int segment) const = 0; ///< Hundredths of a second.
    virtual qint64 segmentEnd(int segment) const = 0;
    virtual int tokenCount(int segment) const = 0;
    virtual WhisperToken token(int segment, int index) const = 0;
    /// Ids at or above this one are special or timestamp tokens.
    virtual int endOfTextToken() const = 0;
};

/// Loads whisper.cpp models. The build chooses the library's loader or a
/// stand-in that reports the engine as not available.
class WhisperLoader {
public:
    virtual ~WhisperLoader() = default;
    /// Whether the library's default context parameters turn flash attention on.
    virtual bool defaultFlashAttention() const = 0;
    /// Installs the process-wide hook the library calls with its message
    /// before it aborts. Any thread.
    virtual void installAbortHandler(void (*handler)(const char* message)) = 0;
    /// Null when the model cannot be loaded. Any thread.
    virtual std::unique_ptr<WhisperEngine> load(const QString& path, bool flashAttention) = 0;
};

/// Whether this build carries whisper.cpp. Any thread.
bool isWhisperLibraryBuilt();

/// The build's loader: whisper.cpp's, or a stand-in whose loads all fail.
std::shared_ptr<WhisperLoader> defaultWhisperLoader();

/// Speech probabilities from whisper.cpp's Silero voice detection with the
/// model file at `modelPath` (16 kHz audio only); null when the build has no
/// whisper.cpp or the file does not load. Any thread.
std::unique_ptr<SpeechProbabilityModel> loadWhisperSileroModel(const QString& modelPath, int threads = 1);

} // namespace velm
