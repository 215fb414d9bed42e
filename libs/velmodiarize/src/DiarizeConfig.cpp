/*
 * Turns a JSON file or JSON text into a DiarConfig. The root must be an object, from which typed
 * readers pull one key at a time. They share a lookup that presents a missing key as null, so a
 * missing key and a wrong type fail through the same type error. The compute-unit keys are the
 * exception and fall back to "all" when absent.
 */
#include "DiarizeConfig.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace diarize {

namespace {

using nlohmann::json;

// Returns a reference into the object, or to a static null that outlives the call, so nothing is
// copied and the result is valid as long as the object is.
const json& valueAt(const json& object, const char* key)
{
    static const json null;
    auto found = object.find(key);
    return found == object.end() ? null : *found;
}

std::string readString(const json& object, const char* key)
{
    return valueAt(object, key).get<std::string>();
}

// The fallback covers only an absent key: a key that is present with null or a number still
// throws.
std::string readOptionalString(const json& object, const char* key)
{
    return object.contains(key) ? readString(object, key) : std::string("all");
}

// Integers accept integers, reals (truncated toward zero) and booleans; a
// value that does not fit 32 bits is refused rather than wrapped.
int32_t readInt(const json& object, const char* key)
{
    const json& value = valueAt(object, key);
    double number;
    // Booleans are handled first because the JSON library's numeric conversions refuse them.
    if (value.is_boolean())
        number = value.get<bool>() ? 1.0 : 0.0;
    else if (value.is_number_float())
        number = std::trunc(value.get<double>());
    else if (value.is_number_unsigned())
        number = static_cast<double>(value.get<uint64_t>());
    else
        number = static_cast<double>(value.get<int64_t>()); // else the type error
    // A double holds each 32-bit integer exactly, so the comparison loses nothing; written as a
    // negation, it would also refuse NaN.
    if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()))
        throw std::out_of_range(std::string("value of ") + key + " does not fit a 32-bit integer");
    return static_cast<int32_t>(number);
}

float readFloat(const json& object, const char* key)
{
    const json& value = valueAt(object, key);
    if (value.is_boolean())
        return value.get<bool>() ? 1.0f : 0.0f;
    return static_cast<float>(value.get<double>());
}

json readJson(const std::string& text)
{
    {
        // Text that names no readable file, or a file that does not parse, falls through to the
        // parse below, which throws on bad syntax.
        std::ifstream file(text);
        if (file) {
            json fromFile = json::parse(file, nullptr, false);
            if (!fromFile.is_discarded())
                return fromFile;
        }
    }
    return json::parse(text);
}

} // namespace

ComputeUnits parseComputeUnits(const std::string& text)
{
    if (text == "cpu_only")
        return ComputeUnits::CpuOnly;
    if (text == "cpu_and_gpu")
        return ComputeUnits::CpuAndGpu;
    if (text == "cpu_and_ane")
        return ComputeUnits::CpuAndNeuralEngine;
    return ComputeUnits::All;
}

DiarConfig parseDiarConfig(const std::string& text)
{
    json root = readJson(text);
    // A bare null counts as an empty object, so it fails at the first required key instead of at
    // the object check.
    if (root.is_null())
        root = json::object();
    if (!root.is_object())
        throw std::invalid_argument("configuration must be a JSON object");

    DiarConfig config;
    config.vadModelPath = readString(root, "VAD_MODEL_PATH");
    config.segmentationModelPath = readString(root, "SEGMENTATION_MODEL_PATH");
    config.embeddingModelPath = readString(root, "EMBEDDING_MODEL_PATH");
    // Kept as plain text: an unknown name raises no error here, and parseComputeUnits would map it
    // to All.
    config.vadComputeUnits = readOptionalString(root, "VAD_COMPUTE_UNITS");
    config.segmentationComputeUnits = readOptionalString(root, "SEGMENTATION_COMPUTE_UNITS");
    config.embeddingComputeUnits = readOptionalString(root, "EMBEDDING_COMPUTE_UNITS");
    config.vadWindowSizeMs = readInt(root, "VAD_WINDOW_SIZE_MS");
    config.vadThreshold = readFloat(root, "VAD_THRESHOLD");
    config.vadMinSilenceDurationMs = readInt(root, "VAD_MIN_SILENCE_DURATION_MS");
    config.vadMinSpeechDurationMs = readInt(root, "VAD_MIN_SPEECH_DURATION_MS");
    config.embeddingBatchSize = readInt(root, "EMBEDDING_BATCH_SIZE");
    config.embeddingWindowLength = readFloat(root, "EMBEDDING_WINDOW_LENGTH");
    config.embeddingOverlapPeriod = readFloat(root, "EMBEDDING_OVERLAP_PERIOD");
    config.clusteringType = readString(root, "CLUSTERING_TYPE");
    config.speakerProfilesDir = readString(root, "SPEAKER_PROFILES_DIR");
    config.sampleRate = readInt(root, "SAMPLE_RATE");
    config.vadOrSeg = readString(root, "VAD_OR_SEG");
    config.silenceTolerance = readFloat(root, "SILENCE_TOLERANCE");
    config.minSpeakerProfileHits = readInt(root, "MIN_SPEAKER_PROFILE_HITS");
    config.minSegmentLength = readFloat(root, "MIN_SEGMENT_LENGTH");
    return config;
}

} // namespace diarize
