/*
 * Runs a conformer encoder and a greedy text decoder on the CPU, reading the weights by position
 * from one flat list of arrays. A cursor over that list hands out the next array on request, so
 * the order of the takes is the contract with whoever built the list. referenceEncoder halves time
 * and features three times, then sends each batch row on its own through the conformer layers.
 * referenceGenerate uses those rows as cross-attention memory and picks one token at a time.
 * Packed weights are recognised by their handle and unpacked to doubles wherever refWeight reads
 * them.
 */
#include "ReferenceModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Vec = std::vector<double>;

// Widens float32 data to double. The element type is not checked, so a packed weight has to go
// through refWeight instead.
Vec vec(const cohere_array* array)
{
    const auto* data = static_cast<const float*>(cohere_array_data(array));
    return Vec(data, data + cohere_array_size(array));
}

// Weights are stored [out, in], so w.cols must match the input width and w.rows becomes the output
// width. A null bias stands for zero.
RefMatrix linear(const RefMatrix& x, const RefMatrix& w, const Vec* bias)
{
    if (w.cols != x.cols)
        throw std::runtime_error("reference: linear width mismatch");
    RefMatrix y(x.rows, w.rows);
    for (int64_t r = 0; r < x.rows; ++r)
        for (int64_t o = 0; o < w.rows; ++o) {
            double acc = bias ? (*bias)[static_cast<size_t>(o)] : 0.0;
            for (int64_t i = 0; i < x.cols; ++i)
                acc += x(r, i) * w(o, i);
            y(r, o) = acc;
        }
    return y;
}

// A cursor over the shared list. It keeps references, so the list and the map must outlive it,
// while a copy advances independently of its source.
struct Weights {
    const std::vector<const cohere_array*>& list;
    const RefQuantMap& quant;
    size_t next;

    // at() throws when the takes run past the end, which turns a list that is too short into an
    // error rather than a bad read.
    const cohere_array* take() { return list.at(next++); }
    RefMatrix linear(const RefMatrix& x)
    {
        // The bias sits before its weight in the list, and taking it in its own statement fixes
        // that order.
        const Vec bias = vec(take());
        return ::linear(x, refWeight(take(), quant), &bias);
    }
};

// Normalises each row by its own mean and variance, dividing by the full column count. The 1e-5
// inside the root keeps a constant row from dividing by zero.
RefMatrix layerNorm(const RefMatrix& x, const Vec& bias, const Vec& weight)
{
    RefMatrix y(x.rows, x.cols);
    for (int64_t r = 0; r < x.rows; ++r) {
        double mean = 0, variance = 0;
        for (int64_t c = 0; c < x.cols; ++c)
            mean += x(r, c) / static_cast<double>(x.cols);
        for (int64_t c = 0; c < x.cols; ++c)
            variance += (x(r, c) - mean) * (x(r, c) - mean) / static_cast<double>(x.cols);
        for (int64_t c = 0; c < x.cols; ++c)
            y(r, c) = (x(r, c) - mean) / std::sqrt(variance + 1e-5) * weight[static_cast<size_t>(c)] +
                      bias[static_cast<size_t>(c)];
    }
    return y;
}

RefMatrix layerNorm(const RefMatrix& x, Weights& w)
{
    // Two separate statements, because the evaluation order of two take() calls inside one
    // argument list is not fixed by the language.
    const Vec bias = vec(w.take());
    const Vec weight = vec(w.take());
    return layerNorm(x, bias, weight);
}

double sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

void silu(RefMatrix& x)
{
    for (double& value : x.v)
        value *= sigmoid(value);
}

void add(RefMatrix& x, const RefMatrix& y, double factor = 1.0)
{
    for (size_t i = 0; i < x.v.size(); ++i)
        x.v[i] += factor * y.v[i];
}

RefMatrix columns(const RefMatrix& x, int64_t first, int64_t count)
{
    RefMatrix y(x.rows, count);
    for (int64_t r = 0; r < x.rows; ++r)
        for (int64_t c = 0; c < count; ++c)
            y(r, c) = x(r, first + c);
    return y;
}

