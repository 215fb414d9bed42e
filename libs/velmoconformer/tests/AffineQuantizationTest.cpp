/*
 * Checks the packed weight format from three sides: hand-written words unpacked to known codes,
 * random matrices quantised and unpacked again, and products computed straight from packed words.
 * The parameterised tests run once for each bit width and group size in the list near the end. The
 * round trip is also compared with the reference model's own reading of the same words, so an
 * error shared by packing and unpacking would still show. The last test covers which layouts are
 * accepted at all.
 */
#include "AffineQuantization.h"
#include "ReferenceModel.h"
#include "TinyModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace velmoconformer;

namespace {

std::vector<float> randomMatrix(int64_t rows, int64_t cols, unsigned seed)
{
    // Each caller passes a fixed seed, so a failing element can be reproduced by running the test
    // again.
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(static_cast<size_t>(rows * cols));
    for (float& value : values)
        value = uniform(engine);
    return values;
}

struct Layout {
    int bits;
    int groupSize;
};

class AffineQuantizationTest : public testing::TestWithParam<Layout> {};

} // namespace

TEST(AffineQuantizationPacking, CodesFormALittleEndianBitStreamPerRow)
{
    // Constant groups of code j: scale 1 and bias 0 are not what the
    // quantiser picks, so the words are written by hand.
    const std::vector<uint32_t> fourBit{0x76543210u, 0xfedcba98u};
    // Sixteen columns in groups of eight make two groups, hence two scales and two biases. With
    // scale 1 and bias 0 the output is the code itself, lowest four bits of the first word first.
    const std::vector<float> ones(2, 1.0f), zeros(2, 0.0f);
    std::vector<float> out(16);
    dequantizeAffineRows(fourBit.data(), ones.data(), zeros.data(), 16, 8, 4, 0, 1, out.data());
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(out[static_cast<size_t>(j)], static_cast<float>(j));

    // Three-bit codes straddle words: code 10 (j = 10) starts at bit 30.
    std::vector<uint32_t> threeBit(3, 0);
    // Bit b of code j goes to stream bit 3 * j + b. Code 10 therefore covers bits 30 and 31 of
    // word 0 and bit 0 of word 1, which a reader that stays within one word would get wrong.
    const auto put = [&](int j, uint32_t code) {
        for (int b = 0; b < 3; ++b)
            if (code >> b & 1u)
                threeBit[static_cast<size_t>((3 * j + b) / 32)] |= 1u << ((3 * j + b) % 32);
    };
    for (int j = 0; j < 32; ++j)
        put(j, static_cast<uint32_t>(j % 8));
    std::vector<float> out3(32);
    const std::vector<float> one(1, 1.0f), zero(1, 0.0f);
    dequantizeAffineRows(threeBit.data(), one.data(), zero.data(), 32, 32, 3, 0, 1, out3.data());
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(out3[static_cast<size_t>(j)], static_cast<float>(j % 8)) << j;

    // And a scale and bias per group.
    const std::vector<uint32_t> eightBit{0x03020100u, 0x03020100u};
    const std::vector<float> scales{0.5f, 2.0f}, biases{1.0f, -1.0f};
    std::vector<float> out8(8);
    // The two words hold the same codes 0 to 3, so only the group's scale and bias differ: code 3
    // gives 3 * 0.5 + 1 = 2.5 in the first group and 3 * 2 - 1 = 5 in the second.
    dequantizeAffineRows(eightBit.data(), scales.data(), biases.data(), 8, 4, 8, 0, 1, out8.data());
    EXPECT_EQ(out8, (std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f, -1.0f, 1.0f, 3.0f, 5.0f}));
}

