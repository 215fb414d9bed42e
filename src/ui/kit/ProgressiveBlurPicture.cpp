#include "ui/kit/ProgressiveBlurPicture.h"

#include "ui/kit/ProgressiveBlurView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velm {

namespace {

/// gaussianBlurred's radius to the blur effect's, and the effect's radius
/// to the distance (in pixels) at which its filter has let a pixel fade to
/// kCutOff; the effect also pads the picture by that distance plus one.
constexpr qreal kEffectScale = 2;
constexpr qreal kReachScale = 2.5;
constexpr qreal kCutOff = 2.0 / 255;
/// A layer is blurred on a copy shrunk by a power of two while the filter's
/// reach on the copy stays at least this many pixels: the blur then hides
/// the shrinking, and a wide blur costs what a narrow one does.
constexpr qreal kShrunkReach = 3;

/// How one radius is blurred.
struct Plan {
    bool sharp = true;
    int pad = 0;
    int factor = 1;
    float step = 1; ///< how far the filter moves towards each new pixel
};

Plan planFor(qreal radius)
{
    Plan plan;
    const qreal effect = kEffectScale * radius;
    // The effect leaves a picture sharp up to a radius of one.
    if (!(effect > 1))
        return plan;
    const qreal reach = kReachScale * effect;
    plan.sharp = false;
    plan.pad = int(std::ceil(reach + 1));
    plan.factor = reach >= 4 ? 2 : 1;
    while (reach / (4 * plan.factor) >= kShrunkReach)
        plan.factor *= 2;
    // Two rounds of the filter, each over half the reach.
    const qreal filterReach = reach / plan.factor / 2;
    plan.step = float(1 - std::pow(kCutOff, 1 / filterReach));
    return plan;
}

/// Float buffers of planes that are gone, for the next planes: freshly
/// allocated, buffers this size are memory the system hands over a page at
/// a time, which cost more than the blur itself.
struct Spares {
    std::vector<std::vector<float>> buffers;

    std::vector<float> take(std::size_t size)
    {
        auto best = buffers.end();
        for (auto it = buffers.begin(); it != buffers.end(); ++it) {
            if (it->capacity() >= size && (best == buffers.end() || it->capacity() < best->capacity()))
                best = it;
        }
        std::vector<float> buffer;
        if (best != buffers.end()) {
            buffer = std::move(*best);
            buffers.erase(best);
        }
        buffer.assign(size, 0.f);
        return buffer;
    }

    void give(std::vector<float>&& buffer)
    {
        if (buffer.capacity() > 0)
            buffers.push_back(std::move(buffer));
    }
};

/// Premultiplied pixels as four floats each, in the image's byte order
/// (alpha last); the buffer goes back to its spares with the plane.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Plane() = default;
    Plane(int w, int h, Spares& spares)
        : width(w), height(h), values(spares.take(std::size_t(w) * std::size_t(h) * 4)), m_spares(&spares)
    {
    }
    Plane(Plane&& other) noexcept
        : width(other.width), height(other.height), values(std::move(other.values)),
          m_spares(std::exchange(other.m_spares, nullptr))
    {
    }
    Plane& operator=(Plane&& other) noexcept
    {
        release();
        width = other.width;
        height = other.height;
        values = std::move(other.values);
        m_spares = std::exchange(other.m_spares, nullptr);
        return *this;
    }
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;
    ~Plane() { release(); }

    std::size_t span() const { return std::size_t(width) * 4; }
    float* line(int y) { return values.data() + std::size_t(y) * span(); }
    const float* line(int y) const { return values.data() + std::size_t(y) * span(); }

private:
    void release()
    {
        if (m_spares)
            m_spares->give(std::move(values));
        m_spares = nullptr;
    }

    Spares* m_spares = nullptr;
};

/// The image as floats, and shrunk by 2, 4, 8... (each pixel the mean of a
/// square, transparency beyond the image's edges), each size at the offsets
/// the layers' paddings put its squares at, made once for all the layers
/// that use it: a shrunk copy is made from the copy half as shrunk.
class Pyramid {
public:
    Pyramid(const QImage& image, Spares& spares) : m_image(image), m_spares(spares) {}