/// softmax(q k^T scale + mask) v; mask is [q rows, k rows].
RefMatrix attention(const RefMatrix& q, const RefMatrix& k, const RefMatrix& v, double scale, const RefMatrix& mask)
{
    // The mask is added to the scores, so -1e9 removes a key by driving its weight to zero, and a
    // caller may also pass further score terms through it.
    RefMatrix out(q.rows, v.cols);
    for (int64_t i = 0; i < q.rows; ++i) {
        Vec scores(static_cast<size_t>(k.rows));
        for (int64_t j = 0; j < k.rows; ++j) {
            double dot = 0;
            for (int64_t c = 0; c < q.cols; ++c)
                dot += q(i, c) * k(j, c);
            scores[static_cast<size_t>(j)] = dot * scale + mask(i, j);
        }
        // Subtracting the peak makes the largest exponent 0, so exp cannot overflow and sum is at
        // least 1. Scores 2 and 2 - 1e9 become weights 1 and 0. If every key is masked, the -1e9
        // cancels out and the result stays finite.
        const double peak = *std::max_element(scores.begin(), scores.end());
        double sum = 0;
        for (double& s : scores)
            sum += (s = std::exp(s - peak));
        for (int64_t j = 0; j < k.rows; ++j)
            for (int64_t c = 0; c < v.cols; ++c)
                out(i, c) += scores[static_cast<size_t>(j)] / sum * v(j, c);
    }
    return out;
}

// Channels vary fastest, then width, height and batch. Height is time and width is the feature
// axis.
struct Map4 { // [batch, height, width, channels]
    int64_t b, h, w, c;
    Vec v;
    double& at(int64_t i, int64_t y, int64_t x, int64_t ch)
    {
        return v[static_cast<size_t>(((i * h + y) * w + x) * c + ch)];
    }
};

// A 3x3 convolution with stride 2 and one row or column of zero padding on each side. Sizes go
// from n to (n - 1) / 2 + 1, so 5 gives 3 and 4 gives 2. Each output channel has a single 3x3
// kernel: with one input channel they all read it, otherwise channel c reads input channel c, and
// the two channel counts must agree.
Map4 conv3x3(Map4& in, const Vec& weight, const Vec& bias, const std::vector<int32_t>& lengths, bool relu)
{
    const int64_t channels = static_cast<int64_t>(bias.size());
    Map4 out{in.b, (in.h - 1) / 2 + 1, (in.w - 1) / 2 + 1, channels, {}};
    out.v.assign(static_cast<size_t>(out.b * out.h * out.w * channels), 0.0);
    for (int64_t i = 0; i < in.b; ++i)
        for (int64_t y = 0; y < out.h; ++y)
            for (int64_t x = 0; x < out.w; ++x)
                for (int64_t c = 0; c < channels; ++c) {
                    double acc = bias[static_cast<size_t>(c)];
                    for (int64_t dy = 0; dy < 3; ++dy)
                        for (int64_t dx = 0; dx < 3; ++dx) {
                            // Output row 0 covers input rows -1, 0 and 1, and output row 1 covers
                            // 1, 2 and 3.
                            const int64_t sy = 2 * y - 1 + dy;
                            const int64_t sx = 2 * x - 1 + dx;
                            // Rows at or beyond this batch entry's length count as zero, just like
                            // the border, so padding frames cannot leak into real ones.
                            if (sy < 0 || sy >= std::min<int64_t>(in.h, lengths[static_cast<size_t>(i)]) || sx < 0 ||
                                sx >= in.w)
                                continue;
                            acc += in.at(i, sy, sx, in.c == 1 ? 0 : c) *
                                   weight[static_cast<size_t>((c * 3 + dy) * 3 + dx)];
                        }
                    out.at(i, y, x, c) = relu ? std::max(acc, 0.0) : acc;
                }
    return out;
}

