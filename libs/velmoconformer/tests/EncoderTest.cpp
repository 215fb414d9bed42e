/*
 * Runs the encoder through its C entry point on small random models and compares the outcome with
 * a double-precision reference. The encode helper builds the input arrays, makes the call and
 * takes ownership of both outputs, and the tests then read frames and lengths through Encoded. Log
 * messages are collected in one string, which explains unexpected failures and lets the rejection
 * tests check the error text. Much of the checking concerns padding: how a row's length shrinks,
 * which frames are zeroed, and that padding never changes valid frames.
 */
#include "ReferenceModel.h"
#include "TinyModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Result and outputs of one encoder call. The handles hold arrays only after a successful call, so
// tests assert that result is 0 before they use the accessors.
struct Encoded {
    int32_t result = -1;
    OwnedArray frames;
    OwnedArray lengths;

    int64_t dim(int axis) const { return cohere_array_dim(frames.get(), axis); }
    float at(int64_t row, int64_t t, int64_t c) const
    {
        // Frames lie row-major as [batch, time, channel]; with 5 frames of 16 channels, row 1,
        // frame 2 starts at (1 * 5 + 2) * 16 = 112.
        const auto* data = static_cast<const float*>(cohere_array_data(frames.get()));
        return data[(row * dim(1) + t) * dim(2) + c];
    }
    int32_t length(int64_t row) const { return static_cast<const int32_t*>(cohere_array_data(lengths.get()))[row]; }
};

Encoded encode(const TinyModel& model, const std::vector<float>& features, int64_t batch, int64_t frames,
               const std::vector<int32_t>& lengths, int layers)
{
    const TinyConfig& c = model.config();
    const OwnedArray input = floatArray({batch, frames, c.features}, features);
    const OwnedArray lengthArray = intArray({batch}, lengths);
    const auto list = model.list();
    cohere_array* encoded = nullptr;
    cohere_array* encodedLengths = nullptr;
    Encoded out;
    out.result = cohere_encoder_forward(&encoded, &encodedLengths, input.get(), lengthArray.get(), list.data(),
                                        model.encoderCount(), layers, 0, c.encoderHeads, 0, c.projection);
    // From here the OwnedArray members release the outputs. After a failed call the raw pointers
    // are still null, and so are the members.
    out.frames.reset(encoded);
    out.lengths.reset(encodedLengths);
    return out;
}

// The log callback is a plain function, so the text it gathers has to live outside the fixture.
// Messages are appended, and a test that makes several calls clears the string itself where it
// matters.
std::string capturedLog;

void captureLog(const char* message, void*)
{
    capturedLog += message;
}

class EncoderTest : public testing::Test {
protected:
    void SetUp() override
    {
        capturedLog.clear();
        cohere_log_set_callback(captureLog, nullptr);
    }
    // Passing null removes the callback again, so later tests do not write into this string.
    void TearDown() override { cohere_log_set_callback(nullptr, nullptr); }
};

} // namespace

TEST_F(EncoderTest, MatchesTheDoubleReferenceOnValidFrames)
{
    TinyConfig config;
    config.encoderLayers = 2;
    config.kernel = 5;
    const TinyModel model(config);
    const int64_t batch = 3, frames = 40;
    // One row fills the batch and two are padded, so the comparison covers full and masked rows
    // together.
    const std::vector<int32_t> lengths{40, 10, 23};
    const auto features = randomFeatures(batch, frames, config.features, 11);

    const Encoded out = encode(model, features, batch, frames, lengths, config.encoderLayers);
    ASSERT_EQ(out.result, 0) << capturedLog;
    const RefEncoded ref = referenceEncoder(features, batch, frames, config.features, lengths, model.list(),
                                            config.encoderLayers, config.encoderHeads, config.projection);
    ASSERT_EQ(out.dim(0), batch);
    ASSERT_EQ(out.dim(1), ref.frames);
    ASSERT_EQ(out.dim(2), config.decoderWidth);
    for (int64_t row = 0; row < batch; ++row) {
        // The length must match first, because it decides below which frames are compared with the
        // reference and which only have to be finite.
        ASSERT_EQ(out.length(row), ref.lengths[static_cast<size_t>(row)]);
        for (int64_t t = 0; t < out.dim(1); ++t)
            for (int64_t c = 0; c < out.dim(2); ++c) {
                if (t < out.length(row))
                    EXPECT_NEAR(out.at(row, t, c), ref.rows[static_cast<size_t>(row)](t, c), 1e-4)
                        << row << "," << t << "," << c;
                else // a padding query sees -1e9 on every key and stays finite
                    EXPECT_TRUE(std::isfinite(out.at(row, t, c)));
            }
    }
}