TEST_P(AffineQuantizationTest, PackUnpackStaysWithinHalfAStep)
{
    const auto [bits, groupSize] = GetParam();
    const int64_t rows = 5, cols = 64;
    const std::vector<float> weights = randomMatrix(rows, cols, 3);
    const QuantizedMatrix q = quantizeAffine(weights.data(), rows, cols, groupSize, bits);
    // Codes are packed without gaps: 5 rows of 64 two-bit codes take 640 bits, which is 20 words.
    ASSERT_EQ(q.packed.size(), static_cast<size_t>(rows * cols * bits / 32));
    std::vector<float> unpacked(weights.size());
    dequantizeAffineRows(q.packed.data(), q.scales.data(), q.biases.data(), cols, groupSize, bits, 0, rows,
                         unpacked.data());
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r * cols + c);
            // Scales are stored row by row, one per group. With groups of 16 a row has four, so
            // row 1, column 20 uses scale 1 * 4 + 1 = 5.
            const float scale = q.scales[static_cast<size_t>(r * (cols / groupSize) + c / groupSize)];
            // Rounding to the nearest code moves a weight by at most half a step, and a step is
            // the group's scale; the extra 1e-6 allows for float rounding.
            EXPECT_LE(std::abs(unpacked[i] - weights[i]), scale * 0.5f + 1e-6f) << r << "," << c;
        }

    // The kernel's unpacking agrees with a bit-by-bit reading of the stream.
    const OwnedArray packed = [&] {
        const std::vector<int64_t> shape{rows, cols * bits / 32};
        return OwnedArray(cohere_array_new(q.packed.data(), shape.data(), 2, COHERE_DTYPE_UINT32));
    }();
    const OwnedArray scales = floatArray({rows, cols / groupSize}, q.scales);
    const OwnedArray biases = floatArray({rows, cols / groupSize}, q.biases);
    const RefMatrix reference =
        refWeight(packed.get(), refQuantMap({packed.get(), scales.get(), biases.get()}, {groupSize, bits}));
    for (size_t i = 0; i < unpacked.size(); ++i)
        EXPECT_NEAR(unpacked[i], reference.v[i], 1e-6);
}

TEST_P(AffineQuantizationTest, ProductMatchesTheDequantisedDoubleProduct)
{
    const auto [bits, groupSize] = GetParam();
    const int64_t m = 7, out = 45, in = 64; // 45 rows: a partial weight tile
    const std::vector<float> weights = randomMatrix(out, in, 5);
    const std::vector<float> x = randomMatrix(m, in, 6);
    const QuantizedMatrix q = quantizeAffine(weights.data(), out, in, groupSize, bits);
    std::vector<float> unpacked(weights.size());
    dequantizeAffineRows(q.packed.data(), q.scales.data(), q.biases.data(), in, groupSize, bits, 0, out,
                         unpacked.data());
    std::vector<float> y(static_cast<size_t>(m * out));
    quantizedMatmul(x.data(), m, q.packed.data(), q.scales.data(), q.biases.data(), out, in, groupSize, bits, y.data());
    for (int64_t r = 0; r < m; ++r)
        for (int64_t o = 0; o < out; ++o) {
            // The sum runs in double over the unpacked weights, not the original ones, so
            // quantisation error cancels out and only the arithmetic of the packed product is
            // measured.
            double expected = 0;
            for (int64_t i = 0; i < in; ++i)
                expected += double(x[static_cast<size_t>(r * in + i)]) * unpacked[static_cast<size_t>(o * in + i)];
            EXPECT_NEAR(y[static_cast<size_t>(r * out + o)], expected, 1e-4) << r << "," << o;
        }
}

// Both parameterised tests use 64 columns, so a layout added here needs a group size that divides
// 64.
INSTANTIATE_TEST_SUITE_P(Layouts, AffineQuantizationTest,
                         testing::Values(Layout{2, 16}, Layout{3, 32}, Layout{4, 32}, Layout{5, 64}, Layout{6, 16},
                                         Layout{8, 64}),
                         [](const testing::TestParamInfo<Layout>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names; the first layout becomes Bits2Group16.
                             return "Bits" + std::to_string(info.param.bits) + "Group" +
                                    std::to_string(info.param.groupSize);
                         });

TEST(AffineQuantizationLayout, RejectsLayoutsThatCannotBeRead)
{
    struct Case {
        int64_t cols;
        int groupSize;
        int bits;
        bool valid;
    };
    // A row must fill whole words and split into whole groups: 32 three-bit codes make 96 bits and
    // pass, 8 make 24 bits and fail, and groups of 24 do not divide 64.
    const Case cases[] = {
        {64, 32, 4, true}, {64, 64, 8, true},  {32, 32, 3, true}, {64, 32, 7, false},  {64, 32, 1, false},
        {64, 0, 4, false}, {64, 24, 4, false}, {8, 8, 3, false},  {64, 32, 16, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(affineLayoutProblem(c.cols, c.groupSize, c.bits).empty(), c.valid)
            << c.cols << " " << c.groupSize << " " << c.bits;
}