void pointwiseRelu(Map4& x, const Vec& bias, const RefMatrix& weight)
{
    // A 1x1 convolution is a linear map over channels, so each position becomes a matrix row.
    // Padding positions pick up the bias here, and the next convolution masks them again by
    // length.
    RefMatrix flat(x.b * x.h * x.w, x.c);
    flat.v = x.v;
    const RefMatrix y = linear(flat, weight, &bias);
    x.c = y.cols;
    x.v = y.v;
    for (double& value : x.v)
        value = std::max(value, 0.0);
}

std::vector<int32_t> truncate(const Vec& lengths)
{
    std::vector<int32_t> out;
    for (double length : lengths)
        out.push_back(static_cast<int32_t>(length));
    return out;
}

/// The relative shift as the model writes it: pad one zero in front of the
/// last axis, view [P + 1, T], drop the first row, view [T, P], keep T columns.
RefMatrix relativeShift(const RefMatrix& bd)
{
    // With T = 2 and P = 3, rows a b c and d e f become 0 a b c 0 d e f. Dropping two values
    // leaves b c 0 d e f, which read in threes and cut to two columns gives b c and d e. In
    // general out(i, j) is bd(i, T - 1 - i + j) when P is 2T - 1.
    const int64_t t = bd.rows;
    const int64_t p = bd.cols;
    Vec padded;
    for (int64_t i = 0; i < t; ++i) {
        padded.push_back(0.0);
        for (int64_t j = 0; j < p; ++j)
            padded.push_back(bd(i, j));
    }
    const Vec dropped(padded.begin() + t, padded.end());
    RefMatrix out(t, t);
    for (int64_t i = 0; i < t; ++i)
        for (int64_t j = 0; j < t; ++j)
            out(i, j) = dropped[static_cast<size_t>(i * p + j)];
    return out;
}