TEST_F(EncoderTest, SubsampledLengthsAndFrameCounts)
{
    struct Case {
        int64_t frames;
        int32_t length;
        int64_t subsampled;
        int32_t encodedLength;
    };
    // Each of three halvings turns a length L into L / 2 + 0.5, and the final value is cut to a
    // whole number: 9 goes to 5, 3, 2. The 10-frame row gives 2 in both a 24-frame and a 16-frame
    // buffer, so padding does not affect its length.
    const Case cases[] = {
        {24, 10, 3, 2},                 // 10 -> 5.5 -> 3.25 -> 2.125
        {16, 10, 2, 2}, {24, 24, 3, 3}, // a full row: ceil(T / 8)
        {30, 30, 4, 4}, {8, 8, 1, 1},   {9, 9, 2, 2},
    };
    const TinyModel model(TinyConfig{});
    for (const Case& c : cases) {
        const auto features = randomFeatures(1, c.frames, 16, 2);
        const Encoded out = encode(model, features, 1, c.frames, {c.length}, 1);
        ASSERT_EQ(out.result, 0) << capturedLog;
        EXPECT_EQ(out.dim(1), c.subsampled) << c.frames << "/" << c.length;
        EXPECT_EQ(out.length(0), c.encodedLength) << c.frames << "/" << c.length;
    }
}

TEST_F(EncoderTest, SubsamplingKeepsFramesBelowTheFractionalLengthAndZeroesTheRest)
{
    // Without layers and projection each output frame is the output linear of
    // its masked input: a zeroed frame gives exactly the linear's bias.
    TinyConfig config;
    config.projection = false;
    const TinyModel model(config);
    const auto features = randomFeatures(1, 32, config.features, 4);
    const Encoded out = encode(model, features, 1, 32, {10}, 0); // T3 = 4, fractional length 2.125
    ASSERT_EQ(out.result, 0) << capturedLog;
    ASSERT_EQ(out.dim(1), 4);
    EXPECT_EQ(out.length(0), 2);
    // Slot 10 is the bias of the subsampling output linear, whose weight follows in slot 11.
    const auto* bias = static_cast<const float*>(cohere_array_data(model.list()[10]));
    const RefEncoded ref = referenceEncoder(features, 1, 32, config.features, {10}, model.list(), 0, 2, false);
    for (int64_t t = 0; t < 4; ++t) {
        bool onlyBias = true;
        for (int64_t c = 0; c < config.width; ++c) {
            EXPECT_NEAR(out.at(0, t, c), ref.rows[0](t, c), 1e-5);
            // Exact equality is intended: an all-zero input adds nothing to the bias, so no
            // rounding can creep in.
            onlyBias = onlyBias && out.at(0, t, c) == bias[c];
        }
        // Checks both directions: frame 3 must be pure bias and frames 0 to 2 must not be. Frame 2
        // is kept here although the reported length of 2 no longer counts it.
        EXPECT_EQ(onlyBias, t == 3) << "frame " << t; // frame 2 is kept: 2 < 2.125
    }
}

TEST_F(EncoderTest, PaddingFramesDoNotLeakIntoValidFrames)
{
    // The same ten frames, once followed by zeros and once by noise, in a
    // batch with a longer row: the valid encoded frames must not change.
    TinyConfig config;
    config.encoderLayers = 2;
    const TinyModel model(config);
    const int64_t frames = 24;
    const auto noise = randomFeatures(2, frames, config.features, 8);
    std::vector<float> quiet = noise;
    const size_t rowSize = static_cast<size_t>(frames * config.features);
    // Clears row 0 from frame 10 to its last frame and leaves row 1 untouched, so the two inputs
    // differ in nothing but row 0's padding.
    std::fill(quiet.begin() + static_cast<long>(10 * config.features), quiet.begin() + static_cast<long>(rowSize),
              0.0f);

    const Encoded withNoise = encode(model, noise, 2, frames, {10, 24}, 2);
    const Encoded withZeros = encode(model, quiet, 2, frames, {10, 24}, 2);
    ASSERT_EQ(withNoise.result, 0) << capturedLog;
    ASSERT_EQ(withZeros.result, 0) << capturedLog;
    ASSERT_EQ(withNoise.length(0), 2);
    // Only the two valid frames of row 0 are compared; later frames may differ.
    for (int64_t t = 0; t < 2; ++t)
        for (int64_t c = 0; c < withNoise.dim(2); ++c)
            EXPECT_NEAR(withNoise.at(0, t, c), withZeros.at(0, t, c), 1e-5);
}

