// The C entry points: every exception stops here and becomes a null, false or
// zero result plus one line of text.
#include "velmodiarize/velmodiarize.h"

#include "DiarizeContext.h"
#include "DiarizeLog.h"
#include "WavFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

using namespace diarize;

namespace diarize {

// Builds only what the configuration asks for. Without "VAD" the iterator stays null, which
// vadIteratorOf() reports as an error; with an empty embedding path neither the embedding model
// nor the clustering strategy is made. If a later step throws, the members already built are
// destroyed and the error goes on to diar_create_context().
DiarContext::DiarContext(const DiarConfig& config) : configuration(config)
{
    if (configuration.vadOrSeg == "VAD")
        vadIterator = std::make_unique<VadIterator>(
            configuration.vadModelPath, configuration.sampleRate, configuration.vadWindowSizeMs,
            configuration.vadThreshold, configuration.vadMinSilenceDurationMs, configuration.vadMinSpeechDurationMs,
            parseComputeUnits(configuration.vadComputeUnits));
    if (!configuration.embeddingModelPath.empty()) {
        embeddingModel = std::make_unique<EmbeddingModel>(configuration.embeddingModelPath,
                                                          parseComputeUnits(configuration.embeddingComputeUnits));
        clusteringStrategy = make_clustering_strategy(configuration.clusteringType);
        speakerProfilesDir = configuration.speakerProfilesDir;
    }
}

DiarContext::~DiarContext() = default;

} // namespace diarize

