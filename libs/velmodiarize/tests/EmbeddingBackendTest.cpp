// The embedding factory's honest refusal, the batch packing and the strided
// copy, through a scripted model.
#include "EmbeddingBackend.h"
#include "TestSupport.h"

using namespace diarize;

namespace {

// Each value encodes its place as base + 1000 * frame + index, so a misplaced copy shows: with
// base 1, frame 39 and index 79 hold 39080. Indexes must stay below 1000 to be unique. Zero frames
// give an empty segment.
FeatureSegment segmentOf(std::size_t frames, std::size_t values, float base)
{
    FeatureSegment segment(frames, std::vector<float>(values));
    for (std::size_t t = 0; t < frames; ++t)
        for (std::size_t v = 0; v < values; ++v)
            segment[t][v] = base + static_cast<float>(t * 1000 + v);
    return segment;
}

// Answers each batch with embs[k][j] = sum of slot k's features + j, so each
// embedding shows which slot it came from and what the slot held.
struct ScriptedModel {
    std::vector<int64_t> frameCounts;
    std::vector<std::vector<float>> feats;
    // A member because the returned view only points at it. The next call overwrites it, so
    // embeddings have to be copied out between batches.
    std::vector<float> output = std::vector<float>(8 * 256);
    Float32ArrayView operator()(const std::vector<float>& batch, int64_t frames)
    {
        frameCounts.push_back(frames);
        feats.push_back(batch);
        // A slot is one segment's share of the batch: frames rows of 80 values, with the slots one
        // after another.
        const std::size_t slot = static_cast<std::size_t>(frames) * 80;
        for (std::size_t k = 0; k < 8; ++k) {
            // Large sums get rounded in a float, so the tests compare exactly only all-zero slots
            // or slots with the same contents.
            float sum = 0.0f;
            for (std::size_t i = 0; i < slot; ++i)
                sum += batch[k * slot + i];
            for (std::size_t j = 0; j < 256; ++j)
                output[k * 256 + j] = sum + static_cast<float>(j);
        }
        // Eight rows of 256, with strides counted in elements: 256 to the next row, 1 to the next
        // value.
        return {output.data(), {8, 256}, {256, 1}, true};
    }
};

} // namespace

TEST(EmbeddingBackendTest, LinuxHasNoEmbeddingRuntime)
{
    // Caught by hand so that the message can be compared; reaching the line after the call means
    // that nothing was thrown.
    try {
        make_embedding_backend("/models/embedding", ComputeUnits::All);
        ADD_FAILURE() << "created";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "failed to load model at /models/embedding: no speaker-embedding runtime on this platform");
    }
}

TEST(EmbeddingBackendTest, PacksSegmentsInBatchesOfEight)
{
    ScriptedModel model;
    // The longest segment sets the batch to 100 frames. The others cover too few frames, frames
    // wider and narrower than 80 values, and no frames at all.
    const std::vector<FeatureSegment> segments = {segmentOf(100, 80, 0), segmentOf(40, 120, 1), segmentOf(0, 80, 2),
                                                  segmentOf(2, 20, 3)};
    // Captures the model by reference, so the calls are recorded in the object that the test
    // inspects.
    auto run = [&](const std::vector<float>& feats, int64_t frames) { return model(feats, frames); };
    const auto embeddings = embedInBatches(segments, run);
    ASSERT_EQ(model.frameCounts, std::vector<int64_t>{100});
    ASSERT_EQ(embeddings.size(), 4u);
    const std::vector<float>& feats = model.feats[0];
    // All eight slots are sent although only four segments exist; the batch size does not shrink.
    ASSERT_EQ(feats.size(), 8u * 100 * 80);
    const std::size_t slot = 100 * 80;
    // Positions are slot * slot size + frame * 80 + value, here the last value kept of the last
    // frame of segment 1.
    EXPECT_EQ(feats[1 * slot + 39 * 80 + 79], 1.0f + 39 * 1000 + 79) << "a 120-value frame gives its first 80";
    EXPECT_EQ(feats[1 * slot + 40 * 80], 0.0f) << "frames past a short segment stay zero";
    EXPECT_EQ(feats[3 * slot + 1 * 80 + 19], 3.0f + 1000 + 19);
    EXPECT_EQ(feats[3 * slot + 1 * 80 + 20], 0.0f) << "a 20-value frame leaves the rest of its row zero";
    EXPECT_EQ(embeddings[2][0], 0.0f) << "the empty segment comes from an all-zero slot";
    // The slot sums to 0, so embedding value j is j itself: the row was copied to its end.
    EXPECT_EQ(embeddings[2][255], 255.0f);
    EXPECT_EQ(embeddings[0].size(), 256u);

    ScriptedModel nine;
    auto runNine = [&](const std::vector<float>& feats, int64_t frames) { return nine(feats, frames); };
    // Nine segments need two calls, 8 and then 1. The last one lands in slot 0 of the second batch
    // and has the same contents as the first, so their embeddings must be equal.
    const auto nineEmbeddings = embedInBatches(std::vector<FeatureSegment>(9, segmentOf(3, 80, 1)), runNine);
    EXPECT_EQ(nine.frameCounts.size(), 2u);
    EXPECT_EQ(nineEmbeddings.size(), 9u);
    EXPECT_EQ(nineEmbeddings[8], nineEmbeddings[0]);
    EXPECT_TRUE(embedInBatches({}, runNine).empty());
    EXPECT_EQ(nine.frameCounts.size(), 2u) << "no call for no segments";
}

TEST(EmbeddingBackendTest, RefusesOutputsOfTheWrongRank)
{
    std::vector<float> values(8 * 256 * 2);
    auto rank3 = [&](const std::vector<float>&, int64_t) {
        // Holds more than the 8 * 256 values needed, so the refusal can come only from the shape,
        // not from a lack of data.
        return Float32ArrayView{values.data(), {8, 2, 256}, {512, 256, 1}, true};
    };
    try {
        embedInBatches({segmentOf(1, 80, 0)}, rank3);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Embedding model produced no rank-2 'embs' output");
    }
}

TEST(EmbeddingBackendTest, CopiesThroughStrides)
{
    // Rows of 3 values stored with a stride of 5: the gaps are skipped.
    const std::vector<float> padded = {1, 2, 3, -1, -1, 4, 5, 6, -1, -1};
    std::vector<float> out(6);
    copy_float32_array({padded.data(), {2, 3}, {5, 1}, true}, out.data(), out.size());
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Asking for more than the array holds wraps around instead of reading past it.
    std::vector<float> more(8);
    // Eight values are asked of an array of 6, so the last two are the first two again.
    copy_float32_array({padded.data(), {2, 3}, {5, 1}, true}, more.data(), more.size());
    EXPECT_EQ(more, (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2}));
    // An array without dimensions holds one value, which fills the whole destination.
    const float scalar = 7.0f;
    std::vector<float> repeated(3);
    copy_float32_array({&scalar, {}, {}, true}, repeated.data(), repeated.size());
    EXPECT_EQ(repeated, (std::vector<float>{7, 7, 7}));
    // The same kind of view with its last field false is refused, even for a single value that is
    // there.
    EXPECT_THROW(copy_float32_array({padded.data(), {2}, {1}, false}, out.data(), 1), std::runtime_error);
}
