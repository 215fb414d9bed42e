#include "LoudnessCore.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmoloudness {

namespace {

constexpr std::size_t kOversampling = 4;
constexpr std::size_t kChunk = 4096; // oversampled positions per task
constexpr std::ptrdiff_t kHalfWidth = 4; // 9-position moving average

/// One centred 9-position average over [from, to) of `previous`, which holds
/// the positions [prevFrom, prevTo); positions outside [0, total) count as 0.
void averagePass(const std::vector<double>& previous, std::ptrdiff_t prevFrom, std::vector<double>& out,
                 std::ptrdiff_t from, std::ptrdiff_t to, std::ptrdiff_t total)
{
    out.assign(std::size_t(to - from), 0.0);
    for (std::ptrdiff_t m = from; m < to; ++m) {
        double sum = 0;
        for (std::ptrdiff_t k = m - kHalfWidth; k <= m + kHalfWidth; ++k) {
            if (k >= 0 && k < total)
                sum += previous[std::size_t(k - prevFrom)];
        }
        out[std::size_t(m - from)] = sum / 9.0;
    }
}

} // namespace

double truePeakBound()
{
    // Three 9-tap moving averages in series make a 25-tap filter; the peak
    // can at most grow by 4 x the largest of its four phase sums.
    std::vector<double> taps{1.0};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> next(taps.size() + 8, 0.0);
        for (std::size_t i = 0; i < taps.size(); ++i)
            for (std::size_t k = 0; k < 9; ++k)
                next[i + k] += taps[i] / 9.0;
        taps = std::move(next);
    }
    double largest = 0;
    for (std::size_t phase = 0; phase < kOversampling; ++phase) {
        double sum = 0;
        for (std::size_t i = phase; i < taps.size(); i += kOversampling)
            sum += taps[i];
        largest = std::max(largest, sum);
    }
    return double(kOversampling) * largest;
}

double estimateTruePeak(DspWorkerPool& pool, const double* samples, std::size_t n)
{
    if (samples == nullptr || n <= 2)
        return 0;
    // The signal is taken as zero outside its ends, so the first and last
    // samples weigh like every other one.
    const auto total = std::ptrdiff_t(n * kOversampling);
    const std::size_t chunks = (std::size_t(total) + kChunk - 1) / kChunk;
    std::vector<double> peaks(chunks, 0.0);
    struct Context {
        const double* samples;
        std::ptrdiff_t total;
        double* peaks;
    } context{samples, total, peaks.data()};

    pool.parallel_for(
        chunks,
        [](void* raw, std::size_t chunk) {
            const auto& c = *static_cast<Context*>(raw);
            const auto from = std::ptrdiff_t(chunk * kChunk);
            const auto to = std::min(c.total, from + std::ptrdiff_t(kChunk));
            const auto clip = [&](std::ptrdiff_t m) { return std::clamp<std::ptrdiff_t>(m, 0, c.total); };

            const std::ptrdiff_t uFrom = clip(from - 3 * kHalfWidth), uTo = clip(to + 3 * kHalfWidth);
            std::vector<double> upsampled(std::size_t(uTo - uFrom), 0.0);
            for (std::ptrdiff_t m = uFrom; m < uTo; ++m) {
                if (m % std::ptrdiff_t(kOversampling) == 0)
                    upsampled[std::size_t(m - uFrom)] = double(kOversampling) * c.samples[m / kOversampling];
            }
            std::vector<double> pass1, pass2, pass3;
            const std::ptrdiff_t p1From = clip(from - 2 * kHalfWidth), p1To = clip(to + 2 * kHalfWidth);
            averagePass(upsampled, uFrom, pass1, p1From, p1To, c.total);
            const std::ptrdiff_t p2From = clip(from - kHalfWidth), p2To = clip(to + kHalfWidth);
            averagePass(pass1, p1From, pass2, p2From, p2To, c.total);
            averagePass(pass2, p2From, pass3, from, to, c.total);
            double peak = 0;
            for (double v : pass3)
                peak = std::max(peak, std::abs(v));
            c.peaks[chunk] = peak;
        },
        &context);
    return *std::max_element(peaks.begin(), peaks.end());
}

} // namespace velmoloudness
