#include "ui/kit/SeparableGaussianBlur.h"

#include <QThreadPool>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velm {

namespace {

/// The kernel reaches this many sigmas each way: the tail past it holds
/// 0.27 % of the weight, under a level even at a sharp edge.
constexpr double kReachInSigmas = 3;
/// The weights' whole: 15 bits, as the rounding 16-bit multiply takes them.
constexpr int kWhole = 1 << 15;
/// At most this many threads blur one picture, the caller's among them.
constexpr int kMostThreads = 4;
/// Bands per thread, so that a thread that starts late is evened out.
constexpr int kBandsPerThread = 4;
/// Values (four a pixel) of a strip blurred top to bottom: its source
/// rows a reach either side fit the nearest cache.
constexpr int kStripValues = 1024;
/// A band has at least this many rows: fewer cost more to hand out.
constexpr int kLeastBandRows = 16;

/// A sampled Gaussian, normalised, as 15-bit weights summing to exactly
/// 32768 so that a flat area stays flat; the taps past which the weights
/// round to nothing are left out. Empty when no neighbour gets any weight.
std::vector<std::int16_t> weightsFor(double sigma)
{
    const int reach = std::max(1, int(std::ceil(kReachInSigmas * sigma)));
    std::vector<double> exact(std::size_t(2 * reach + 1));
    double sum = 0;
    for (int k = -reach; k <= reach; ++k) {
        exact[std::size_t(k + reach)] = std::exp(-double(k) * k / (2 * sigma * sigma));
        sum += exact[std::size_t(k + reach)];
    }
    std::vector<int> rounded(exact.size());
    int total = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        rounded[i] = int(std::lround(exact[i] / sum * kWhole));
        total += rounded[i];
    }
    int first = 0;
    while (first < reach && rounded[std::size_t(first)] == 0)
        ++first;
    // The centre takes what rounding left over.
    rounded[std::size_t(reach)] += kWhole - total;
    if (first == reach || rounded[std::size_t(reach)] >= kWhole)
        return {};
    return {rounded.begin() + first, rounded.end() - first};
}

/// A value times a weight, rounded, as the processor's rounding 16-bit high
/// multiply does it: values are levels × 64 (or two of them added), weights
/// out of kWhole.
inline std::int32_t weighted(std::int32_t value, std::int32_t weight)
{
    return (value * weight + (1 << 14)) >> 15;
}

/// Levels × 64 back to a level, rounded.
inline std::uint8_t level(std::int32_t sum)
{
    return std::uint8_t(std::min(255, (sum + 32) >> 6));
}

/// Part of one row's two passes: the vertical pass over the 2 reach + 1
/// source rows of `n` bytes around it (a row of zeros for those past the edge) into
/// `line` (levels × 64, `pad` zeros each side), then the horizontal pass,
/// its taps a pixel (four values) apart, into `out`. The kernel is
/// symmetric: the two values a tap's distance either side are added before
/// their weight multiplies them.
struct RowPass {
    const std::uint8_t* const* rows;
    const std::int16_t* weights;
    int reach;
    std::int16_t* line;
    int pad;
    int n;
    std::uint8_t* out;
    int from; ///< the values of the row [from, to) made
    int to;
};

/// Values [from, to) of the vertical pass, one at a time.
void verticalPlain(const RowPass& pass, int from, int to)
{
    std::int16_t* middle = pass.line + pass.pad;
    const int r = pass.reach;
    for (int i = from; i < to; ++i) {
        std::int32_t sum = weighted(pass.rows[r][i] << 6, pass.weights[r]);
        for (int k = 1; k <= r; ++k)
            sum += weighted((pass.rows[r - k][i] + pass.rows[r + k][i]) << 6, pass.weights[r + k]);
        middle[i] = std::int16_t(sum);
    }
}

/// Values [from, to) of the horizontal pass, one at a time.
void horizontalPlain(const RowPass& pass, int from, int to)
{
    const std::int16_t* middle = pass.line + pass.pad;
    const int r = pass.reach;
    for (int i = from; i < to; ++i) {
        std::int32_t sum = weighted(middle[i], pass.weights[r]);
        for (int k = 1; k <= r; ++k)
            sum += weighted(middle[i - 4 * k] + middle[i + 4 * k], pass.weights[r + k]);
        pass.out[i] = level(sum);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
constexpr int kLanes = 16;
constexpr int kMostReach = 127;

inline __m256i bytesAt(const std::uint8_t* from)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

inline __m256i valuesAt(const std::int16_t* from)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

/// `count` × 16 values of the vertical pass from value `i` on.
template <int count> void verticalLanes(const RowPass& pass, const __m256i* weights, int i)
{
    const int r = pass.reach;
    __m256i sum[count];
    for (int c = 0; c < count; ++c)
        sum[c] = _mm256_mulhrs_epi16(_mm256_slli_epi16(bytesAt(pass.rows[r] + i + c * kLanes), 6), weights[0]);
    for (int k = 1; k <= r; ++k) {
        const std::uint8_t* above = pass.rows[r - k] + i;
        const std::uint8_t* below = pass.rows[r + k] + i;
        for (int c = 0; c < count; ++c) {
            const __m256i pair =
                _mm256_slli_epi16(_mm256_add_epi16(bytesAt(above + c * kLanes), bytesAt(below + c * kLanes)), 6);
            sum[c] = _mm256_add_epi16(sum[c], _mm256_mulhrs_epi16(pair, weights[k]));
        }
    }
    std::int16_t* middle = pass.line + pass.pad + i;
    for (int c = 0; c < count; ++c)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(middle + c * kLanes), sum[c]);
}

/// `count` × 16 values of the horizontal pass from value `i` on.
template <int count> void horizontalLanes(const RowPass& pass, const __m256i* weights, int i)
{
    const std::int16_t* middle = pass.line + pass.pad + i;
    __m256i sum[count];
    for (int c = 0; c < count; ++c)
        sum[c] = _mm256_mulhrs_epi16(valuesAt(middle + c * kLanes), weights[0]);
    for (int k = 1; k <= pass.reach; ++k) {
        for (int c = 0; c < count; ++c) {
            const __m256i pair =
                _mm256_add_epi16(valuesAt(middle + c * kLanes - 4 * k), valuesAt(middle + c * kLanes + 4 * k));
            sum[c] = _mm256_add_epi16(sum[c], _mm256_mulhrs_epi16(pair, weights[k]));
        }
    }
    for (int c = 0; c < count; ++c) {
        // (sum + 32) >> 6, then saturated to a byte.
        const __m256i rounded = _mm256_srai_epi16(_mm256_add_epi16(sum[c], _mm256_set1_epi16(32)), 6);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(rounded), _mm256_extracti128_si256(rounded, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pass.out + i + c * kLanes), bytes);
    }
}

