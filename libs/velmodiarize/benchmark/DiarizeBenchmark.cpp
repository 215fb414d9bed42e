// Figures of the diarization library, run by hand:
//   velmodiarize_benchmark [weights-file] [wav-file]
// Voice activity over one hour of 16 kHz audio (the recording repeated) on
// one thread, with the memory one context adds; then both clustering
// strategies on 100 to 2,000 synthetic embeddings of 256 values.
#include "AHCClustering.h"
#include "ClusteringStrategy.h"
#include "velmodiarize/velmodiarize.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The second number in statm is the resident set in pages. With 4096-byte pages the factor is 4,
// so 1,000 pages give 4,000 kB.
long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long total = 0, resident = 0;
    statm >> total >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Builds the JSON text that diar_create_context takes in place of a file path. The 32 ms window is
// 512 samples at 16 kHz.
std::string configFor(const std::string& weights)
{
    return "{\"VAD_MODEL_PATH\": \"" + weights +
           "\", \"SEGMENTATION_MODEL_PATH\": \"\", \"EMBEDDING_MODEL_PATH\": \"\", \"VAD_WINDOW_SIZE_MS\": 32, "
           "\"VAD_THRESHOLD\": 0.5, \"VAD_MIN_SILENCE_DURATION_MS\": 100, \"VAD_MIN_SPEECH_DURATION_MS\": 250, "
           "\"EMBEDDING_BATCH_SIZE\": 96, \"EMBEDDING_WINDOW_LENGTH\": 1.5, \"EMBEDDING_OVERLAP_PERIOD\": 0.75, "
           "\"CLUSTERING_TYPE\": \"NMESC\", \"SPEAKER_PROFILES_DIR\": \"\", \"SAMPLE_RATE\": 16000, "
           "\"VAD_OR_SEG\": \"VAD\", \"SILENCE_TOLERANCE\": 0.5, \"MIN_SPEAKER_PROFILE_HITS\": 5, "
           "\"MIN_SEGMENT_LENGTH\": 0.25}";
}

// The reader returns samples at the file's own rate with channels interleaved, and they are used
// here as 16 kHz mono, so the WAV file must have that form for the figures to mean anything.
void voiceActivity(const std::string& weights, const std::string& wav)
{
    int32_t count = 0;
    float* recording = readWavFile2(wav.c_str(), &count);
    if (!recording) {
        std::printf("voice activity: %s cannot be read\n", wav.c_str());
        return;
    }
    // One minute of audio per query, the recording repeated; 60 queries make
    // an hour without holding it all in memory.
    std::vector<float> minute(16000 * 60);
    // The remainder wraps the recording round to fill 960,000 samples. count is above zero here,
    // because a file without samples gives a null result and has already returned.
    for (std::size_t i = 0; i < minute.size(); ++i)
        minute[i] = recording[i % static_cast<std::size_t>(count)];
    diar_free_samples(recording);

    // Taken after the minute buffer is filled and the recording freed, so neither is charged to
    // the context.
    const long before = residentKilobytes();
    diar_handle* handle = diar_create_context(configFor(weights).c_str());
    if (!handle) {
        std::printf("voice activity: no context for %s\n", weights.c_str());
        return;
    }
    uint32_t segments = 0;
    // One second of audio goes through first, so memory and time spent on a first query fall
    // before the resident reading and outside the timed loop.
    diar_free_timestamps(getVoiceActivitySegments(handle, minute.data(), 16000, &segments)); // warm up
    const long withContext = residentKilobytes();
    const auto start = Clock::now();
    uint64_t total = 0;
    for (int m = 0; m < 60; ++m) {
        diar_free_timestamps(
            getVoiceActivitySegments(handle, minute.data(), static_cast<int32_t>(minute.size()), &segments));
        // The same minute is queried 60 times, so the total counts its segments 60 times; a failed
        // query sets segments to 0 and adds nothing.
        total += segments;
    }
    const double seconds = secondsSince(start);
    // The speed is audio time over run time: 12 s for the hour would print as 300x.
    std::printf("voice activity: 1 h of audio in %.1f s (%.0fx real time, limit 30 s), %llu segments\n", seconds,
                3600.0 / seconds, static_cast<unsigned long long>(total));
    // The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
    std::printf("BENCH voice-activity-1-h %.6g s budget <= 30\n", seconds);
    std::printf("voice activity: one context adds %ld kB resident (limit 5 MB)\n", withContext - before);
    std::printf("BENCH voice-activity-context-resident %ld kB budget <= 5120\n", withContext - before);
    std::printf("voice activity: whisper.cpp's Silero run is not measured here; compare inside the engine-check "
                "root\n");
    diar_free_context(handle);
}

// Draws one random centre per speaker and deals the embeddings out in turn, so 100 embeddings of 5
// speakers give 20 each. Noise of 0.5 per value puts a point about 0.5 x 16 = 8 from its centre,
// while two centres lie about 22.6 apart.
std::vector<diarize::Embedding> speakers(int count, int embeddings, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal;
    std::vector<diarize::Embedding> centres(static_cast<std::size_t>(count), diarize::Embedding(256));
    for (auto& centre : centres)
        for (float& v : centre)
            v = normal(generator);
    std::vector<diarize::Embedding> result;
    for (int i = 0; i < embeddings; ++i) {
        diarize::Embedding e = centres[static_cast<std::size_t>(i % count)];
        for (float& v : e)
            v += 0.5f * normal(generator);
        result.push_back(std::move(e));
    }
    return result;
}

void clustering()
{
    for (int n : {100, 500, 1000, 2000}) {
        // The size is also the seed, so both strategies get the same input at a given size.
        const auto embeddings = speakers(5, n, static_cast<uint32_t>(n));
        for (const char* type : {"AHC", "NMESC"}) {
            // A new strategy for each run matters: AHC lowers its minimum cluster size for good,
            // so reusing one would carry the value from 100 embeddings into the larger sizes.
            auto strategy = diarize::make_clustering_strategy(type);
            const auto start = Clock::now();
            std::fflush(stdout);
            const auto labels = strategy->cluster(embeddings);
            const double seconds = secondsSince(start);
            int clusters = 0;
            // Takes the highest label plus one as the cluster count, which holds for labels
            // numbered from 0 without gaps.
            for (int label : labels)
                clusters = std::max(clusters, label + 1);
            std::printf("clustering: %-5s %4d embeddings in %.3f s, %d clusters%s\n", type, n, seconds, clusters,
                        n == 1000 ? " (limit 2 s)" : "");
            if (n == 1000)
                std::printf("BENCH clustering-%s-1000 %.6g s budget <= 2\n", type, seconds);
            else
                std::printf("BENCH clustering-%s-%d %.6g s\n", type, n, seconds);
        }
    }
}

} // namespace

// The arguments are positional, so a WAV path can be given only after a weights path. If the
// voice-activity part cannot start it prints a line, and clustering still runs.
int main(int argc, char** argv)
{
    const std::string data = VELMODIARIZE_TEST_DATA;
    const std::string weights = argc > 1 ? argv[1] : data + "/engines/for-tests-silero-v6.2.0-ggml.bin";
    const std::string wav = argc > 2 ? argv[2] : data + "/engines/jfk.wav";
    voiceActivity(weights, wav);
    clustering();
    return 0;
}
