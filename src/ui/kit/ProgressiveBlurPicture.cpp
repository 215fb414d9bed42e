#include "ui/kit/ProgressiveBlurPicture.h"

#include "ui/kit/ProgressiveBlurView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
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

/// Premultiplied pixels as four floats each, in the image's byte order
/// (alpha last).
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Plane() = default;
    Plane(int w, int h) : width(w), height(h), values(std::size_t(w) * std::size_t(h) * 4, 0.f) {}
    std::size_t span() const { return std::size_t(width) * 4; }
    float* line(int y) { return values.data() + std::size_t(y) * span(); }
    const float* line(int y) const { return values.data() + std::size_t(y) * span(); }
};

/// The first `rows` rows of `image`, padded by `pad` transparent pixels on
/// every side and shrunk by `factor` (each pixel the mean of a square).
Plane shrunk(const QImage& image, int rows, int pad, int factor)
{
    const int width = image.width();
    Plane plane((width + 2 * pad) / factor, (rows + 2 * pad) / factor);
    // Pixels past the last whole square are left out, as a shrink does.
    const int used = std::clamp(plane.width * factor - pad, 0, width);
    std::vector<int> columns(static_cast<std::size_t>(used));
    for (int x = 0; x < used; ++x)
        columns[std::size_t(x)] = (x + pad) / factor * 4;
    for (int y = 0; y < rows; ++y) {
        const int to = (y + pad) / factor;
        if (to >= plane.height)
            break;
        const auto* source = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        float* line = plane.line(to);
        for (int x = 0; x < used; ++x) {
            float* px = line + columns[std::size_t(x)];
            const std::uint32_t value = source[x];
            px[0] += float(value & 0xffu);
            px[1] += float((value >> 8) & 0xffu);
            px[2] += float((value >> 16) & 0xffu);
            px[3] += float(value >> 24);
        }
    }
    if (factor > 1) {
        const float weight = 1.f / float(factor * factor);
        for (float& value : plane.values)
            value *= weight;
    }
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

/// The filter down the columns, then along the rows: the rows a block at a
/// time, turned on their side so that they too are swept side by side.
void filter(Plane& plane, float step)
{
    std::vector<float> state;
    sweepLines(plane.values.data(), plane.height, plane.span(), plane.span(), step, state);
    constexpr int kBlock = 16;
    std::vector<float> turned(std::size_t(plane.width) * kBlock * 4);
    for (int top = 0; top < plane.height; top += kBlock) {
        const int rows = std::min(kBlock, plane.height - top);
        const std::size_t span = std::size_t(rows) * 4;
        for (int r = 0; r < rows; ++r) {
            const float* line = plane.line(top + r);
            for (int x = 0; x < plane.width; ++x)
                std::copy_n(line + 4 * x, 4, turned.data() + std::size_t(x) * span + std::size_t(r) * 4);
        }
        sweepLines(turned.data(), plane.width, span, span, step, state);
        for (int r = 0; r < rows; ++r) {
            float* line = plane.line(top + r);
            for (int x = 0; x < plane.width; ++x)
                std::copy_n(turned.data() + std::size_t(x) * span + std::size_t(r) * 4, 4, line + 4 * x);
        }
    }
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

/// One layer's blur of the first rows of an image (what lies further down
/// reaches them only across the padding's distance), read back pixel by
/// pixel at the image's size.
class BlurredLayer {
public:
    BlurredLayer(const QImage& image, const Plan& plan, int rows)
        : m_plan(plan), m_plane(shrunk(image, std::min(image.height(), rows + plan.pad), plan.pad, plan.factor)),
          m_between(m_plane.span())
    {
        filter(m_plane, plan.step);
        m_columns.reserve(std::size_t(image.width()));
        for (int x = 0; x < image.width(); ++x)
            m_columns.push_back(tapFor(x, plan.pad, plan.factor, m_plane.width));
    }

    /// Row `y` of the blurred image, four floats a pixel.
    void row(int y, float* __restrict out)
    {
        const Tap row = tapFor(y, m_plan.pad, m_plan.factor, m_plane.height);
        const float* __restrict upper = m_plane.line(row.first);
        const float* __restrict lower = m_plane.line(row.second);
        float* __restrict between = m_between.data();
        const float down = row.weight;
        for (std::size_t i = 0; i < m_plane.span(); ++i)
            between[i] = upper[i] + down * (lower[i] - upper[i]);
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
    Plan m_plan;
    Plane m_plane;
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
    BlurredLayer layer(source, plan, source.height());
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    std::vector<float> row(std::size_t(source.width()) * 4);
    for (int y = 0; y < source.height(); ++y) {
        layer.row(y, row.data());
        packRow(row.data(), out, y);
    }
    return out;
}

QImage ProgressiveBlurPicture::compose(const QImage& backdrop, qreal maxRadius, int layerCount)
{
    if (backdrop.isNull())
        return backdrop;
    const QImage source = backdrop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    const qreal dpr = source.devicePixelRatio();
    const int count = std::max(layerCount, 1);
    const std::vector<qreal> radii = ProgressiveBlurView::layerRadii(maxRadius, count);

    struct Layer {
        std::array<qreal, 3> stops;
        std::optional<BlurredLayer> blurred; ///< none: the backdrop itself
    };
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
            layer.blurred.emplace(source, plan, rows);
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
