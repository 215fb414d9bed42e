// Times the encoder pass on a minute of random features with a small
// conformer configuration, on 1 and 2 threads, and the affine quantised
// product against Eigen's float product of the same shape. Prints figures;
// asserts nothing.
#include "AffineQuantization.h"
#include "LinearLayers.h"
#include "Parallelism.h"
#include "velmoconformer/cohere_bridge.h"

#include "TinyModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

using namespace velmoconformer;

namespace {

// Tied to kFrames: 60 s at one frame per 10 ms is 6000 frames, so the two must change together or
// the per-second figures are wrong.
constexpr double kSeconds = 60.0;
constexpr int64_t kFrames = 6000; // 10 ms feature hop

// Returns the shortest of several timings, since interference from other work on the machine can
// only lengthen a run. At least one run is needed, otherwise the starting value comes back.
double bestOf(int runs, const std::function<void()>& body)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

TinyConfig smallConfig()
{
    TinyConfig config;
    config.features = 80;
    config.channels = 64;
    config.width = 256;
    config.encoderHeads = 4;
    config.kernel = 9;
    config.encoderInner = 1024;
    config.encoderLayers = 6;
    // One row per relative offset in either direction plus zero, after subsampling by 8: 6000 / 8
    // = 750 frames give 1501 rows. It must grow with kFrames.
    config.relativeRows = 2 * (kFrames / 8) + 1;
    // Must agree with the zero passed for hasProjection in both calls of benchmarkEncoder, because
    // that flag decides which arrays are expected in the weight list.
    config.projection = false;
    config.decoderWidth = 256;
    config.decoderHeads = 4;
    config.decoderInner = 1024;
    config.decoderLayers = 1;
    config.vocabulary = 64;
    config.positionRows = 64;
    return config;
}

void benchmarkEncoder(TinyModel& model, const char* label, bool quantised)
{
    const TinyConfig& c = model.config();
    const OwnedArray features = floatArray({1, kFrames, c.features}, randomFeatures(1, kFrames, c.features, 1));
    const OwnedArray lengths = intArray({1}, {static_cast<int32_t>(kFrames)});
    const auto list = model.list();
    // The generation entry requires at least one prompt id, even when no tokens are to be
    // generated.
    const int32_t prompt = 1;
    for (int threads : {1, 2}) {
        cohere_thread_count_set(threads);
        // The output handles are created and freed inside the timed body, so their allocation is
        // part of the figure and repeated runs do not accumulate memory. Freeing is harmless after
        // a failure as well, since NULL is ignored.
        const double seconds = bestOf(3, [&] {
            cohere_array* a = nullptr;
            cohere_array* b = nullptr;
            // No tokens wanted: the generation entry runs the encoder alone,
            // with the quantised table filled.
            const int32_t result =
                quantised
                    ? cohere_generate_batch(&a, &b, features.get(), lengths.get(), list.data(), list.size(), &prompt, 1,
                                            0, 0, c.encoderLayers, 0, c.encoderHeads, 0, c.decoderLayers, 0, 0,
                                            c.decoderHeads, 1, 0, model.quantArrays().data(),
                                            model.quantParams().data(), model.quantCount())
                    : cohere_encoder_forward(&a, &b, features.get(), lengths.get(), list.data(), model.encoderCount(),
                                             c.encoderLayers, 0, c.encoderHeads, 0, 0);
            if (result != 0)
                std::fprintf(stderr, "encoder failed\n");
            cohere_array_free(a);
            cohere_array_free(b);
        });
        std::printf("encoder %-22s %d thread%s: %7.1f ms per second of audio (%.2f s for %.0f s)\n", label, threads,
                    threads == 1 ? " " : "s", seconds / kSeconds * 1000.0, seconds, kSeconds);
        // The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
        std::printf("BENCH encoder-%s-%d-threads %.6g ms-per-s-audio\n", label, threads, seconds / kSeconds * 1000.0);
    }
    // The count is process-wide; zero restores the default so that the setting of the last loop
    // pass does not leak into later work.
    cohere_thread_count_set(0);
}

// Times x * W^T once with the float weights and once with the same weights quantised, so both
// products share shape and input. `in` must be a multiple of 64, the group size used here.
void benchmarkProduct(int64_t m, int64_t out, int64_t in, int bits)
{
    // A fixed seed gives the same matrices on each run of the program.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Matrix x(m, in), w(out, in);
    for (Eigen::Index i = 0; i < x.size(); ++i)
        x.data()[i] = uniform(engine);
    for (Eigen::Index i = 0; i < w.size(); ++i)
        w.data()[i] = uniform(engine);
    const QuantizedMatrix q = quantizeAffine(w.data(), out, in, 64, bits);
    Matrix y(m, out);
    // Large products get fewer repetitions: 750 * 1024 * 256 is about 197 million multiplications
    // and runs 5 times, 8 * 1024 * 256 about 2 million and runs 50 times.
    const int runs = m * out * in > 50'000'000 ? 5 : 50;
    // noalias() writes straight into y; without it Eigen would evaluate into a temporary and the
    // float side would be charged for the copy.
    const double floatSeconds = bestOf(runs, [&] { y.noalias() = x * w.transpose(); });
    const double quantSeconds = bestOf(runs, [&] {
        quantizedMatmul(x.data(), m, q.packed.data(), q.scales.data(), q.biases.data(), out, in, 64, bits, y.data());
    });
    std::printf("product [%4lld x %4lld] x [%4lld x %4lld]^T, %d-bit: float %8.3f ms, quantised %8.3f ms, ratio %.2f\n",
                static_cast<long long>(m), static_cast<long long>(in), static_cast<long long>(out),
                static_cast<long long>(in), bits, floatSeconds * 1000.0, quantSeconds * 1000.0,
                quantSeconds / floatSeconds);
    // Below 1 means that the quantised product was faster. The name carries m and out, which keeps
    // the shapes used in main apart.
    std::printf("BENCH quantised-product-%lldx%lld-%d-bit-ratio %.6g ratio\n", static_cast<long long>(m), static_cast<long long>(out), bits, quantSeconds / floatSeconds);
}

} // namespace

