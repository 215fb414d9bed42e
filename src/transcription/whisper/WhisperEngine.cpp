// whisper.cpp behind the engine interface; chosen by CMake when the library
// is found.
#include "transcription/whisper/WhisperEngine.h"

#include "transcription/VoiceActivityDetector.h"
#include "util/Error.h"

#include <ggml-backend.h>
#include <whisper.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace velm {
namespace {

// Builds with dynamically loaded ggml backends (Debian's) have no processor
// backend until they are loaded; loading twice is harmless but slow, so it
// happens once.
void loadBackendsOnce()
{
    static std::once_flag backends;
    std::call_once(backends, [] { ggml_backend_load_all(); });
}

DomainError detectionFailed()
{
    return DomainError(QStringLiteral("VoiceActivity"), 1, QStringLiteral("Voice detection failed"));
}

// Silero gives one probability per window of its own (512 samples at
// 16 kHz); a caller's window gets the mean of the Silero windows it overlaps.
class WhisperSileroSpeechProbability final : public SpeechProbabilityModel {
public:
    // Takes over the context, which the destructor frees.
    explicit WhisperSileroSpeechProbability(whisper_vad_context* context) : m_context(context) {}
    ~WhisperSileroSpeechProbability() override { whisper_vad_free(m_context); }

    std::vector<float> probabilities(const float* samples, std::size_t count, int windowSamples) override
    {
        // windowSamples is a divisor below, and an empty clip has no windows to report.
        if (count == 0 || windowSamples <= 0)
            return {};
        if (!whisper_vad_detect_speech(m_context, samples, int(count)))
            throw detectionFailed();
        const int n = whisper_vad_n_probs(m_context);
        const float* silero = whisper_vad_probs(m_context);
        if (n <= 0 || !silero)
            throw detectionFailed();
        // Taken from the real counts instead of a fixed 512, so the probabilities spread evenly
        // over the clip: 2 of them for 1000 samples stand for 500 each.
        const double sileroWindow = double(count) / double(n);
        const std::size_t windows = (count + std::size_t(windowSamples) - 1) / std::size_t(windowSamples);
        std::vector<float> result(windows, 0.0f);
        for (std::size_t i = 0; i < windows; ++i) {
            const double begin = double(i) * windowSamples;
            const double end = std::min(double(count), begin + windowSamples);
            // With 5120 samples, 10 probabilities and a window of 800, window 1 spans samples 800
            // to 1599 and averages probabilities 1 to 3. Subtracting 1 from end keeps a window
            // that stops exactly on a boundary from taking in the next probability, and the lower
            // bound first keeps the divisor at least 1.
            const int first = std::clamp(int(begin / sileroWindow), 0, n - 1);
            const int last = std::clamp(int((end - 1) / sileroWindow), first, n - 1);
            double sum = 0;
            for (int j = first; j <= last; ++j)
                sum += silero[j];
            result[i] = float(sum / (last - first + 1));
        }
        return result;
    }

private:
    whisper_vad_context* m_context;
};

// Owns one whisper context, which also stores the results: run replaces them, and the read-outs
// below report the latest. Calls must therefore not overlap, which WhisperContext ensures with its
// executor.
class WhisperCppEngine final : public WhisperEngine {
public:
    explicit WhisperCppEngine(whisper_context* context) : m_context(context) {}
    ~WhisperCppEngine() override { whisper_free(m_context); }