namespace {

// The memory comes from malloc because the matching diar_free_ functions hand it to free().
// Elements start uninitialised, so the caller has to fill them before giving the array out. A
// failed allocation is thrown, and the entry point's catch turns it into a null result.
template <typename T> T* allocateArray(std::size_t count)
{
    // One element at least, so an empty result is still a real array.
    void* memory = std::malloc(std::max<std::size_t>(count, 1) * sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return static_cast<T*>(memory);
}

// Flushes after each line, so the text appears at once even when stdout is a buffered pipe or
// file.
void printLine(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// The caller owns the returned handle and gives it back through diar_free_context(). A null result
// means failure, with the reason logged.
extern "C" diar_handle* diar_create_context(const char* config)
{
    if (!config) {
        logError("Null config JSON");
        return nullptr;
    }
    try {
        const DiarConfig parsed = parseDiarConfig(config);
        auto handle = std::make_unique<diar_handle>();
        handle->context = std::make_unique<DiarContext>(parsed);
        // Ownership leaves the unique_ptr only once everything is built; an exception before this
        // point frees the handle and its contents.
        return handle.release();
    } catch (const std::exception& failure) {
        logError(failure.what());
    } catch (...) {
        logError("Unknown error during JSON initialization");
    }
    return nullptr;
}

// Drops the models but keeps the handle and its context, so diar_free_context() is still needed.
// The iterator object stays too: afterwards diar_vad_stream_probabilities() fails,
// getVoiceActivitySegments() finds no speech, and diar_vad_segments_of_probabilities() still works
// because it needs no model.
extern "C" void diar_release_context(diar_handle* handle)
{
    if (!handle || !handle->context)
        return;
    if (handle->context->embeddingModel)
        handle->context->embeddingModel->release();
    if (handle->context->vadIterator)
        handle->context->vadIterator->release_model();
}

// Destroys the context and then the handle. It takes no lock of its own, so other calls on this
// handle must have returned first.
extern "C" void diar_free_context(diar_handle* handle)
{
    if (!handle)
        return;
    std::unique_ptr<DiarContext> context = std::move(handle->context);
    context.reset();
    delete handle;
}

namespace {

// The caller must have checked the handle and its context for null. The exception is meant for the
// entry point's catch, and the reference lasts as long as the context.
VadIterator& vadIteratorOf(diar_handle* handle)
{
    DiarContext& context = *handle->context;
    if (context.configuration.vadOrSeg != "VAD" || !context.vadIterator)
        throw std::invalid_argument("VAD model not loaded, SEG specified in velmodiarize config");
    return *context.vadIterator;
}

/// The segments as the C interface hands them out; sets `count`.
diar_timestamp_t* timestampsOf(const std::vector<speech_segment>& segments, uint32_t* count)
{
    diar_timestamp_t* result = allocateArray<diar_timestamp_t>(segments.size());
    // Positions are passed on in samples, not seconds. A float holds whole numbers exactly up to
    // 16777216, about 17.5 minutes at 16 kHz; beyond that they round to the nearest float.
    for (std::size_t i = 0; i < segments.size(); ++i)
        result[i] = {static_cast<float>(segments[i].start), static_cast<float>(segments[i].end)};
    *count = static_cast<uint32_t>(segments.size());
    return result;
}

} // namespace

extern "C" diar_timestamp_t* getVoiceActivitySegments(diar_handle* handle, const float* samples, int32_t count,
                                                      uint32_t* out_count)
{
    // A count of 0 is an error here. Null therefore means failure, while audio without speech
    // gives a real array and *out_count 0, which still has to be freed.
    if (!handle || !handle->context || !samples || !out_count || count <= 0) {
        logError("Invalid parameters in getVoiceActivitySegments");
        if (out_count)
            *out_count = 0;
        return nullptr;
    }
    try {
        // The caller's buffer is read in place for the length of the call.
        const std::vector<speech_segment> segments = vadIteratorOf(handle).process(samples, count);
        diar_timestamp_t* result = timestampsOf(segments, out_count);
        logMessage(DIAR_LOG_DEBUG, "VAD found " + std::to_string(segments.size()) + " voice segments");
        return result;
    } catch (const std::exception& failure) {
        logError(failure.what());
    } catch (...) {
        logError("Unknown error in getVoiceActivitySegments");
    }
    *out_count = 0;
    return nullptr;
}

extern "C" bool diar_vad_stream_probabilities(diar_handle* handle, const float* samples, int32_t count, int restart,
                                              float* out)
{
    // Null buffers are accepted when count is 0. Such a call still reaches the iterator, so with
    // `restart` set it zeroes the stream's context and state.
    if (!handle || !handle->context || (count > 0 && (!samples || !out)) || count < 0) {
        logError("Invalid parameters in diar_vad_stream_probabilities");
        return false;
    }
    try {
        vadIteratorOf(handle).stream_probabilities(samples, count, restart != 0, out);
        return true;
    } catch (const std::exception& failure) {
        logError(failure.what());
    } catch (...) {
        logError("Unknown error in diar_vad_stream_probabilities");
    }
    return false;
}

extern "C" diar_timestamp_t* diar_vad_segments_of_probabilities(diar_handle* handle, const float* probabilities,
                                                                int32_t count, int32_t sample_count,
                                                                uint32_t* out_count)
{
    // sample_count is left to the iterator, which throws when it is too short for the
    // probabilities; the catch below turns that into null and a count of 0.
    if (!handle || !handle->context || !out_count || count < 0 || (count > 0 && !probabilities)) {
        logError("Invalid parameters in diar_vad_segments_of_probabilities");
        if (out_count)
            *out_count = 0;
        return nullptr;
    }
    try {
        const std::vector<speech_segment> segments =
            vadIteratorOf(handle).segments_of_probabilities(probabilities, count, sample_count);
        return timestampsOf(segments, out_count);
    } catch (const std::exception& failure) {
        logError(failure.what());
    } catch (...) {
        logError("Unknown error in diar_vad_segments_of_probabilities");
    }
    *out_count = 0;
    return nullptr;
}

extern "C" void diar_free_timestamps(diar_timestamp_t* timestamps)
{
    std::free(timestamps);
}

extern "C" float* readWavFile2(const char* path, int32_t* out_count)
{
    if (!path || !out_count) {
        logError("Invalid parameters in readWavFile2");
        if (out_count)
            *out_count = 0;
        return nullptr;
    }
    try {
        const std::vector<float> samples = read_wav_file(path);
        *out_count = static_cast<int32_t>(samples.size());
        // A file read as no samples also gives null and 0, but nothing is logged here, unlike on
        // failure.
        if (samples.empty())
            return nullptr;
        // *out_count already holds the size, so if this allocation throws, the shared failure path
        // has to set it back to 0.
        float* result = allocateArray<float>(samples.size());
        std::memcpy(result, samples.data(), samples.size() * sizeof(float));
        return result;
    } catch (const std::exception& failure) {
        logError(failure.what());
    } catch (...) {
        logError("Unknown error in readWavFile2");
    }
    *out_count = 0;
    return nullptr;
}

extern "C" void diar_free_samples(float* samples)
{
    std::free(samples);
}

// The samples are copied into a vector first, so the caller's buffer is only read. An empty write
// is refused before the path is touched.
extern "C" bool diar_write_wav_simple(const char* path, const float* samples, int32_t count)
{
    if (!path || !samples || count <= 0) {
        logError("No samples provided to diar_write_wav_simple");
        return false;
    }
    try {
        return write_wav_file(path, std::vector<float>(samples, samples + count), 16000, 1);
    } catch (const std::exception& failure) {
        logError(failure.what());
    } catch (...) {
        logError("Unknown error in diar_write_wav_simple");
    }
    return false;
}

// Reports its own failures on stdout, where diar_write_wav_simple() uses logError().
extern "C" bool diar_append_to_wav_simple(const char* path, const float* samples, int32_t count)
{
    if (!path || !samples || count <= 0) {
        printLine("No samples provided to diar_append_to_wav_simple");
        return false;
    }
    try {
        return append_wav_file(path, std::vector<float>(samples, samples + count), 16000, 1);
    } catch (const std::exception& failure) {
        std::printf("Error: %s\n", failure.what());
        std::fflush(stdout);
    } catch (...) {
        printLine("Unknown error in diar_append_to_wav_simple");
    }
    return false;
}

// Failure gives 0 as well, so the value alone does not tell an error from a file of zero length;
// the line on stdout does.
extern "C" float diar_get_wav_duration(const char* path)
{
    if (!path) {
        printLine("Invalid file path in diar_get_wav_duration");
        return 0.0f;
    }
    try {
        return wav_duration_seconds(path);
    } catch (const std::exception& failure) {
        std::printf("Error: %s\n", failure.what());
        std::fflush(stdout);
    } catch (...) {
        printLine("Unknown error in diar_get_wav_duration");
    }
    return 0.0f;
}