    /// The image shrunk by `factor`, its squares starting `phase` pixels
    /// before the image's top left corner (0 <= phase < factor).
    const Plane& level(int factor, int phase)
    {
        for (const Level& known : m_levels)
            if (known.factor == factor && known.phase == phase)
                return known.plane;
        Plane plane;
        if (factor == 1) {
            plane = unpacked();
        } else {
            const int half = factor / 2;
            const int parentPhase = phase % half;
            plane = halved(level(half, parentPhase), (phase - parentPhase) / half);
        }
        m_levels.push_back({factor, phase, std::move(plane)});
        return m_levels.back().plane;
    }

private:
    struct Level {
        int factor;
        int phase;
        Plane plane;
    };

    Plane unpacked() const
    {
        Plane plane(m_image.width(), m_image.height(), m_spares);
        for (int y = 0; y < plane.height; ++y) {
            const auto* source = reinterpret_cast<const std::uint32_t*>(m_image.constScanLine(y));
            float* line = plane.line(y);
            for (int x = 0; x < plane.width; ++x) {
                const std::uint32_t value = source[x];
                line[4 * x] = float(value & 0xffu);
                line[4 * x + 1] = float((value >> 8) & 0xffu);
                line[4 * x + 2] = float((value >> 16) & 0xffu);
                line[4 * x + 3] = float(value >> 24);
            }
        }
        return plane;
    }

    /// Each pixel the mean of the parent's pixels 2j - lead and the next,
    /// across and down.
    Plane halved(const Plane& parent, int lead)
    {
        Plane plane((parent.width + lead + 1) / 2, (parent.height + lead + 1) / 2, m_spares);
        std::vector<float> zero(parent.span(), 0.f);
        const auto parentLine = [&](int y) { return y >= 0 && y < parent.height ? parent.line(y) : zero.data(); };
        for (int y = 0; y < plane.height; ++y) {
            const float* __restrict upper = parentLine(2 * y - lead);
            const float* __restrict lower = parentLine(2 * y - lead + 1);
            float* __restrict line = plane.line(y);
            for (int x = 0; x < plane.width; ++x) {
                const int left = 2 * x - lead;
                const int right = left + 1;
                float* to = line + 4 * x;
                for (int c = 0; c < 4; ++c) {
                    float sum = 0;
                    if (left >= 0)
                        sum += upper[4 * left + c] + lower[4 * left + c];
                    if (right < parent.width)
                        sum += upper[4 * right + c] + lower[4 * right + c];
                    to[c] = 0.25f * sum;
                }
            }
        }
        return plane;
    }

    const QImage& m_image;
    Spares& m_spares;
    std::deque<Level> m_levels; ///< a deque: the planes handed out stay put
};

/// The first `rows` rows of the image, padded by `pad` transparent pixels
/// on every side and shrunk by `factor`.
Plane padded(Pyramid& pyramid, Spares& spares, int rows, int pad, int factor)
{
    const int phase = pad % factor;
    const Plane& level = pyramid.level(factor, phase);
    const int margin = (pad - phase) / factor;
    const int used = std::min(level.height, (rows + phase + factor - 1) / factor);
    Plane plane(level.width + 2 * margin, used + 2 * margin, spares);
    for (int y = 0; y < used; ++y)
        std::copy_n(level.line(y), level.span(), plane.line(y + margin) + 4 * margin);
    return plane;
}

/// One step of the filter for each float of a line: the state moves
/// towards the line's value, and the line takes the state. Four floats at
/// a time, written out, so that the compiler does each four as one.
void sweepLine(float* __restrict line, float* __restrict state, std::size_t span, float step)
{
    for (std::size_t i = 0; i + 4 <= span; i += 4) {
        state[i] += step * (line[i] - state[i]);
        state[i + 1] += step * (line[i + 1] - state[i + 1]);
        state[i + 2] += step * (line[i + 2] - state[i + 2]);
        state[i + 3] += step * (line[i + 3] - state[i + 3]);
        line[i] = state[i];
        line[i + 1] = state[i + 1];
        line[i + 2] = state[i + 2];
        line[i + 3] = state[i + 3];
    }
}

