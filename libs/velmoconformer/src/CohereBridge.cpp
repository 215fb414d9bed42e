// The C entry points: argument and weight-list checks, the quantised weight
// table's lifetime, error reporting and the profiling line.
#include "velmoconformer/cohere_bridge.h"

#include "CohereArray.h"
#include "ConformerEncoder.h"
#include "GreedyDecoder.h"
#include "LinearLayers.h"
#include "Parallelism.h"
#include "WeightCursor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

using namespace velmoconformer;

namespace {

// One target serves the whole process, unlike the quantised weight table, which belongs to a
// thread. A null callback sends the text to stderr.
struct LogTarget {
    cohere_log_callback callback = nullptr;
    void* userData = nullptr;
};

LogTarget& logTarget()
{
    static LogTarget target;
    return target;
}

// The text lives only until this function returns, so a callback that wants to keep it must copy
// it.
void logError(const char* function, const std::string& message)
{
    const std::string line = std::string(function) + " error: " + message + "\n";
    const LogTarget& target = logTarget();
    if (target.callback)
        target.callback(line.c_str(), target.userData);
    else
        std::fputs(line.c_str(), stderr);
}

bool profilingEnabled()
{
    // The environment is read once per process, so later changes to COHERE_PROFILE have no effect.
    // Being set is enough, even to an empty value.
    static std::once_flag once;
    static bool enabled = false;
    std::call_once(once, [] { enabled = std::getenv("COHERE_PROFILE") != nullptr; });
    return enabled;
}

int64_t nowNanoseconds()
{
    // The steady clock does not jump when the system time is adjusted; only differences between
    // two readings mean anything.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double milliseconds(int64_t from, int64_t to)
{
    return static_cast<double>(to - from) / 1000000.0;
}

// Only a short list fails; surplus arrays are accepted. Both entry points call this before they
// build a cursor over the list.
void requireWeightCount(uint64_t given, uint64_t needed)
{
    if (given < needed)
        throw BridgeError("the weight list holds " + std::to_string(given) + " arrays; the layer counts need " +
                          std::to_string(needed));
}

// Copies the flat buffer as it stands. Matrix row b * frames + t is frame t of batch row b, which
// is the order that [batch, frames, width] describes.
ArrayPtr encodedArray(const EncodedBatch& encoded)
{
    const float* data = encoded.x.data();
    return makeFloatArray({encoded.batch, encoded.frames, encoded.x.cols()},
                          std::vector<float>(data, data + encoded.x.size()));
}

/// Empties the calling thread's quantised weight table on every way out.
class QuantizedTableScope {
public:
    // Clearing on entry too means the call starts without entries left on this thread. Entries
    // point at the caller's arrays, which may be gone once a call has ended.
    QuantizedTableScope() { QuantizedWeightTable::forThisThread().clear(); }
    ~QuantizedTableScope() { QuantizedWeightTable::forThisThread().clear(); }
    QuantizedTableScope(const QuantizedTableScope&) = delete;
    QuantizedTableScope& operator=(const QuantizedTableScope&) = delete;
};

// Arrays come in triples (packed, scales, biases) and params in pairs (group size, bits). Entry 1
// therefore reads arrays[3] to arrays[5] and params[2] to params[3].
void registerQuantizedWeights(const cohere_array* const* arrays, const int32_t* params, int32_t count)
{
    if (count < 0)
        throw BridgeError("the quantised weight count is negative");
    if (count > 0 && (!arrays || !params))
        throw BridgeError("quantised weights are counted but not given");
    QuantizedWeightTable& table = QuantizedWeightTable::forThisThread();
    for (int32_t i = 0; i < count; ++i) {
        const cohere_array& packed = requireArray(arrays[3 * i]);
        QuantizedWeightEntry entry;
        entry.scales = &requireArray(arrays[3 * i + 1]);
        entry.biases = &requireArray(arrays[3 * i + 2]);
        entry.groupSize = params[2 * i];
        entry.bits = params[2 * i + 1];
        // The packed array is registered by address and the entry holds pointers to scales and
        // biases, so all three must stay alive for the whole call.
        table.add(&packed, entry);
    }
}

// Turns an exception from the body into one log line and -1, because none may cross the C
// boundary. The bad_alloc handler has to come first, since that type is also a std::exception and
// the next handler would catch it.
template <typename Body> int32_t guarded(const char* function, Body body)
{
    try {
        useThreadCount();
        body();
        return 0;
    } catch (const std::bad_alloc&) {
        logError(function, "out of memory");
    } catch (const std::exception& error) {
        logError(function, error.what());
    } catch (...) {
        logError(function, "unknown failure");
    }
    return -1;
}

} // namespace

extern "C" {

int32_t cohere_encoder_forward(cohere_array** outEncoded, cohere_array** outLengths, const cohere_array* features,
                               const cohere_array* featureLengths, const cohere_array* const* weights,
                               uint64_t weightCount, int32_t nLayers, int32_t /*dModel*/, int32_t nHeads,
                               int32_t /*convKernelSize*/, int32_t hasProjection)
{
    return guarded("cohere_encoder_forward", [&] {
        if (!outEncoded || !outLengths)
            throw BridgeError("no place for the outputs");
        const cohere_array& input = requireArray(features);
        const cohere_array& lengths = requireArray(featureLengths);
        if (nLayers < 0)
            throw BridgeError("the encoder layer count is negative");
        // Passes -1 where cohere_generate_batch passes its decoder layer count, as this call reads
        // no decoder weights.
        requireWeightCount(weightCount, requiredWeightCount(nLayers, hasProjection != 0, -1));
        WeightCursor cursor(weights, weightCount);
        const EncodedBatch encoded = runConformerEncoder(input, lengths, cursor, nLayers, nHeads, hasProjection != 0);
        // Both arrays are built before either handle is handed over, so a failed allocation leaves
        // the caller's two outputs untouched.
        ArrayPtr encodedOut = encodedArray(encoded);
        ArrayPtr lengthsOut = makeIntArray({encoded.batch}, encoded.lengths);
        *outEncoded = encodedOut.release();
        *outLengths = lengthsOut.release();
    });
}

int32_t cohere_generate_batch(cohere_array** outTokens, cohere_array** outTokenCounts, const cohere_array* features,
                              const cohere_array* featureLengths, const cohere_array* const* weights,
                              uint64_t weightCount, const int32_t* promptIds, int32_t promptCount, int32_t maxNewTokens,
                              int32_t eosId, int32_t encLayers, int32_t /*encDModel*/, int32_t encHeads,
                              int32_t /*encConvKernel*/, int32_t decLayers, int32_t /*decHidden*/, int32_t /*decInner*/,
                              int32_t decHeads, int32_t useSilu, int32_t hasProjection,
                              const cohere_array* const* quantArrays, const int32_t* quantParams, int32_t quantCount)
{
    // Declared outside the guarded body, so the table lasts through the whole pass and is emptied
    // after a failure has been logged as well.
    QuantizedTableScope scope;
    return guarded("cohere_generate_batch", [&] {
        if (!outTokens || !outTokenCounts)
            throw BridgeError("no place for the outputs");
        registerQuantizedWeights(quantArrays, quantParams, quantCount);
        const bool profiling = profilingEnabled();
        const int64_t t0 = nowNanoseconds();
        const cohere_array& input = requireArray(features);
        const cohere_array& lengths = requireArray(featureLengths);
        if (promptCount < 1 || !promptIds)
            throw BridgeError("the decoder prompt needs at least one id");
        if (encLayers < 0 || decLayers < 0)
            throw BridgeError("a layer count is negative");
        requireWeightCount(weightCount, requiredWeightCount(encLayers, hasProjection != 0, decLayers));
        const int64_t t1 = nowNanoseconds();

        // One cursor serves both passes: the encoder takes its arrays first and the decoder
        // continues where it stopped.
        WeightCursor cursor(weights, weightCount);
        const EncodedBatch encoded = runConformerEncoder(input, lengths, cursor, encLayers, encHeads, hasProjection);
        const int64_t t2 = nowNanoseconds();

        const DecoderWeights decoderWeights = DecoderWeights::take(cursor, decLayers);
        // Equals t2 until the decoder reports its first tokens through the callback below, which
        // writes to this variable by reference. The time from t2 to t3 therefore covers taking the
        // decoder weights, the checks and the prompt pass.
        int64_t t3 = t2;
        DecodeSettings settings;
        settings.prompt.assign(promptIds, promptIds + promptCount);
        settings.maxNewTokens = maxNewTokens;
        settings.eosId = eosId;
        settings.heads = decHeads;
        settings.useSilu = useSilu != 0;
        settings.onFirstTokens = [&t3] { t3 = nowNanoseconds(); };
        const TokenRecorder recorder = decodeGreedy(encoded, decoderWeights, settings);

        // With no tokens requested the first-token callback does not run, so there would be no
        // prompt time to report.
        if (profiling && maxNewTokens >= 1) {
            const int64_t t4 = nowNanoseconds();
            // The step count is taken from the first batch row alone; an empty batch has no such
            // row and reports 0. With 120 ms of decoding and 30 steps the line shows 4.00ms/step,
            // and the division is skipped at 0 steps.
            const int steps = encoded.batch > 0 ? recorder.counts()[0] : 0;
            const double decode = milliseconds(t3, t4);
            std::fprintf(stderr,
                         "[COHERE_PROFILE] frames=%d enc_len=%d frontend=%.1fms encoder=%.1fms prompt=%.1fms "
                         "decode=%.1fms (%d steps, %.2fms/step) total=%.1fms\n",
                         static_cast<int>(input.shape[1]), static_cast<int>(encoded.frames), milliseconds(t0, t1),
                         milliseconds(t1, t2), milliseconds(t2, t3), decode, steps, steps >= 1 ? decode / steps : 0.0,
                         milliseconds(t0, t4));
        }

        // A negative limit becomes width 0, so the output shape holds no negative extent.
        const int64_t width = std::max(maxNewTokens, 0);
        ArrayPtr tokens = makeIntArray({encoded.batch, width}, recorder.tokens());
        ArrayPtr counts = makeIntArray({encoded.batch}, recorder.counts());
        *outTokens = tokens.release();
        *outTokenCounts = counts.release();
    });
}

void cohere_thread_count_set(int32_t threads)
{
    setThreadCount(threads);
}

int32_t cohere_thread_count_get(void)
{
    return threadCount();
}

void cohere_log_set_callback(cohere_log_callback callback, void* user_data)
{
    // Replaces both fields together. A null callback brings back stderr, whatever user_data holds.
    logTarget() = LogTarget{callback, user_data};
}

} // extern "C"