    int run(const WhisperRunParams& params, const float* samples, int count) override
    {
        whisper_full_params full = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        // These are borrowed pointers into params, valid here because whisper_full returns only
        // when the run is over.
        full.language = params.language.c_str();
        full.initial_prompt = params.initialPrompt.c_str();
        full.translate = params.translate;
        full.n_threads = params.threads;
        full.offset_ms = 0;
        full.token_timestamps = params.tokenTimestamps;
        // Text from an earlier run is not used as a prompt, so it does not colour this one.
        full.no_context = true;
        full.single_segment = false;
        full.print_special = false;
        full.print_progress = false;
        full.print_realtime = false;
        full.print_timestamps = false;
        if (params.audioContext)
            full.audio_ctx = *params.audioContext;
        // The library takes a plain function pointer, so this lambda captures nothing and gets the
        // std::function through the user pointer. The const_cast below only fits the void*
        // parameter; the callback is made const again before use.
        full.progress_callback = [](whisper_context*, whisper_state*, int progress, void* user) {
            const auto* callback = static_cast<const std::function<void(int)>*>(user);
            if (*callback)
                (*callback)(progress);
        };
        full.progress_callback_user_data = const_cast<std::function<void(int)>*>(&params.progress);
        whisper_reset_timings(m_context);
        // Blocks until done and gives 0 on success, the value fullTranscribe tests for.
        return whisper_full(m_context, full, samples, count);
    }

    int segmentCount() const override { return whisper_full_n_segments(m_context); }
    QByteArray segmentText(int segment) const override
    {
        const char* text = whisper_full_get_segment_text(m_context, segment);
        // Copies the bytes, so the result stays valid when a later run replaces the segments.
        return text ? QByteArray(text) : QByteArray();
    }
    // Times are in hundredths of a second, which collect divides by 100.
    qint64 segmentStart(int segment) const override { return whisper_full_get_segment_t0(m_context, segment); }
    qint64 segmentEnd(int segment) const override { return whisper_full_get_segment_t1(m_context, segment); }
    int tokenCount(int segment) const override { return whisper_full_n_tokens(m_context, segment); }
    WhisperToken token(int segment, int index) const override
    {
        const whisper_token_data data = whisper_full_get_token_data(m_context, segment, index);
        // The times mean something only if the run asked for token timestamps.
        WhisperToken token{data.id, data.t0, data.t1, std::nullopt};
        // A token without text keeps nullopt, and collect skips it.
        if (const char* text = whisper_token_to_str(m_context, data.id))
            token.text = QByteArray(text);
        return token;
    }
    int endOfTextToken() const override { return whisper_token_eot(m_context); }

private:
    whisper_context* m_context;
};

class WhisperCppLoader final : public WhisperLoader {
public:
    bool defaultFlashAttention() const override { return whisper_context_default_params().flash_attn; }

    // The callback is global to ggml, not tied to this loader.
    void installAbortHandler(void (*handler)(const char*)) override { ggml_set_abort_callback(handler); }

    std::unique_ptr<WhisperEngine> load(const QString& path, bool flashAttention) override
    {
        loadBackendsOnce();
        whisper_context_params params = whisper_context_default_params();
        // This build runs on the processor only.
        params.use_gpu = false;
        params.flash_attn = flashAttention;
        // Named so that the bytes behind constData live through the call.
        const QByteArray file = path.toUtf8();
        whisper_context* context = whisper_init_from_file_with_params(file.constData(), params);
        // A null return is what lets createContext retry without flash attention.
        if (!context)
            return nullptr;
        return std::make_unique<WhisperCppEngine>(context);
    }
};

} // namespace

bool isWhisperLibraryBuilt()
{
    return true;
}

std::shared_ptr<WhisperLoader> defaultWhisperLoader()
{
    return std::make_shared<WhisperCppLoader>();
}

// Loads a separate voice detection model, not a transcription one; null means it could not be
// loaded, and otherwise the returned object owns the context.
std::unique_ptr<SpeechProbabilityModel> loadWhisperSileroModel(const QString& modelPath, int threads)
{
    loadBackendsOnce();
    whisper_vad_context_params params = whisper_vad_default_context_params();
    // Zero or a negative count becomes 1.
    params.n_threads = std::max(1, threads);
    params.use_gpu = false;
    const QByteArray file = modelPath.toUtf8();
    whisper_vad_context* context = whisper_vad_init_from_file_with_params(file.constData(), params);
    if (!context)
        return nullptr;
    return std::make_unique<WhisperSileroSpeechProbability>(context);
}

} // namespace velm