// Updates x in place: half-step feed-forward, self-attention, convolution, second half-step
// feed-forward, then a final norm. Each of the first four normalises its own input and adds its
// result back to x.
void conformerLayer(RefMatrix& x, Weights& w, const RefMatrix& window, int heads, int64_t length)
{
    const int64_t frames = x.rows;
    const int64_t width = x.cols;
    // The list order differs from the order of use, so all 39 arrays are taken first and addressed
    // by index. This also leaves the cursor exactly at the next layer. Positions 0 to 9 belong to
    // the convolution module, 10 to 17 to the feed-forwards, 18 to 27 to the five norms and 28 to
    // 38 to attention.
    std::vector<const cohere_array*> a(39);
    for (auto& array : a)
        array = w.take();
    // biasIndex names the bias and the weight follows it. The weight's own handle goes to
    // refWeight, since the quantisation map is keyed by handle.
    const auto lin = [&](const RefMatrix& in, int biasIndex) {
        const Vec bias = vec(a[static_cast<size_t>(biasIndex)]);
        return linear(in, refWeight(a[static_cast<size_t>(biasIndex + 1)], w.quant), &bias);
    };
    const auto norm = [&](const RefMatrix& in, int biasIndex) {
        return layerNorm(in, vec(a[static_cast<size_t>(biasIndex)]), vec(a[static_cast<size_t>(biasIndex + 1)]));
    };
    // Expands, applies SiLU, projects back and adds half of the result to x. The second linear's
    // pair starts two positions after the first.
    const auto feedForward = [&](int normIndex, int firstIndex) {
        RefMatrix h = lin(norm(x, normIndex), firstIndex);
        silu(h);
        add(x, lin(h, firstIndex + 2), 0.5);
    };

    feedForward(20, 10);

    // Relative-position self-attention.
    const int64_t hd = width / heads;
    const double scale = 1.0 / std::sqrt(static_cast<double>(hd));
    // Queries, keys and values share this one normalised copy, while x itself stays untouched as
    // the residual.
    const RefMatrix h = norm(x, 26);
    const RefMatrix q = lin(h, 33), k = lin(h, 28), v = lin(h, 35);
    const RefMatrix p = linear(window, refWeight(a[32], w.quant), nullptr);
    // Two learned offsets for the query: u is used when it meets the keys, bv when it meets the
    // positions. Both are stored head after head, hence the index head * hd + c.
    const Vec u = vec(a[37]), bv = vec(a[38]);
    RefMatrix mask(frames, frames);
    // Both the query and the key frame must lie within the length. A padded query row is therefore
    // masked throughout, but its output never reaches real frames, because they mask it as a key.
    for (int64_t i = 0; i < frames; ++i)
        for (int64_t j = 0; j < frames; ++j)
            mask(i, j) = i < length && j < length ? 0.0 : -1e9;
    RefMatrix attended(frames, width);
    for (int head = 0; head < heads; ++head) {
        // qv is copied before either offset is added, so each version of the query gets only its
        // own.
        RefMatrix qu = columns(q, head * hd, hd), qv = qu;
        for (int64_t i = 0; i < frames; ++i)
            for (int64_t c = 0; c < hd; ++c) {
                qu(i, c) += u[static_cast<size_t>(head * hd + c)];
                qv(i, c) += bv[static_cast<size_t>(head * hd + c)];
            }
        const RefMatrix ph = columns(p, head * hd, hd);
        // One column per relative distance, 2 * frames - 1 in all. The shift then lines them up so
        // that column j stands for key frame j.
        RefMatrix bd(frames, ph.rows);
        for (int64_t i = 0; i < frames; ++i)
            for (int64_t j = 0; j < ph.rows; ++j)
                for (int64_t c = 0; c < hd; ++c)
                    bd(i, j) += qv(i, c) * ph(j, c);
        RefMatrix additive = relativeShift(bd);
        // The position scores are scaled here because attention() scales only its own dot product.
        // Passed as the mask, they make the total (qu k + shifted qv p) * scale + mask.
        for (int64_t i = 0; i < frames; ++i)
            for (int64_t j = 0; j < frames; ++j)
                additive(i, j) = additive(i, j) * scale + mask(i, j);
        const RefMatrix o = attention(qu, columns(k, head * hd, hd), columns(v, head * hd, hd), scale, additive);
        for (int64_t i = 0; i < frames; ++i)
            for (int64_t c = 0; c < hd; ++c)
                attended(i, head * hd + c) = o(i, c);
    }
    add(x, lin(attended, 30));

    // Convolution module.
    RefMatrix g = lin(norm(x, 18), 6);
    // The first half of g's columns is gated by the sigmoid of the second half. Frames past the
    // length are zeroed, otherwise the depthwise convolution below would mix them into the last
    // real frames.
    RefMatrix glu(frames, width);
    for (int64_t t = 0; t < frames; ++t)
        for (int64_t c = 0; c < width; ++c)
            glu(t, c) = t < length ? g(t, c) * sigmoid(g(t, width + c)) : 0.0;
    const Vec depthwise = vec(a[5]), depthwiseBias = vec(a[4]);
    // The kernel size is not passed in; it follows from one kernel per channel. A size of 5 gives
    // pad 2, so frame t reads t - 2 to t + 2, with taps outside the frames skipped.
    const int64_t kernel = static_cast<int64_t>(depthwise.size()) / width;
    const int64_t pad = (kernel - 1) / 2;
    RefMatrix mixed(frames, width);
    // Batch normalisation with stored statistics, so a row's result does not depend on the other
    // rows in the batch.
    const Vec mean = vec(a[1]), variance = vec(a[2]), gain = vec(a[3]), shift = vec(a[0]);
    for (int64_t t = 0; t < frames; ++t)
        for (int64_t c = 0; c < width; ++c) {
            double acc = depthwiseBias[static_cast<size_t>(c)];
            for (int64_t tap = 0; tap < kernel; ++tap) {
                const int64_t s = t + tap - pad;
                if (s >= 0 && s < frames)
                    acc += depthwise[static_cast<size_t>(c * kernel + tap)] * glu(s, c);
            }
            const size_t i = static_cast<size_t>(c);
            mixed(t, c) = (acc - mean[i]) / std::sqrt(variance[i] + 1e-5) * gain[i] + shift[i];
        }
    silu(mixed);
    add(x, lin(mixed, 8));

    feedForward(22, 14);
    x = norm(x, 24);
}

} // namespace

