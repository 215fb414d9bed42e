#include "ui/kit/SeparableGaussianBlur.h"

#include "ui/kit/ReusedPicture.h"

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

/// The processor has the 256-bit integer instructions.
bool hasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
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
    if (hasAvx2() && pass.reach <= kMostReach) {
        blurRowAvx2(pass);
        return;
    }
#endif
    verticalPlain(pass, std::max(0, pass.from - pass.pad), std::min(pass.n, pass.to + pass.pad));
    horizontalPlain(pass, pass.from, pass.to);
}

/// Values of a block told flat or not as a whole: a strip's quarter.
constexpr int kFlatValues = kStripValues / 4;
/// No one colour.
constexpr std::uint64_t kNotFlat = ~std::uint64_t(0);

/// The one colour of the values [from, to) (whole pixels) of a row, or kNotFlat.
std::uint64_t flatColour(const std::uint8_t* row, int from, int to)
{
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(row);
    const int end = to / 4;
    int i = from / 4;
    const std::uint32_t colour = pixels[i];
    // Sixteen at a time, compared without a branch each.
    for (; i + 16 <= end; i += 16) {
        std::uint32_t differs = 0;
        for (int j = 0; j < 16; ++j)
            differs |= pixels[i + j] ^ colour;
        if (differs)
            return kNotFlat;
    }
    for (; i < end; ++i)
        if (pixels[i] != colour)
            return kNotFlat;
    return colour;
}

/// What both passes make of an area of one colour, worked out with the
/// same rounding as the passes: where every tap falls on that colour the
/// rows need not be blurred.
QRgb flatBlurred(QRgb colour, const std::int16_t* weights, int reach)
{
    const auto channel = [&](int shift) {
        const std::int32_t value = std::int32_t((colour >> shift) & 0xffu);
        std::int32_t vertical = weighted(value << 6, weights[reach]);
        for (int k = 1; k <= reach; ++k)
            vertical += weighted((2 * value) << 6, weights[reach + k]);
        std::int32_t sum = weighted(vertical, weights[reach]);
        for (int k = 1; k <= reach; ++k)
            sum += weighted(2 * vertical, weights[reach + k]);
        return QRgb(level(sum)) << shift;
    };
    return channel(0) | channel(8) | channel(16) | channel(24);
}

/// `over` (premultiplied) laid over the pixels [from, width) of a row: two
/// channels at a time scaled by what the colour leaves through, rounded.
void layOverPlain(std::uint32_t* pixels, int from, int width, QRgb over)
{
    const std::uint32_t keep = 255 - qAlpha(over);
    for (int x = from; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        std::uint32_t low = (p & 0xff00ffu) * keep;
        low = ((low + ((low >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
        std::uint32_t high = ((p >> 8) & 0xff00ffu) * keep;
        high = (high + ((high >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
        pixels[x] = over + (high | low);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
/// layOverPlain() eight pixels at a time, each channel its own 16 bits: the
/// same rounding to the bit. Returns where the plain loop goes on.
int layOverAvx2(std::uint32_t* pixels, int width, QRgb over)
{
    const __m256i keep = _mm256_set1_epi16(std::int16_t(255 - qAlpha(over)));
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i colour = _mm256_set1_epi32(std::int32_t(over));
    const __m256i zero = _mm256_setzero_si256();
    const auto scaled = [&](__m256i c) {
        const __m256i t = _mm256_mullo_epi16(c, keep);
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), half), 8);
    };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + x);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i kept =
            _mm256_packus_epi16(scaled(_mm256_unpacklo_epi8(p, zero)), scaled(_mm256_unpackhi_epi8(p, zero)));
        _mm256_storeu_si256(at, _mm256_add_epi8(kept, colour));
    }
    return x;
}

/// Whether a row's pixels are opaque, eight at a time; `from` tells where
/// the plain loop takes over the rest.
bool rowOpaqueAvx2(const std::uint32_t* pixels, int width, int& from)
{
    __m256i all = _mm256_set1_epi32(-1);
    int x = 0;
    for (; x + 8 <= width; x += 8)
        all = _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)));
    from = x;
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xff000000u));
    return _mm256_testc_si256(all, alpha);
}
#pragma GCC pop_options
#endif

/// `over` (premultiplied) laid over each pixel of a row.
void layOver(std::uint8_t* row, int width, QRgb over)
{
    if (qAlpha(over) == 0)
        return;
    auto* pixels = reinterpret_cast<std::uint32_t*>(row);
    int from = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2())
        from = layOverAvx2(pixels, width, over);
#endif
    layOverPlain(pixels, from, width, over);
}

/// Every pixel of the rows [first, end) fully opaque.
bool rowsOpaque(const std::uint8_t* bits, qsizetype stride, int width, int first, int end)
{
    for (int y = first; y < end; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bits + qsizetype(y) * stride);
        int from = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        if (hasAvx2() && !rowOpaqueAvx2(row, width, from))
            return false;
#endif
        std::uint32_t all = ~std::uint32_t(0);
        for (int x = from; x < width; ++x)
            all &= row[x];
        if (qAlpha(all) != 255)
            return false;
    }
    return true;
}

} // namespace