int main()
{
    const TinyConfig config = smallConfig();
    std::printf("configuration: %lld mel features, %lld subsampling channels, width %lld, %d heads, inner %lld, "
                "kernel %lld, %d layers; %lld frames (%.0f s)\n",
                static_cast<long long>(config.features), static_cast<long long>(config.channels),
                static_cast<long long>(config.width), config.encoderHeads, static_cast<long long>(config.encoderInner),
                static_cast<long long>(config.kernel), config.encoderLayers, static_cast<long long>(kFrames), kSeconds);
    TinyModel model(config);
    benchmarkEncoder(model, "float32", false);
    // Every linear layer of the conformer layers as 4-bit codes.
    for (int layer = 0; layer < config.encoderLayers; ++layer) {
        const size_t s = model.encoderLayerStart(layer);
        // Offsets count from the layer's first array in the flat weight list, so they depend on
        // the order of the 39 arrays per layer. Groups of 64 fit the widths 256 and 1024, and 64
        // four-bit codes fill 8 words.
        for (size_t position : {s + 11, s + 13, s + 15, s + 17, s + 29, s + 31, s + 32, s + 34, s + 36})
            model.quantize(position, 64, 4);
    }
    benchmarkEncoder(model, "4-bit linear layers", true);

    // quantizedMatmul reads the thread count on each call, so it is set before the products are
    // timed.
    setThreadCount(1);
    useThreadCount();
    std::printf("single thread:\n");
    for (int bits : {4, 8}) {
        // 750 rows exceed kFewRows and take the tiled path of quantizedMatmul; the 8-row case
        // below takes the row-by-row path.
        benchmarkProduct(750, 1024, 256, bits); // encoder feed-forward, a minute of frames
        benchmarkProduct(750, 256, 1024, bits);
        benchmarkProduct(8, 1024, 256, bits); // one decoding step of eight rows
    }
    return 0;
}