/// Both passes sixty-four values at a time, then sixteen, the same sums to
/// the bit.
void blurRowAvx2(const RowPass& pass)
{
    constexpr int kWide = 4;
    __m256i weights[kMostReach + 1];
    for (int k = 0; k <= pass.reach; ++k)
        weights[k] = _mm256_set1_epi16(pass.weights[pass.reach + k]);
    // The horizontal pass reads the vertical one's values a reach either side.
    const int end = std::min(pass.n, pass.to + pass.pad);
    int i = std::max(0, pass.from - pass.pad);
    for (; i + kWide * kLanes <= end; i += kWide * kLanes)
        verticalLanes<kWide>(pass, weights, i);
    for (; i + kLanes <= end; i += kLanes)
        verticalLanes<1>(pass, weights, i);
    verticalPlain(pass, i, end);
    for (i = pass.from; i + kWide * kLanes <= pass.to; i += kWide * kLanes)
        horizontalLanes<kWide>(pass, weights, i);
    for (; i + kLanes <= pass.to; i += kLanes)
        horizontalLanes<1>(pass, weights, i);
    horizontalPlain(pass, i, pass.to);
}
#pragma GCC pop_options
#endif

void blurRow(const RowPass& pass)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && pass.reach <= kMostReach) {
        blurRowAvx2(pass);
        return;
    }
#endif
    verticalPlain(pass, std::max(0, pass.from - pass.pad), std::min(pass.n, pass.to + pass.pad));
    horizontalPlain(pass, pass.from, pass.to);
}

/// One picture's rows, handed out a band at a time to whoever asks; shared
/// with the helpers, as one may get there after the caller has returned.
struct BlurJob {
    const std::uint8_t* in = nullptr;
    qsizetype inStride = 0;
    std::uint8_t* out = nullptr;
    qsizetype outStride = 0;
    int width = 0;
    int height = 0;
    std::vector<std::int16_t> weights;
    std::vector<std::uint8_t> zeros; ///< a row of transparent pixels
    int bandCount = 1;

    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0;

    void blurBand(int band, std::vector<std::int16_t>& line) const
    {
        const int reach = int(weights.size() / 2);
        const int n = 4 * width;
        const int pad = 4 * reach;
        line.assign(std::size_t(n + 2 * pad), 0);
        std::vector<const std::uint8_t*> rows(weights.size());
        const int first = int(qint64(height) * band / bandCount);
        const int end = int(qint64(height) * (band + 1) / bandCount);
        // A strip at a time, top to bottom: the source rows a reach either
        // side of a row stay in the nearest cache for the rows below it.
        for (int strip = 0; strip < n; strip += kStripValues) {
            for (int y = first; y < end; ++y) {
                for (int k = -reach; k <= reach; ++k) // past the edge: transparent
                    rows[std::size_t(k + reach)] =
                        y + k < 0 || y + k >= height ? zeros.data() : in + qsizetype(y + k) * inStride;
                blurRow({rows.data(), weights.data(), reach, line.data(), pad, n, out + qsizetype(y) * outStride, strip,
                         std::min(n, strip + kStripValues)});
            }
        }
    }

    void work()
    {
        std::vector<std::int16_t> line;
        for (;;) {
            const int band = next.fetch_add(1);
            if (band >= bandCount)
                return;
            blurBand(band, line);
            std::lock_guard lock(mutex);
            if (++done == bandCount)
                allDone.notify_all();
        }
    }
};

} // namespace

QImage separableGaussianBlurred(const QImage& image, qreal sigma, QThreadPool* pool)
{
    if (!(sigma > 0) || !std::isfinite(sigma) || image.isNull())
        return image;
    auto job = std::make_shared<BlurJob>();
    job->weights = weightsFor(sigma);
    if (job->weights.size() < 3)
        return image;
    const QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    job->in = in.constBits();
    job->inStride = in.bytesPerLine();
    job->out = out.bits();
    job->outStride = out.bytesPerLine();
    job->width = in.width();
    job->height = in.height();
    job->zeros.assign(std::size_t(4 * job->width), 0);

    if (!pool)
        pool = QThreadPool::globalInstance();
    const int threads = std::clamp(pool->maxThreadCount() + 1, 1, kMostThreads);
    job->bandCount = std::clamp(job->height / kLeastBandRows, 1, threads * kBandsPerThread);
    // Only threads free now help: none waits behind the pool's other work.
    for (int i = 1; i < std::min(job->bandCount, threads); ++i) {
        if (!pool->tryStart([job] { job->work(); }))
            break;
    }
    job->work();
    std::unique_lock lock(job->mutex);
    job->allDone.wait(lock, [&job] { return job->done == job->bandCount; });
    return out;
}

} // namespace velm