/// One picture's rows, handed out a band at a time to whoever asks; shared
/// with the helpers, as one may get there after the caller has returned.
/// A helper only takes a band whose source rows are drawn and leaves when
/// none is: it never waits on a pool thread for the caller, whose own
/// drawing may need that thread (the raster engine shares large fills out
/// over the same pool).
struct SeparableGaussianBlurStream::Job {
    const std::uint8_t* in = nullptr;
    qsizetype inStride = 0;
    std::uint8_t* out = nullptr;
    qsizetype outStride = 0;
    int width = 0;
    int height = 0;
    std::vector<std::int16_t> weights;
    std::vector<std::uint8_t> zeros; ///< a row of transparent pixels
    int bandCount = 1;
    QRgb over = 0;

    std::atomic<int> next{0};
    std::atomic<int> drawn{0};   ///< rows of `in` final; released by the caller
    std::atomic<int> helping{0}; ///< helpers started and not yet left
    std::atomic<bool> opaque{true};
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;

    int bandFirst(int band) const { return int(qint64(height) * band / bandCount); }

    /// The band's source rows, a reach below it included, are drawn.
    bool ready(int band) const
    {
        const int reach = int(weights.size() / 2);
        return drawn.load(std::memory_order_acquire) >= std::min(height, bandFirst(band + 1) + reach);
    }

    /// A band that is ready and not yet taken, or -1.
    int take()
    {
        int band = next.load();
        while (band < bandCount && ready(band))
            if (next.compare_exchange_weak(band, band + 1))
                return band;
        return -1;
    }

    void blurBand(int band, std::vector<std::int16_t>& line, std::vector<std::uint64_t>& flat)
    {
        const int reach = int(weights.size() / 2);
        const int n = 4 * width;
        const int pad = 4 * reach;
        line.assign(std::size_t(n + 2 * pad), 0);
        std::vector<const std::uint8_t*> rows(weights.size());
        const int first = bandFirst(band);
        const int end = bandFirst(band + 1);
        if (!rowsOpaque(in, inStride, width, first, end))
            opaque = false;
        // Each source row's blocks, with the taps a reach either side: one
        // colour or not. Past the picture's edges all is transparent.
        const int blocks = (n + kFlatValues - 1) / kFlatValues;
        const int top = first - reach;
        flat.assign(std::size_t(end + reach - top) * std::size_t(blocks), 0);
        for (int y = std::max(0, top); y < std::min(height, end + reach); ++y) {
            const std::uint8_t* row = in + qsizetype(y) * inStride;
            for (int b = 0; b < blocks; ++b) {
                const int from = b * kFlatValues - pad;
                const int to = std::min(n, (b + 1) * kFlatValues) + pad;
                std::uint64_t colour = flatColour(row, std::max(0, from), std::min(n, to));
                if ((from < 0 || to > n) && colour != 0)
                    colour = kNotFlat; // fades into the transparency past the edge
                flat[std::size_t(y - top) * std::size_t(blocks) + std::size_t(b)] = colour;
            }
        }
        const auto flatAt = [&](int y, int b) {
            const std::uint64_t colour = flat[std::size_t(y - top) * std::size_t(blocks) + std::size_t(b)];
            for (int k = -reach; k <= reach && colour != kNotFlat; ++k)
                if (flat[std::size_t(y + k - top) * std::size_t(blocks) + std::size_t(b)] != colour)
                    return kNotFlat;
            return colour;
        };
        QRgb lastColour = 0;
        QRgb lastBlurred = flatBlurred(0, weights.data(), reach);
        // A strip at a time, top to bottom: the source rows a reach either
        // side of a row stay in the nearest cache for the rows below it.
        for (int strip = 0; strip < n; strip += kStripValues) {
            const int stripEnd = std::min(n, strip + kStripValues);
            for (int y = first; y < end; ++y) {
                for (int k = -reach; k <= reach; ++k) // past the edge: transparent
                    rows[std::size_t(k + reach)] =
                        y + k < 0 || y + k >= height ? zeros.data() : in + qsizetype(y + k) * inStride;
                std::uint8_t* outRow = out + qsizetype(y) * outStride;
                // Runs of blocks that are not one colour blurred, the others filled.
                int blurFrom = strip;
                for (int from = strip; from < stripEnd; from += kFlatValues) {
                    const int to = std::min(stripEnd, from + kFlatValues);
                    const std::uint64_t colour = flatAt(y, from / kFlatValues);
                    if (colour == kNotFlat)
                        continue;
                    if (blurFrom < from)
                        blurRow({rows.data(), weights.data(), reach, line.data(), pad, n, outRow, blurFrom, from});
                    if (QRgb(colour) != lastColour) {
                        lastColour = QRgb(colour);
                        lastBlurred = flatBlurred(lastColour, weights.data(), reach);
                    }
                    std::fill(reinterpret_cast<QRgb*>(outRow) + from / 4, reinterpret_cast<QRgb*>(outRow) + to / 4,
                              lastBlurred);
                    blurFrom = to;
                }
                if (blurFrom < stripEnd)
                    blurRow({rows.data(), weights.data(), reach, line.data(), pad, n, outRow, blurFrom, stripEnd});
            }
        }
        for (int y = first; y < end; ++y)
            layOver(out + qsizetype(y) * outStride, width, over);
    }