/// Two rounds of a forward and a backward sweep of the exponential filter
/// over `count` lines of `span` floats, `stride` floats apart: it filters
/// along the order of the lines, each float on its own, so that the work of
/// one line is independent arithmetic the processor does side by side.
void sweepLines(float* first, int count, std::size_t stride, std::size_t span, float step, std::vector<float>& state)
{
    if (count <= 0)
        return;
    state.assign(span, 0.f);
    for (int round = 0; round < 2; ++round) {
        std::fill(state.begin(), state.end(), 0.f);
        for (int index = 0; index < count; ++index)
            sweepLine(first + std::size_t(index) * stride, state.data(), span, step);
        for (int index = count - 2; index >= 0; --index)
            sweepLine(first + std::size_t(index) * stride, state.data(), span, step);
    }
}

/// One step of the filter on one pixel.
inline void stepPixel(float* __restrict px, float* __restrict state, float step)
{
    state[0] += step * (px[0] - state[0]);
    state[1] += step * (px[1] - state[1]);
    state[2] += step * (px[2] - state[2]);
    state[3] += step * (px[3] - state[3]);
    px[0] = state[0];
    px[1] = state[1];
    px[2] = state[2];
    px[3] = state[3];
}

/// Two rounds of the filter along `Rows` rows at once: each row's sweep
/// waits on its own last step, so several rows keep the processor busy.
template<int Rows>
void sweepRows(Plane& plane, int top, float step)
{
    float* lines[Rows];
    for (int r = 0; r < Rows; ++r)
        lines[r] = plane.line(top + r);
    for (int round = 0; round < 2; ++round) {
        float state[Rows][4] = {};
        for (int x = 0; x < plane.width; ++x)
            for (int r = 0; r < Rows; ++r)
                stepPixel(lines[r] + 4 * x, state[r], step);
        for (int x = plane.width - 2; x >= 0; --x)
            for (int r = 0; r < Rows; ++r)
                stepPixel(lines[r] + 4 * x, state[r], step);
    }
}

/// The filter down the columns, then along the rows.
void filter(Plane& plane, float step)
{
    std::vector<float> state;
    sweepLines(plane.values.data(), plane.height, plane.span(), plane.span(), step, state);
    int top = 0;
    for (; top + 4 <= plane.height; top += 4)
        sweepRows<4>(plane, top, step);
    for (; top < plane.height; ++top)
        sweepRows<1>(plane, top, step);
}

/// Where image pixel `index` falls on a plane padded by `pad` and shrunk by
/// `factor`: the two plane pixels around its centre and the second's weight.
struct Tap {
    int first = 0;
    int second = 0;
    float weight = 0;
};

Tap tapFor(int index, int pad, int factor, int size)
{
    const double at = (index + pad + 0.5) / factor - 0.5;
    const int first = int(std::floor(at));
    Tap tap;
    tap.first = std::clamp(first, 0, size - 1);
    tap.second = std::clamp(first + 1, 0, size - 1);
    tap.weight = float(at - first);
    return tap;
}

/// What the filter's two rounds each way make of one pixel, at distances
/// 0 to kShortReach along a line; the rest (a thousandth or less for the
/// steps of unshrunk layers) is left out and the taps scaled to sum to one.
constexpr int kShortReach = 2;

std::array<float, kShortReach + 1> shortTaps(float step)
{
    constexpr int kCentre = 4 * kShortReach;
    std::vector<float> line(2 * kCentre + 1, 0.f);
    line[kCentre] = 1;
    for (int round = 0; round < 2; ++round) {
        float state = 0;
        for (float& value : line)
            value = state += step * (value - state);
        for (int i = int(line.size()) - 2; i >= 0; --i)
            line[std::size_t(i)] = state += step * (line[std::size_t(i)] - state);
    }
    std::array<float, kShortReach + 1> taps{};
    float sum = 0;
    for (int k = 0; k <= kShortReach; ++k) {
        // The sweeps are not quite even-handed: both sides, averaged.
        taps[std::size_t(k)] = (line[std::size_t(kCentre + k)] + line[std::size_t(kCentre - k)]) / 2;
        sum += k == 0 ? taps[0] : 2 * taps[std::size_t(k)];
    }
    for (float& tap : taps)
        tap /= sum;
    return taps;
}

