// Throughput of the audio paths, as ratios to real time.
#include "AudioTestAssets.h"

#include "audio/MediaDecoder.h"
#include "audio/OpusOggStreamEncoder.h"

#include "DspWorkerPool.h"
#include "LoudnessCore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include "../../support/BenchFigureReporter.h"

using namespace velm;

namespace {

// Sample rate of the mono test audio; buffer and pause lengths below are counted in it.
constexpr int kRate = 16000;

struct Assets {
    QTemporaryDir dir;
    std::vector<float> minute;     // one minute of speech, 16 kHz mono
    std::vector<float> tenMinutes; // ten minutes of speech, 16 kHz mono
    QString mp3;                   // ten minutes, 44.1 kHz stereo, 128 kbit/s
};

// Repeats the speech until there are exactly count samples, cutting off the last round. The gain
// runs through 0.4, 0.475, 0.55, 0.625 and 0.7 and then starts again, so the loudness code gets
// passages of different level.
std::vector<float> repeatTo(const std::vector<float>& speech, std::size_t count)
{
    std::vector<float> out;
    out.reserve(count);
    for (int round = 0; out.size() < count; ++round) {
        const float gain = 0.4f + 0.3f * float(round % 5) / 4.0f; // louder and quieter passages
        for (float s : speech) {
            if (out.size() == count)
                break;
            out.push_back(s * gain);
        }
        // Half a second of silence, 8000 samples, or what is left. The subtraction cannot wrap, as
        // the loop above stops at count.
        out.insert(out.end(), std::min<std::size_t>(kRate / 2, count - out.size()), 0.0f); // a pause
    }
    return out;
}

// Built on the first call and kept until the program ends, so references to the samples and the
// path of the MP3 file stay valid for the benchmarks. The first call is slow, which is why main()
// makes it before timing starts.
Assets& assets()
{
    static Assets* a = [] {
        auto* result = new Assets;
        const auto speech = velm::test::speechSamples(result->dir.path());
        if (speech.empty()) {
            // Without speech there is nothing to measure, so the program ends with an error
            // instead of printing figures.
            std::fprintf(stderr, "espeak-ng and sox are needed to make the test speech\n");
            std::exit(1);
        }
        result->minute = repeatTo(speech, std::size_t(60) * kRate);
        result->tenMinutes = repeatTo(speech, std::size_t(600) * kRate);
        const QString wav = velm::test::makeSpeechFile(result->dir.path(), "speech44.wav", 44100, 2);
        const auto stereo = MediaDecoder::decode(wav, MediaDecoder::Output{}).samples;
        std::vector<float> long44;
        long44.reserve(std::size_t(600) * 44100 * 2);
        while (long44.size() < std::size_t(600) * 44100 * 2)
            long44.insert(long44.end(), stereo.begin(), stereo.end());
        // The loop appends whole copies and overshoots; cutting to 600 seconds keeps the length
        // equal to the 600 seconds that the MP3 benchmark divides by.
        long44.resize(std::size_t(600) * 44100 * 2);
        result->mp3 = result->dir.filePath("ten-minutes.mp3");
        if (!velm::test::encodeWithFfmpeg(long44, 44100, 2, "libmp3lame", result->mp3)) {
            std::fprintf(stderr, "could not make the MP3 file\n");
            std::exit(1);
        }
        return result;
    }();
    return *a;
}

// Filled by measure() and printed by main(). The map sorts by name, so the printed order is
// alphabetical and not that of the runs.
std::map<std::string, double>& ratios()
{
    static std::map<std::string, double> r;
    return r;
}

/// Runs `work` once per iteration and records audio seconds per wall second.
template <typename Work>
void measure(benchmark::State& state, const std::string& name, double audioSeconds, Work work)
{
    // Keeps the fastest iteration, as other load on the machine can only slow a run down. 60
    // seconds of audio handled in 0.5 seconds count as 120.
    double best = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, audioSeconds / elapsed);
        // Needed because the benchmarks are registered with UseManualTime: the library takes the
        // time from here and not from its own clock.
        state.SetIterationTime(elapsed);
    }
    state.counters["x_realtime"] = best;
    ratios()[name] = best;
}

void BM_OggOpusEncode16kMono(benchmark::State& state)
{
    const auto& samples = assets().minute;
    measure(state, "Ogg Opus encoding, 16 kHz mono (one thread)", 60.0, [&] {
        // The encoder is made inside the timed work, so setting it up and finishing the stream
        // count as well. One minute goes in as 600 buffers.
        OpusOggStreamEncoder encoder(kRate);
        for (std::size_t at = 0; at < samples.size(); at += 1600) // 100 ms buffers, as from the microphone
            encoder.append(std::vector<float>(samples.begin() + std::ptrdiff_t(at),
                                              samples.begin() + std::ptrdiff_t(std::min(at + 1600, samples.size()))));
        encoder.finish();
    });
}

void BM_LoudnessNormalize10MinOneCore(benchmark::State& state)
{
    const auto& samples = assets().tenMinutes;
    // Made outside the timed work, so starting the pool is not part of the figure.
    velmoloudness::DspWorkerPool oneCore(1);
    measure(state, "Loudness normalisation, 10 min (one core)", 600.0, [&] {
        float* out = velmoloudness::normalizeMono(oneCore, samples.data(), samples.size(), -11, -0.5, kRate);
        benchmark::DoNotOptimize(out);
        // The buffer belongs to the caller and is released with free(). Doing so in each iteration
        // keeps the ten-minute results from piling up.
        std::free(out);
    });
}

void BM_LoudnessNormalize10MinAllCores(benchmark::State& state)
{
    const auto& samples = assets().tenMinutes;
    measure(state, "Loudness normalisation, 10 min (all cores)", 600.0, [&] {
        // Same samples and arguments as the one-core run, so the two figures can be compared and
        // differ by the pool.
        float* out = velmoloudness::normalizeMono(velmoloudness::DspWorkerPool::shared(), samples.data(),
                                                  samples.size(), -11, -0.5, kRate);
        benchmark::DoNotOptimize(out);
        std::free(out);
    });
}

void BM_DecodeMp3To16kMono(benchmark::State& state)
{
    const QString path = assets().mp3;
    measure(state, "MP3 decoding to 16 kHz mono, 10 min (one thread)", 600.0, [&] {
        // Starts from the path each time, so opening and reading the file are part of the measured
        // time.
        auto samples = MediaDecoder::decodeForTranscription(path);
        benchmark::DoNotOptimize(samples.data());
    });
}

// The fixed count of three stops the library from choosing its own number of iterations.
BENCHMARK(BM_OggOpusEncode16kMono)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoudnessNormalize10MinOneCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoudnessNormalize10MinAllCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeMp3To16kMono)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Makes the audio, runs the benchmarks and then reports the best ratios from ratios(), both as a
// table and through benchFigure. Benchmarks left out by a command-line filter add no entry and so
// do not appear.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    assets(); // make the test audio before timing anything
    velm::bench::BenchFigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nThroughput as a ratio to real time (best of the iterations):\n");
    for (const auto& [name, ratio] : ratios()) {
        std::printf("  %-52s %8.0fx\n", name.c_str(), ratio);
        velm::bench::benchFigure(name.c_str(), ratio, "x-real-time");
    }
    return 0;
}