RefQuantMap refQuantMap(const std::vector<const cohere_array*>& arrays, const std::vector<int32_t>& params)
{
    RefQuantMap map;
    // Arrays come in threes (weight, scales, biases) and params in twos (group size, bits).
    // emplace leaves an existing key alone. The map holds bare handles, so the arrays must outlive
    // it.
    for (size_t i = 0; i < params.size() / 2; ++i)
        map.emplace(arrays[3 * i], RefQuant{arrays[3 * i + 1], arrays[3 * i + 2], params[2 * i], params[2 * i + 1]});
    return map;
}

RefMatrix refWeight(const cohere_array* array, const RefQuantMap& quant)
{
    const auto found = quant.find(array);
    // An unlisted weight is plain float32. Its trailing dimensions are folded together, so [8, 1,
    // 4] reads as 8 x 4, and the zero check avoids dividing by an empty first dimension.
    if (found == quant.end()) {
        const int64_t rows = cohere_array_dim(array, 0);
        RefMatrix m(rows, rows ? cohere_array_size(array) / rows : 0);
        m.v = vec(array);
        return m;
    }
    const RefQuant& q = found->second;
    const int64_t rows = cohere_array_dim(array, 0);
    const int64_t words = cohere_array_dim(array, 1);
    // A row is a run of 32-bit words, so 2 words at 4 bits hold 16 columns.
    const int64_t cols = words * 32 / q.bits;
    const auto* packed = static_cast<const uint32_t*>(cohere_array_data(array));
    const Vec scales = vec(q.scales), biases = vec(q.biases);
    RefMatrix m(rows, cols);
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
            // Codes are stored lowest bit first and may straddle two words, so every bit is
            // located separately. At 6 bits, column 5 takes bits 30 to 35: two from word 0 and
            // four from word 1.
            uint32_t code = 0;
            for (int b = 0; b < q.bits; ++b) {
                const int64_t bit = c * q.bits + b;
                code |= ((packed[r * words + bit / 32] >> (bit % 32)) & 1u) << b;
            }
            // Each row has cols / groupSize groups of its own. With 16 columns in groups of 8, row
            // 1 column 9 uses group 1 * 2 + 1 = 3.
            const size_t group = static_cast<size_t>(r * (cols / q.groupSize) + c / q.groupSize);
            m(r, c) = scales[group] * code + biases[group];
        }
    return m;
}