    /// Blurs the bands that are ready, then returns.
    void work()
    {
        std::vector<std::int16_t> line;
        std::vector<std::uint64_t> flat;
        for (int band = take(); band >= 0; band = take()) {
            blurBand(band, line, flat);
            std::lock_guard lock(mutex);
            if (++done == bandCount)
                changed.notify_all();
        }
    }
};

SeparableGaussianBlurStream::SeparableGaussianBlurStream(const QImage& image, qreal sigma, QRgb over, QThreadPool* pool,
                                                         QImage* memory)
    : m_image(&image), m_job(std::make_shared<Job>())
{
    // No copy is kept: the caller's drawing would detach its picture from
    // the rows read.
    if (image.isNull())
        return;
    if (sigma > 0 && std::isfinite(sigma))
        m_job->weights = weightsFor(sigma);
    m_job->over = over;
    if (m_job->weights.size() < 3 || image.format() != QImage::Format_ARGB32_Premultiplied)
        return; // made whole in finish()
    m_out = memory ? reusedPicture(*memory, image.size()) : QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    m_out.setDevicePixelRatio(image.devicePixelRatio());
    m_job->in = image.constBits();
    m_job->inStride = image.bytesPerLine();
    m_job->out = m_out.bits();
    m_job->outStride = m_out.bytesPerLine();
    m_job->width = image.width();
    m_job->height = image.height();
    m_job->zeros.assign(std::size_t(4 * m_job->width), 0);
    m_streaming = true;

    m_pool = pool ? pool : QThreadPool::globalInstance();
    const int threads = std::clamp(m_pool->maxThreadCount() + 1, 1, kMostThreads);
    m_job->bandCount = std::clamp(m_job->height / kLeastBandRows, 1, threads * kBandsPerThread);
    // While the caller draws, one more helper may take its place.
    m_helpers = std::min(threads, m_job->bandCount);
}

SeparableGaussianBlurStream::~SeparableGaussianBlurStream()
{
    // The helpers read the caller's picture: none may outlive it.
    if (m_streaming && !m_finished)
        finish();
}

void SeparableGaussianBlurStream::rowsDrawn(int rows)
{
    if (!m_streaming)
        return;
    Job& job = *m_job;
    rows = std::min(rows, job.height);
    if (rows <= job.drawn.load(std::memory_order_relaxed))
        return;
    job.drawn.store(rows, std::memory_order_release);
    // Helpers for the bands now ready; only threads free now help, so none
    // waits behind the pool's other work.
    const int ready = [&job] {
        int band = job.next.load();
        while (band < job.bandCount && job.ready(band))
            ++band;
        return band - job.next.load();
    }();
    auto shared = m_job;
    for (int started = 0; started < ready && job.helping.load() < m_helpers; ++started) {
        job.helping.fetch_add(1);
        if (!m_pool->tryStart([shared] {
                shared->work();
                shared->helping.fetch_sub(1);
            })) {
            job.helping.fetch_sub(1);
            break;
        }
    }
}

QImage SeparableGaussianBlurStream::finish(bool* sourceOpaque)
{
    m_finished = true;
    if (!m_streaming) {
        // Nothing to blur: the picture as it is, the colour laid over it.
        QImage out = m_image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (sourceOpaque)
            *sourceOpaque =
                out.isNull() || rowsOpaque(out.constBits(), out.bytesPerLine(), out.width(), 0, out.height());
        if (qAlpha(m_job->over) != 0)
            for (int y = 0; y < out.height(); ++y)
                layOver(out.scanLine(y), out.width(), m_job->over);
        return out;
    }
    // The caller no longer draws: one helper fewer beside it.
    m_helpers = std::max(0, m_helpers - 1);
    rowsDrawn(m_job->height);
    m_job->work();
    // Every band is taken now; the helpers still at one finish it without waiting.
    std::unique_lock lock(m_job->mutex);
    m_job->changed.wait(lock, [this] { return m_job->done == m_job->bandCount; });
    if (sourceOpaque)
        *sourceOpaque = m_job->opaque;
    return m_out;
}

QImage separableGaussianBlurred(const QImage& image, qreal sigma, QThreadPool* pool)
{
    if (!(sigma > 0) || !std::isfinite(sigma) || image.isNull() || weightsFor(sigma).size() < 3)
        return image;
    const QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    SeparableGaussianBlurStream stream(in, sigma, 0, pool);
    return stream.finish();
}

int separableGaussianReach(qreal sigma)
{
    return std::isfinite(sigma) && sigma > 0 ? std::max(1, int(std::ceil(kReachInSigmas * sigma))) : 0;
}

} // namespace velm
