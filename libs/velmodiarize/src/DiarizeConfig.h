// The JSON configuration of a context: one field per key, read in the order
// the keys are listed, so a bad configuration reports its first bad key.
#pragma once

#include <cstdint>
#include <string>

namespace diarize {

/// Processor choice of a model; on Linux every choice runs on the CPU.
enum class ComputeUnits { All = 0, CpuOnly = 1, CpuAndGpu = 2, CpuAndNeuralEngine = 3 };

/// "cpu_only", "cpu_and_gpu", "cpu_and_ane" (exact); anything else is All.
ComputeUnits parseComputeUnits(const std::string& text);

struct DiarConfig {
    std::string vadModelPath;
    std::string segmentationModelPath;
    std::string embeddingModelPath;
    std::string vadComputeUnits = "all";
    std::string segmentationComputeUnits = "all";
    std::string embeddingComputeUnits = "all";
    int32_t vadWindowSizeMs = 0;
    float vadThreshold = 0.0f;
    int32_t vadMinSilenceDurationMs = 0;
    int32_t vadMinSpeechDurationMs = 0;
    int32_t embeddingBatchSize = 0;
    float embeddingWindowLength = 0.0f;
    float embeddingOverlapPeriod = 0.0f;
    std::string clusteringType;
    std::string speakerProfilesDir;
    std::string vadOrSeg;
    int32_t sampleRate = 0;
    float silenceTolerance = 0.0f;
    int32_t minSpeakerProfileHits = 0;
    float minSegmentLength = 0.0f;
};

/// The text is first tried as the path of a JSON file, then as JSON itself.
/// Throws with the JSON reader's message on a syntax error, a missing key or a
/// value of the wrong type, and on integers outside 32 bits.
DiarConfig parseDiarConfig(const std::string& text);

} // namespace diarize