RefEncoded referenceEncoder(const std::vector<float>& features, int64_t batch, int64_t frames, int64_t featureCount,
                            const std::vector<int32_t>& lengths, const std::vector<const cohere_array*>& list,
                            int layers, int heads, bool projection, const RefQuantMap& quant)
{
    Weights w{list, quant, 0};
    Map4 x{batch, frames, featureCount, 1, Vec(features.begin(), features.end())};
    // Lengths are kept as doubles and halved without rounding: 10 becomes 5.5, 3.25 and 2.125.
    // Truncated copies, here 5, 3 and 2, go to the convolutions and into the result.
    Vec fractional(lengths.begin(), lengths.end());
    const auto shorten = [&fractional] {
        for (double& length : fractional)
            length = (length + 2 - 3) / 2 + 1;
    };
    std::vector<Vec> sub;
    // Bias and weight alternate, so even positions are biases and the weight is at the next odd
    // one.
    for (int i = 0; i < 12; ++i)
        sub.push_back(vec(w.take()));
    const auto pointwise = [&](int index) {
        RefMatrix m(static_cast<int64_t>(sub[static_cast<size_t>(index + 1)].size()) / x.c, x.c);
        m.v = sub[static_cast<size_t>(index + 1)];
        pointwiseRelu(x, sub[static_cast<size_t>(index)], m);
    };
    // Each convolution is given the lengths of its input, so shorten() has to run after it and
    // before the next. Only the first applies its own ReLU; the depthwise ones leave that to the
    // pointwise step that follows.
    x = conv3x3(x, sub[1], sub[0], lengths, true);
    shorten();
    x = conv3x3(x, sub[3], sub[2], truncate(fractional), false);
    shorten();
    pointwise(4);
    x = conv3x3(x, sub[7], sub[6], truncate(fractional), false);
    shorten();
    pointwise(8);

    RefEncoded out;
    out.batch = batch;
    out.frames = x.h;
    out.lengths = truncate(fractional);
    // Read from the list rather than from sub, since this weight may be packed and only refWeight
    // unpacks it.
    const RefMatrix outWeight = refWeight(list[11], quant);
    const cohere_array* table = w.take();
    const int64_t tableRows = cohere_array_dim(table, 1);
    const int64_t width = cohere_array_dim(table, 2);
    const Vec tableValues = vec(table);
    // Cuts 2 * x.h - 1 rows around the middle of the table, which must have at least that many.
    // With 9 rows and x.h = 3 these are rows 2 to 6, centred on 4.
    RefMatrix window(2 * x.h - 1, width);
    for (int64_t r = 0; r < window.rows; ++r)
        for (int64_t c = 0; c < width; ++c)
            window(r, c) = tableValues[static_cast<size_t>((tableRows / 2 - x.h + 1 + r) * width + c)];
    const size_t layerStart = w.next;
    for (int64_t i = 0; i < batch; ++i) {
        RefMatrix flat(x.h, x.c * x.w);
        // The untruncated length decides which frames are kept: 2.125 keeps frames 0, 1 and 2,
        // although the layers then mask by the truncated 2. Other frames stay zero and come out of
        // the linear map as its bias. Features are grouped by channel, which the weight's column
        // order depends on.
        for (int64_t t = 0; t < x.h; ++t)
            if (t < fractional[static_cast<size_t>(i)])
                for (int64_t f = 0; f < x.w; ++f)
                    for (int64_t c = 0; c < x.c; ++c)
                        flat(t, c * x.w + f) = x.at(i, t, f, c);
        RefMatrix row = linear(flat, outWeight, &sub[10]);
        // Every batch row uses the same layer weights, so the cursor is rewound. After the last
        // layer it stands at the projection, if there is one.
        w.next = layerStart;
        for (int layer = 0; layer < layers; ++layer)
            conformerLayer(row, w, window, heads, out.lengths[static_cast<size_t>(i)]);
        if (projection)
            row = w.linear(row);
        out.rows.push_back(row);
    }
    return out;
}

namespace {

/// Cuts a repeating tail; returns whether the row finished.
bool repetitionCut(std::vector<int32_t>& tokens)
{
    const int64_t count = static_cast<int64_t>(tokens.size());
    if (count < 4)
        return false;
    // Tries tail units of 1 to 16 tokens, shortest first, and counts in k how many equal copies
    // end the row. The last copy is compared with itself, so k starts at 1.
    for (int64_t j = 1;; ++j) {
        int64_t k = 0;
        for (int64_t copies = 1; copies * j <= count; ++copies) {
            bool same = true;
            for (int64_t i = 0; i < j; ++i)
                same = same && tokens[static_cast<size_t>(count - copies * j + i)] ==
                                   tokens[static_cast<size_t>(count - j + i)];
            if (!same)
                break;
            k = copies;
        }
        // A single token must repeat 8 times and a longer unit 4 times; one copy is kept. For 5 7
        // 8 7 8 7 8 7 8, j = 2 finds k = 4 and the size drops from 9 to 3, leaving 5 7 8.
        if ((j == 1 && k >= 8) || (j >= 2 && k >= 4)) {
            tokens.resize(static_cast<size_t>(count - (k - 1) * j));
            return true;
        }
        // Goes on only while four copies of the next longer unit would still fit.
        if (!(j < 16 && 4 * (j + 1) <= count))
            return false;
    }
}

} // namespace