TEST_F(EncoderTest, RejectsWhatWouldReadOutOfBounds)
{
    struct Case {
        const char* name;
        TinyConfig config;
        int64_t frames;
        uint64_t missing; // arrays left off the end of the list
        const char* message;
    };
    TinyConfig evenKernel;
    evenKernel.kernel = 4;
    TinyConfig shortTable;
    // A table for n subsampled frames needs 2 * n - 1 rows. The 32 input frames of this case
    // become 4, so 5 rows are too few.
    shortTable.relativeRows = 5; // 3 subsampled frames need 5 rows, 4 need 7
    const Case cases[] = {
        {"list one short", TinyConfig{}, 24, 1, "weight list"},
        {"even depthwise kernel", evenKernel, 24, 0, "depthwise"},
        {"short relative table", shortTable, 32, 0, "relative positional table"},
    };
    for (const Case& c : cases) {
        capturedLog.clear();
        const TinyModel model(c.config);
        const OwnedArray input = floatArray({1, c.frames, 16}, randomFeatures(1, c.frames, 16, 1));
        const OwnedArray lengths = intArray({1}, {static_cast<int32_t>(c.frames)});
        const auto list = model.list();
        // A made-up non-null address that is only compared, never dereferenced or released.
        // Finding it unchanged shows that a failed call leaves the output pointers alone, which a
        // null start value could not tell from a reset.
        cohere_array* sentinel = reinterpret_cast<cohere_array*>(0x1);
        cohere_array* encoded = sentinel;
        cohere_array* encodedLengths = sentinel;
        // The missing arrays are taken off the count only; the list itself stays complete, so the
        // failure must come from checking the count.
        EXPECT_EQ(cohere_encoder_forward(&encoded, &encodedLengths, input.get(), lengths.get(), list.data(),
                                         model.encoderCount() - c.missing, 1, 0, 2, 0, 1),
                  -1)
            << c.name;
        EXPECT_EQ(encoded, sentinel);
        EXPECT_EQ(encodedLengths, sentinel);
        // With start position 0, rfind can match only at the beginning, so this is a prefix test.
        EXPECT_EQ(capturedLog.rfind("cohere_encoder_forward error: ", 0), 0u) << c.name << ": " << capturedLog;
        EXPECT_NE(capturedLog.find(c.message), std::string::npos) << c.name << ": " << capturedLog;
    }

    // Features that are not [B, T, F], and no features at all.
    const TinyModel model(TinyConfig{});
    const auto list = model.list();
    // Holds as many floats as a valid [1, 24, 16] input, so only the number of axes is wrong.
    const OwnedArray flat = floatArray({24, 16}, randomFeatures(1, 24, 16, 1));
    const OwnedArray lengths = intArray({1}, {24});
    cohere_array* encoded = nullptr;
    cohere_array* encodedLengths = nullptr;
    EXPECT_EQ(cohere_encoder_forward(&encoded, &encodedLengths, flat.get(), lengths.get(), list.data(),
                                     model.encoderCount(), 1, 0, 2, 0, 1),
              -1);
    // The check below compares the entire log, so the previous call's message has to go first.
    capturedLog.clear();
    EXPECT_EQ(cohere_encoder_forward(&encoded, &encodedLengths, nullptr, lengths.get(), list.data(),
                                     model.encoderCount(), 1, 0, 2, 0, 1),
              -1);
    EXPECT_EQ(capturedLog, "cohere_encoder_forward error: expected a non-empty cohere_array\n");
    EXPECT_EQ(encoded, nullptr);
}