/// One layer's blur of the first rows of an image (what lies further down
/// reaches them only across the padding's distance), read back row by row
/// at the image's size. An unshrunk layer's filter reaches a pixel or two:
/// it is applied to each row as it is read, from short taps.
class BlurredLayer {
public:
    BlurredLayer(const QImage& image, Pyramid& pyramid, Spares& spares, const Plan& plan, int rows) : m_image(image), m_plan(plan)
    {
        if (plan.factor == 1) {
            m_taps = shortTaps(plan.step);
            m_between.resize(std::size_t(image.width() + 2 * kShortReach) * 4);
            return;
        }
        m_plane = padded(pyramid, spares, std::min(image.height(), rows + plan.pad), plan.pad, plan.factor);
        m_between.resize(m_plane.span());
        filter(m_plane, plan.step);
        m_columns.reserve(std::size_t(image.width()));
        for (int x = 0; x < image.width(); ++x)
            m_columns.push_back(tapFor(x, plan.pad, plan.factor, m_plane.width));
    }

    /// Row `y` of the blurred image, four floats a pixel.
    void row(int y, float* __restrict out)
    {
        if (m_plan.factor == 1) {
            shortRow(y, out);
            return;
        }
        const Tap row = tapFor(y, m_plan.pad, m_plan.factor, m_plane.height);
        const float* __restrict upper = m_plane.line(row.first);
        const float* __restrict lower = m_plane.line(row.second);
        float* __restrict between = m_between.data();
        const float down = row.weight;
        for (std::size_t i = 0; i + 4 <= m_plane.span(); i += 4) {
            between[i] = upper[i] + down * (lower[i] - upper[i]);
            between[i + 1] = upper[i + 1] + down * (lower[i + 1] - upper[i + 1]);
            between[i + 2] = upper[i + 2] + down * (lower[i + 2] - upper[i + 2]);
            between[i + 3] = upper[i + 3] + down * (lower[i + 3] - upper[i + 3]);
        }
        const Tap* taps = m_columns.data();
        for (std::size_t x = 0; x < m_columns.size(); ++x) {
            const float* a = between + 4 * taps[x].first;
            const float* b = between + 4 * taps[x].second;
            const float across = taps[x].weight;
            float* to = out + 4 * x;
            to[0] = a[0] + across * (b[0] - a[0]);
            to[1] = a[1] + across * (b[1] - a[1]);
            to[2] = a[2] + across * (b[2] - a[2]);
            to[3] = a[3] + across * (b[3] - a[3]);
        }
    }

private:
    void shortRow(int y, float* __restrict out)
    {
        const int width = m_image.width();
        // Padded by kShortReach transparent pixels each side.
        float* __restrict between = m_between.data() + 4 * kShortReach;
        std::fill(m_between.begin(), m_between.end(), 0.f);
        for (int k = -kShortReach; k <= kShortReach; ++k) {
            const int from = y + k;
            if (from < 0 || from >= m_image.height())
                continue;
            const float tap = m_taps[std::size_t(std::abs(k))];
            const auto* source = reinterpret_cast<const std::uint32_t*>(m_image.constScanLine(from));
            for (int x = 0; x < width; ++x) {
                const std::uint32_t value = source[x];
                float* to = between + 4 * x;
                to[0] += tap * float(value & 0xffu);
                to[1] += tap * float((value >> 8) & 0xffu);
                to[2] += tap * float((value >> 16) & 0xffu);
                to[3] += tap * float(value >> 24);
            }
        }
        const float centre = m_taps[0], near = m_taps[1], far = m_taps[2];
        static_assert(kShortReach == 2);
        for (int x = 0; x < width; ++x) {
            const float* at = between + 4 * x;
            float* to = out + 4 * x;
            for (int c = 0; c < 4; ++c)
                to[c] = centre * at[c] + near * (at[c - 4] + at[c + 4]) + far * (at[c - 8] + at[c + 8]);
        }
    }

    const QImage& m_image;
    Plan m_plan;
    Plane m_plane;
    std::array<float, kShortReach + 1> m_taps{};
    std::vector<Tap> m_columns;
    std::vector<float> m_between;
};

void unpackRow(const QImage& image, int y, float* out)
{
    const auto* source = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = float((source[x] >> (8 * c)) & 0xffu);
}

std::uint32_t level(float value, std::uint32_t ceiling)
{
    return std::min(ceiling, std::uint32_t(std::max(value, 0.f) + 0.5f));
}

void packRow(const float* in, QImage& image, int y)
{
    auto* target = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        const float* px = in + 4 * x;
        const std::uint32_t alpha = level(px[3], 255);
        // Rounding must not leave a colour above its alpha.
        target[x] = alpha << 24 | level(px[2], alpha) << 16 | level(px[1], alpha) << 8 | level(px[0], alpha);
    }
}