RefGenerated referenceGenerate(const RefEncoded& encoded, const std::vector<const cohere_array*>& list, size_t start,
                               const std::vector<int32_t>& prompt, int maxNewTokens, int eosId, int layers, int heads,
                               bool useSilu, const RefQuantMap& quant)
{
    RefGenerated result;
    for (int64_t row = 0; row < encoded.batch; ++row) {
        const RefMatrix& memory = encoded.rows[static_cast<size_t>(row)];
        std::vector<int32_t> sequence = prompt;
        std::vector<int32_t> tokens;
        for (int produced = 0; produced < maxNewTokens; ++produced) {
            // Each step recomputes everything, so it starts again from the decoder's first array.
            // The prompt must not be empty, because the last position is read below, and prompt
            // plus tokens must fit the position table.
            Weights w{list, quant, start};
            const RefMatrix tokenTable = refWeight(w.take(), quant);
            const RefMatrix positions = refWeight(w.take(), quant);
            const int64_t width = tokenTable.cols;
            const int64_t n = static_cast<int64_t>(sequence.size());
            RefMatrix x(n, width);
            for (int64_t i = 0; i < n; ++i)
                for (int64_t c = 0; c < width; ++c)
                    x(i, c) = tokenTable(sequence[static_cast<size_t>(i)], c) + positions(i, c);
            x = layerNorm(x, w);
            RefMatrix causal(n, n), crossMask(n, memory.rows);
            // The causal mask hides later tokens; the cross mask hides encoder frames past this
            // row's length.
            for (int64_t i = 0; i < n; ++i) {
                for (int64_t j = 0; j < n; ++j)
                    causal(i, j) = j > i ? -1e9 : 0.0;
                for (int64_t j = 0; j < memory.rows; ++j)
                    crossMask(i, j) = j < encoded.lengths[static_cast<size_t>(row)] ? 0.0 : -1e9;
            }
            const int64_t hd = width / heads;
            const double scale = 1.0 / std::sqrt(static_cast<double>(hd));
            const auto multiHead = [&](const RefMatrix& q, const RefMatrix& k, const RefMatrix& v,
                                       const RefMatrix& mask) {
                RefMatrix out(q.rows, width);
                for (int head = 0; head < heads; ++head) {
                    const RefMatrix o = attention(columns(q, head * hd, hd), columns(k, head * hd, hd),
                                                  columns(v, head * hd, hd), scale, mask);
                    for (int64_t i = 0; i < q.rows; ++i)
                        for (int64_t c = 0; c < hd; ++c)
                            out(i, head * hd + c) = o(i, c);
                }
                return out;
            };
            for (int layer = 0; layer < layers; ++layer) {
                // A layer has 26 arrays: ten bias and weight pairs, then three norms. The norms
                // are used in between the linears but stored after them, so two cursors walk the
                // block while w skips ahead to the next one.
                Weights block = w;
                w.next += 26;
                Weights norms{list, quant, block.next + 20};
                RefMatrix h = layerNorm(x, norms);
                // Declarators are evaluated left to right, so query, key and value are taken in
                // list order.
                RefMatrix q = block.linear(h), k = block.linear(h), v = block.linear(h);
                add(x, block.linear(multiHead(q, k, v, causal)));
                h = layerNorm(x, norms);
                // The query comes from the text and the keys and values from the encoder rows, so
                // the key and value weights must accept the encoder's output width.
                q = block.linear(h);
                k = block.linear(memory);
                v = block.linear(memory);
                add(x, block.linear(multiHead(q, k, v, crossMask)));
                h = layerNorm(x, norms);
                RefMatrix inner = block.linear(h);
                for (double& value : inner.v)
                    value = useSilu ? value * sigmoid(value) : std::max(value, 0.0);
                add(x, block.linear(inner));
            }
            // Only the last position predicts the next token.
            RefMatrix last(1, width);
            for (int64_t c = 0; c < width; ++c)
                last(0, c) = x(n - 1, c);
            // The argument is evaluated before linear() takes anything, so the final norm's arrays
            // come off the list ahead of the output layer's.
            const RefMatrix logits = w.linear(layerNorm(last, w));
            // max_element returns the first maximum, so a tie goes to the lowest id.
            const int32_t id =
                static_cast<int32_t>(std::max_element(logits.v.begin(), logits.v.end()) - logits.v.begin());
            // The end token stops the row without being stored. A repetition also stops it, after
            // the tail has been cut.
            if (id == eosId)
                break;
            tokens.push_back(id);
            if (repetitionCut(tokens))
                break;
            sequence.push_back(id);
        }
        result.rows.push_back(tokens);
    }
    return result;
}