/// `layer`, as far as its mask shows it, over what lies in `composed`.
void layOver(const float* __restrict layer, float mask, float* __restrict composed, std::size_t span)
{
    const float scale = mask / 255.f;
    for (std::size_t x = 0; x + 4 <= span; x += 4) {
        const float keep = 1 - scale * layer[x + 3];
        composed[x] = mask * layer[x] + keep * composed[x];
        composed[x + 1] = mask * layer[x + 1] + keep * composed[x + 1];
        composed[x + 2] = mask * layer[x + 2] + keep * composed[x + 2];
        composed[x + 3] = mask * layer[x + 3] + keep * composed[x + 3];
    }
}

/// How much of a layer shows at `location` (0 top, 1 bottom) of the strip.
float maskAt(const std::array<qreal, 3>& stops, qreal location)
{
    const qreal opaqueTo = stops[1];
    const qreal clearFrom = std::max(stops[2], stops[1]);
    if (location <= opaqueTo)
        return 1;
    if (location >= clearFrom)
        return 0;
    return float(1 - (location - opaqueTo) / (clearFrom - opaqueTo));
}

} // namespace

QImage ProgressiveBlurPicture::blurred(const QImage& image, qreal radius)
{
    const Plan plan = planFor(radius);
    if (image.isNull() || plan.sharp)
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Spares spares;
    Pyramid pyramid(source, spares);
    BlurredLayer layer(source, pyramid, spares, plan, source.height());
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    std::vector<float> row(std::size_t(source.width()) * 4);
    for (int y = 0; y < source.height(); ++y) {
        layer.row(y, row.data());
        packRow(row.data(), out, y);
    }
    return out;
}

struct ProgressiveBlurPicture::Workspace {
    Spares spares;
};

ProgressiveBlurPicture::ProgressiveBlurPicture(qreal maxRadius, int layerCount)
    : m_maxRadius(maxRadius), m_layerCount(std::max(layerCount, 1)), m_workspace(std::make_unique<Workspace>())
{
}

ProgressiveBlurPicture::~ProgressiveBlurPicture() = default;

void ProgressiveBlurPicture::releaseWorkingMemory()
{
    m_workspace->spares.buffers = {};
}

std::size_t ProgressiveBlurPicture::workingMemoryBytes() const
{
    std::size_t bytes = 0;
    for (const std::vector<float>& buffer : m_workspace->spares.buffers)
        bytes += buffer.capacity() * sizeof(float);
    return bytes;
}

QImage ProgressiveBlurPicture::compose(const QImage& backdrop)
{
    if (backdrop.isNull())
        return backdrop;
    const QImage source = backdrop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    const qreal dpr = source.devicePixelRatio();
    const int count = m_layerCount;
    const std::vector<qreal> radii = ProgressiveBlurView::layerRadii(m_maxRadius, count);

    struct Layer {
        std::array<qreal, 3> stops;
        std::optional<BlurredLayer> blurred; ///< none: the backdrop itself
    };
    Spares& spares = m_workspace->spares;
    Pyramid pyramid(source, spares);
    std::vector<Layer> layers;
    layers.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Layer layer{ProgressiveBlurView::maskLocations(i, count), std::nullopt};
        // Only the rows from the top to where the layer's mask clears.
        int rows = 0;
        while (rows < height && maskAt(layer.stops, (rows + 0.5) / height) > 0)
            ++rows;
        if (rows == 0)
            continue;
        if (const Plan plan = planFor(radii[std::size_t(i)] * dpr); !plan.sharp)
            layer.blurred.emplace(source, pyramid, spares, plan, rows);
        layers.push_back(std::move(layer));
    }

    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    const std::size_t span = std::size_t(width) * 4;
    std::vector<float> composed(span), row(span);
    for (int y = 0; y < height; ++y) {
        std::fill(composed.begin(), composed.end(), 0.f);
        for (Layer& layer : layers) {
            const float mask = maskAt(layer.stops, (y + 0.5) / height);
            if (mask <= 0)
                continue;
            if (layer.blurred)
                layer.blurred->row(y, row.data());
            else
                unpackRow(source, y, row.data());
            layOver(row.data(), mask, composed.data(), span);
        }
        packRow(composed.data(), out, y);
    }
    return out;
}

} // namespace velm
