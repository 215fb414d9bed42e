/*
 * Runs the whole path from features to token ids through the C entry point and compares the ids
 * with a double-precision reference. A Request describes one call: generate turns it into arrays
 * and returns a Generated that owns the outputs, while reference feeds the same Request to the
 * reference encoder and decoder. Tests whose inputs a Request cannot express call the entry point
 * directly. The remaining tests cover quantised weights, early row endings, rejected arguments,
 * padding, the timing line and calls from two threads.
 */
#include "ReferenceModel.h"
#include "TinyModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

std::string batchCapturedLog;

void captureBatchLog(const char* message, void*)
{
    batchCapturedLog += message;
}

// Inputs of one call, with defaults that work for the tiny model. The second row has only 13 valid
// frames of 24, so the default run already includes padding. Tests change single fields, and the
// lengths are deliberately not tied to batch.
struct Request {
    int64_t batch = 2;
    int64_t frames = 24;
    std::vector<int32_t> lengths{24, 13};
    std::vector<int32_t> prompt{1, 2, 3};
    int32_t maxNewTokens = 6;
    int32_t eosId = 0;
    bool useSilu = true;
    bool quantised = true; // pass the model's quantisation lists
    uint32_t featureSeed = 21;
};

// Owns the outputs of one call. As the handles are null after a failure, count and row may be used
// only once result is known to be 0.
struct Generated {
    int32_t result = -1;
    OwnedArray tokens;
    OwnedArray counts;

    int32_t count(int64_t row) const { return static_cast<const int32_t*>(cohere_array_data(counts.get()))[row]; }
    std::vector<int32_t> row(int64_t r) const
    {
        const auto* data = static_cast<const int32_t*>(cohere_array_data(tokens.get()));
        const int64_t width = cohere_array_dim(tokens.get(), 1);
        // Copies just the counted ids. The rest of the row's buffer may hold end tokens or repeats
        // that were cut off, which are not part of the result.
        return std::vector<int32_t>(data + r * width, data + r * width + count(r));
    }
};

// Rebuilds the features from the seed, so generate and reference see the same input without
// passing it between them.
std::vector<float> featuresFor(const TinyModel& model, const Request& request)
{
    return randomFeatures(request.batch, request.frames, model.config().features, request.featureSeed);
}

// Without a list the model's own is used and weightCount is overwritten. A caller that passes an
// edited list must pass the matching count too, since the default of 0 would then be sent as it
// is.
Generated generate(const TinyModel& model, const Request& request, std::vector<const cohere_array*> list = {},
                   uint64_t weightCount = 0)
{
    const TinyConfig& c = model.config();
    const OwnedArray features = floatArray({request.batch, request.frames, c.features}, featuresFor(model, request));
    // Shaped by the number of lengths rather than by the batch, so that a test can send a count of
    // lengths that does not fit the batch.
    const OwnedArray lengths = intArray({static_cast<int64_t>(request.lengths.size())}, request.lengths);
    if (list.empty()) {
        list = model.list();
        weightCount = list.size();
    }
    cohere_array* tokens = nullptr;
    cohere_array* counts = nullptr;
    Generated out;
    out.result = cohere_generate_batch(
        &tokens, &counts, features.get(), lengths.get(), list.data(), weightCount, request.prompt.data(),
        static_cast<int32_t>(request.prompt.size()), request.maxNewTokens, request.eosId, c.encoderLayers, 0,
        c.encoderHeads, 0, c.decoderLayers, 0, 0, c.decoderHeads, request.useSilu, c.projection,
        request.quantised ? model.quantArrays().data() : nullptr,
        request.quantised ? model.quantParams().data() : nullptr, request.quantised ? model.quantCount() : 0);
    // Takes over the raw outputs; they are still null if the call failed.
    out.tokens.reset(tokens);
    out.counts.reset(counts);
    return out;
}

RefGenerated reference(const TinyModel& model, const Request& request)
{
    const TinyConfig& c = model.config();
    // The same map goes to the reference encoder and decoder, so both unpack the registered
    // weights. Without quantisation it is empty and every weight is read as float.
    const RefQuantMap quant = request.quantised ? refQuantMap(model.quantArrays(), model.quantParams()) : RefQuantMap{};
    const RefEncoded encoded =
        referenceEncoder(featuresFor(model, request), request.batch, request.frames, c.features, request.lengths,
                         model.list(), c.encoderLayers, c.encoderHeads, c.projection, quant);
    return referenceGenerate(encoded, model.list(), model.encoderCount(), request.prompt, request.maxNewTokens,
                             request.eosId, c.decoderLayers, c.decoderHeads, request.useSilu, quant);
}

/// Makes `token` the classifier's choice at every step.
void forceToken(TinyModel& model, int32_t token)
{
    // A lead of 1000 outweighs what the tiny random weights add to the scores, so the choice no
    // longer depends on the audio or the earlier tokens.
    std::vector<float> bias(static_cast<size_t>(model.config().vocabulary), 0.0f);
    bias[static_cast<size_t>(token)] = 1000.0f;
    model.replace(model.classifierBias(), floatArray({model.config().vocabulary}, bias));
}

// Two layers on each side, so that a mistake in stepping from one layer's arrays to the next, or
// in passing on its output, affects the result.
TinyConfig twoLayerConfig(uint32_t seed)
{
    TinyConfig config;
    config.encoderLayers = 2;
    config.decoderLayers = 2;
    config.seed = seed;
    return config;
}

class GenerateBatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        batchCapturedLog.clear();
        cohere_log_set_callback(captureBatchLog, nullptr);
    }
    // Removes the callback, so that later tests do not append to this file's log.
    void TearDown() override { cohere_log_set_callback(nullptr, nullptr); }
};

} // namespace

TEST_F(GenerateBatchTest, MatchesTheDoubleReference)
{
    struct Case {
        const char* name;
        std::vector<int32_t> prompt;
        bool useSilu;
        int32_t maxNewTokens;
        uint32_t seed;
    };
    // The cases vary prompt length, activation and step count. With a single new token the prompt
    // pass alone decides the result.
    const Case cases[] = {
        {"three-token prompt, SiLU", {1, 2, 3}, true, 8, 3},
        {"one-token prompt, ReLU", {4}, false, 8, 4},
        {"one token only", {1, 2}, true, 1, 5},
    };
    for (const Case& c : cases) {
        const TinyModel model(twoLayerConfig(c.seed));
        Request request;
        request.prompt = c.prompt;
        request.useSilu = c.useSilu;
        request.maxNewTokens = c.maxNewTokens;
        request.quantised = false;
        // The vocabulary has ids 0 to 19, so this makes the last one the end token.
        request.eosId = 19;
        const Generated out = generate(model, request);
        ASSERT_EQ(out.result, 0) << c.name << ": " << batchCapturedLog;
        ASSERT_EQ(cohere_array_dim(out.tokens.get(), 0), 2);
        // The buffer keeps its full width of maxNewTokens even when rows end early; the counts
        // tell how much of it is used.
        ASSERT_EQ(cohere_array_dim(out.tokens.get(), 1), c.maxNewTokens);
        const RefGenerated ref = reference(model, request);
        for (int64_t row = 0; row < 2; ++row)
            EXPECT_EQ(out.row(row), ref.rows[static_cast<size_t>(row)]) << c.name << " row " << row;
        // Random weights must not end every row at once, or nothing was compared.
        EXPECT_GT(out.count(0) + out.count(1), c.maxNewTokens) << c.name;
    }
}

TEST_F(GenerateBatchTest, QuantisedLinearLayersMatchTheDequantisedReference)
{
    TinyModel model(twoLayerConfig(6));
    const TinyConfig& c = model.config();
    // Subsampling output, encoder feed-forward and attention linears, the
    // projection, every decoder linear and the classifier.
    model.quantize(11, 8, 4);
    // The two layers use different bit widths, so mixing up their registrations would change the
    // unpacked weights. The offsets pick weight arrays within a layer's block; 34, for example, is
    // the query weight.
    for (int layer = 0; layer < c.encoderLayers; ++layer) {
        const size_t s = model.encoderLayerStart(layer);
        for (size_t position : {s + 11, s + 13, s + 29, s + 34, s + 36})
            model.quantize(position, 16, layer == 0 ? 4 : 8);
        model.quantize(s + 32, 16, 2); // positional linear, no bias
    }
    // With projection on, its weight is the last of the encoder's arrays.
    model.quantize(model.encoderCount() - 1, 16, 6);
    // Decoder linears have their weights at the odd offsets 1 to 19: the first four get 4 bits,
    // the next five 8 bits and the last one 3 bits.
    for (int layer = 0; layer < c.decoderLayers; ++layer)
        for (size_t i = 1; i < 20; i += 2)
            model.quantize(model.decoderLayerStart(layer) + i, 16, i == 19 ? 3 : (i < 9 ? 4 : 8));
    model.quantize(model.classifierWeight(), 16, 2);

    Request request;
    request.maxNewTokens = 8;
    request.eosId = 19;
    const Generated out = generate(model, request);
    ASSERT_EQ(out.result, 0) << batchCapturedLog;
    const RefGenerated ref = reference(model, request);
    for (int64_t row = 0; row < 2; ++row)
        EXPECT_EQ(out.row(row), ref.rows[static_cast<size_t>(row)]) << "row " << row;
    // Two rows of 8 tokens each: neither row ended early, so every step was really compared.
    EXPECT_EQ(out.count(0) + out.count(1), 16);

    // Without its registration a packed weight cannot be used as a float one.
    request.quantised = false;
    EXPECT_EQ(generate(model, request).result, -1);
    EXPECT_NE(batchCapturedLog.find("uint32"), std::string::npos) << batchCapturedLog;
}

TEST_F(GenerateBatchTest, TheFirstListingOfAPackedWeightCounts)
{
    TinyModel model(TinyConfig{});
    model.quantize(model.classifierWeight(), 16, 4);
    Request request;
    const Generated first = generate(model, request);
    ASSERT_EQ(first.result, 0) << batchCapturedLog;

    // Each registration is three handles (packed words, scales, biases) and two numbers (group
    // size, bits).
    std::vector<const cohere_array*> arrays = model.quantArrays();
    std::vector<int32_t> params = model.quantParams();
    // Lists the same packed weight a second time. The braces copy the three handles before the
    // insert can move the vector's storage, so reading from the vector being extended is sound.
    arrays.insert(arrays.end(), {arrays[0], arrays[1], arrays[2]});
    params.insert(params.end(), {3, 7}); // unusable, and never used
    const auto list = model.list();
    const OwnedArray features = floatArray({2, 24, 16}, featuresFor(model, request));
    const OwnedArray lengths = intArray({2}, request.lengths);
    cohere_array* tokens = nullptr;
    cohere_array* counts = nullptr;
    // Called directly because generate can pass only the model's own registrations. The last
    // argument counts registrations, not handles: 2 stands for six handles and four numbers.
    ASSERT_EQ(cohere_generate_batch(&tokens, &counts, features.get(), lengths.get(), list.data(), list.size(),
                                    request.prompt.data(), 3, request.maxNewTokens, request.eosId, 1, 0, 2, 0, 1, 0, 0,
                                    2, 1, 1, arrays.data(), params.data(), 2),
              0)
        << batchCapturedLog;
    const OwnedArray ownedTokens(tokens), ownedCounts(counts);
    // Compares the full buffers, including what lies beyond the counts.
    for (int64_t i = 0; i < cohere_array_size(tokens); ++i)
        EXPECT_EQ(static_cast<const int32_t*>(cohere_array_data(tokens))[i],
                  static_cast<const int32_t*>(cohere_array_data(first.tokens.get()))[i]);
}

TEST_F(GenerateBatchTest, RepetitionGuardAndEndTokenEndRows)
{
    TinyModel model(TinyConfig{});
    Request request;
    request.maxNewTokens = 20;
    request.quantised = false;

    forceToken(model, 5); // the same token every step: cut to one copy after eight
    Generated out = generate(model, request);
    ASSERT_EQ(out.result, 0) << batchCapturedLog;
    for (int64_t row = 0; row < 2; ++row)
        EXPECT_EQ(out.row(row), std::vector<int32_t>{5});
    // The dropped copies stay in the buffer beyond the count; the rest is the end token.
    const auto* raw = static_cast<const int32_t*>(cohere_array_data(out.tokens.get()));
    // Eight steps write token 5, then both rows are finished and decoding stops well before 20.
    // Slots 8 and 9 still hold the end token 0 that the buffer was filled with.
    EXPECT_EQ(std::vector<int32_t>(raw, raw + 10), (std::vector<int32_t>{5, 5, 5, 5, 5, 5, 5, 5, 0, 0}));

    forceToken(model, request.eosId); // every row ends at once
    out = generate(model, request);
    ASSERT_EQ(out.result, 0) << batchCapturedLog;
    // The end token itself is not counted, so a row that starts with it has no result at all.
    EXPECT_EQ(out.count(0), 0);
    EXPECT_EQ(out.count(1), 0);
}

TEST_F(GenerateBatchTest, NoTokensWantedStillRunsTheEncoder)
{
    const TinyModel model(TinyConfig{});
    // A negative limit behaves like 0: the token array still has two axes, with a width of 0, and
    // the counts are zeros.
    for (int32_t maxNewTokens : {0, -3}) {
        Request request;
        request.maxNewTokens = maxNewTokens;
        const Generated out = generate(model, request);
        ASSERT_EQ(out.result, 0) << batchCapturedLog;
        EXPECT_EQ(cohere_array_ndim(out.tokens.get()), 2);
        EXPECT_EQ(cohere_array_dim(out.tokens.get(), 0), 2);
        EXPECT_EQ(cohere_array_dim(out.tokens.get(), 1), 0);
        EXPECT_EQ(out.count(0), 0);
        EXPECT_EQ(out.count(1), 0);
    }
    // The encoder has run: bad features still fail.
    Request request;
    request.maxNewTokens = 0;
    // One length for a batch of two rows, which must be rejected even though no token is wanted.
    request.lengths = {24};
    EXPECT_EQ(generate(model, request).result, -1);
}

TEST_F(GenerateBatchTest, BadWeightListsAndArgumentsAreRejected)
{
    // Each case spoils one thing in an otherwise valid call. The spoil function may edit the
    // model, the list, the count or the request; after replacing an array in the model it must
    // fetch the list again, because the earlier one points at the old array.
    struct Case {
        const char* name;
        std::function<void(TinyModel&, std::vector<const cohere_array*>&, uint64_t&, Request&)> spoil;
        const char* message;
    };
    // Builds a proper two-axis float array with constant values, so that its shape is the only
    // thing wrong with it.
    const auto shrink = [](int64_t rows, int64_t cols) {
        return floatArray({rows, cols}, std::vector<float>(rows * cols, 0.1f));
    };
    const Case cases[] = {
        {"list one short", [](TinyModel&, auto&, uint64_t& count, Request&) { --count; }, "weight list"},
        {"empty encoder array", [](TinyModel&, auto& list, uint64_t&, Request&) { list[20] = nullptr; },
         "expected a non-empty cohere_array"},
        {"empty decoder array, no tokens wanted",
         [](TinyModel& m, auto& list, uint64_t&, Request& r) {
             // The decoder would not run with 0 tokens, so the failure shows that its arrays are
             // checked beforehand.
             list[m.decoderLayerStart(0) + 3] = nullptr;
             r.maxNewTokens = 0;
         },
         "expected a non-empty cohere_array"},
        {"query weight of the wrong width",
         [&](TinyModel& m, auto& list, uint64_t&, Request&) {
             // The encoder works with a width of 16, so a query weight with 17 inputs does not fit
             // its frames.
             m.replace(m.encoderLayerStart(0) + 34, shrink(16, 17));
             list = m.list();
         },
         "query linear"},
        {"cross key wider than the encoded frames",
         [&](TinyModel& m, auto& list, uint64_t&, Request&) {
             // Cross-attention keys are computed from encoded frames, which are 16 wide here; this
             // weight accepts only 15.
             m.replace(m.decoderLayerStart(0) + 11, shrink(16, 15));
             list = m.list();
         },
         "cross-attention key"},
        {"positional table shorter than prompt and tokens",
         [](TinyModel&, auto&, uint64_t&, Request& r) { r.maxNewTokens = 63; } /* reads row 64 of 64 */,
         "positional table"},
        {"prompt outside the vocabulary",
         [](TinyModel&, auto&, uint64_t&, Request& r) {
             // Ids run from 0 to 19, so 20 is the first one without a row in the token table.
             r.prompt = {1, 20};
         },
         "vocabulary"},
        {"classifier wider than the token table",
         [&](TinyModel& m, auto& list, uint64_t&, Request&) {
             // With 21 outputs the classifier could choose id 20, which could not be looked up as
             // the next input. The bias grows along with the weight, so that those two still agree
             // and only the token table conflicts.
             m.replace(m.classifierWeight(), shrink(21, 16));
             m.replace(m.classifierBias(), floatArray({21}, std::vector<float>(21, 0.0f)));
             list = m.list();
         },
         "classifier"},
        {"no prompt", [](TinyModel&, auto&, uint64_t&, Request& r) { r.prompt.clear(); }, "prompt"},
        {"lengths for another batch",
         [](TinyModel&, auto&, uint64_t&, Request& r) {
             // Three lengths are sent while the features still have two rows.
             r.lengths = {24, 24, 24};
         },
         "feature lengths"},
    };
    for (const Case& c : cases) {
        batchCapturedLog.clear();
        // A fresh model for each case, since some cases replace its arrays and the damage would
        // carry over.
        TinyModel model(TinyConfig{});
        std::vector<const cohere_array*> list = model.list();
        uint64_t count = list.size();
        Request request;
        request.quantised = false;
        c.spoil(model, list, count, request);
        const Generated out = generate(model, request, list, count);
        EXPECT_EQ(out.result, -1) << c.name;
        // The handle began as null, so this shows that no array was handed out on failure.
        EXPECT_EQ(out.tokens, nullptr) << c.name;
        EXPECT_EQ(batchCapturedLog.rfind("cohere_generate_batch error: ", 0), 0u) << c.name << ": " << batchCapturedLog;
        EXPECT_NE(batchCapturedLog.find(c.message), std::string::npos) << c.name << ": " << batchCapturedLog;
    }
}

TEST_F(GenerateBatchTest, EmptyQuantisationHandlesAreRejectedAndExtraWeightsIgnored)
{
    TinyModel model(TinyConfig{});
    model.quantize(model.classifierWeight(), 16, 4);
    Request request;

    std::vector<const cohere_array*> arrays = model.quantArrays();
    // Clears the second handle of the first registration, its scales; the packed words and biases
    // stay in place.
    arrays[1] = nullptr;
    const auto list = model.list();
    const OwnedArray features = floatArray({2, 24, 16}, featuresFor(model, request));
    const OwnedArray lengths = intArray({2}, request.lengths);
    cohere_array* tokens = nullptr;
    cohere_array* counts = nullptr;
    EXPECT_EQ(cohere_generate_batch(&tokens, &counts, features.get(), lengths.get(), list.data(), list.size(),
                                    request.prompt.data(), 3, 4, 0, 1, 0, 2, 0, 1, 0, 0, 2, 1, 1, arrays.data(),
                                    model.quantParams().data(), 1),
              -1);
    // Comparing the entire log also proves that the failure is reported exactly once.
    EXPECT_EQ(batchCapturedLog, "cohere_generate_batch error: expected a non-empty cohere_array\n");

    // Arrays after the last one the layout needs are never read.
    std::vector<const cohere_array*> longer = list;
    // The count passed below includes this null entry, so reading the list to its end would fail.
    longer.push_back(nullptr);
    EXPECT_EQ(generate(model, request, longer, longer.size()).result, 0) << batchCapturedLog;
}

TEST_F(GenerateBatchTest, RowsAttendOnlyToTheirOwnValidFrames)
{
    // A short row decodes the same whether its padding holds zeros or noise
    // and whatever the other row holds.
    const TinyModel model(twoLayerConfig(9));
    Request request;
    request.quantised = false;
    request.maxNewTokens = 8;
    request.eosId = 19;
    // Puts the short row first, so its 13 padding frames come straight after its 11 valid ones in
    // the feature buffer.
    request.lengths = {11, 24};
    const Generated first = generate(model, request);
    request.featureSeed = 22; // different padding and a different second row...
    const auto other = featuresFor(model, request);
    request.featureSeed = 21;
    auto mixed = featuresFor(model, request);
    // Keeps the first 11 * 16 = 176 floats. Everything after them comes from the other seed: the
    // rest of row 0, which ends at 384, and the whole of row 1.
    std::copy(other.begin() + 11 * 16, other.end(), mixed.begin() + 11 * 16); // ...but the same 11 frames
    const OwnedArray features = floatArray({2, 24, 16}, mixed);
    const OwnedArray lengths = intArray({2}, request.lengths);
    const auto list = model.list();
    cohere_array* tokens = nullptr;
    cohere_array* counts = nullptr;
    // Called directly because generate builds its features from a single seed and cannot send this
    // mixture.
    ASSERT_EQ(cohere_generate_batch(&tokens, &counts, features.get(), lengths.get(), list.data(), list.size(),
                                    request.prompt.data(), 3, 8, 19, 2, 0, 2, 0, 2, 0, 0, 2, 1, 1, nullptr, nullptr, 0),
              0)
        << batchCapturedLog;
    const OwnedArray ownedTokens(tokens), ownedCounts(counts);
    ASSERT_EQ(first.result, 0);
    const auto* a = static_cast<const int32_t*>(cohere_array_data(first.tokens.get()));
    const auto* b = static_cast<const int32_t*>(cohere_array_data(tokens));
    // Takes the first 8 ids, which is all of row 0, including any beyond its count. Row 1 had
    // different input and is not compared.
    EXPECT_EQ(std::vector<int32_t>(a, a + 8), std::vector<int32_t>(b, b + 8));
    EXPECT_EQ(first.count(0), static_cast<const int32_t*>(cohere_array_data(counts))[0]);
}

TEST(GenerateBatchProfile, AnEmptyProfileVariableWritesOneTimingLine)
{
    // The switch is read once per process, so this runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so setting the variable does not affect this one. The
    // pattern is matched against the child's error output, and its anchors allow nothing besides
    // this one line. The 24 frames become 3 encoded ones, hence enc_len=3.
    EXPECT_EXIT(
        {
            setenv("COHERE_PROFILE", "", 1);
            TinyModel model(TinyConfig{});
            Request request;
            request.quantised = false;
            const Generated out = generate(model, request);
            std::exit(out.result == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^\\[COHERE_PROFILE\\] frames=24 enc_len=3 frontend=[0-9.]+ms encoder=[0-9.]+ms prompt=[0-9.]+ms "
        "decode=[0-9.]+ms \\([0-9]+ steps, [0-9.]+ms/step\\) total=[0-9.]+ms\n$");
}

TEST(GenerateBatchThreads, EachThreadSeesOnlyItsOwnQuantisedWeights)
{
    // One thread registers the packed classifier and succeeds; the other
    // passes no registration and must fail, however the calls interleave.
    cohere_log_set_callback([](const char*, void*) {}, nullptr);
    TinyModel model(TinyConfig{});
    model.quantize(model.classifierWeight(), 16, 4);
    // Counted inside the threads and checked after both have ended, so the outcome does not depend
    // on their timing.
    std::atomic<int> registeredFailures{0};
    std::atomic<int> unregisteredSuccesses{0};
    // Captures the model and counters by reference, which holds because both threads are joined
    // before these leave scope. The model is finished before the threads start and is only read
    // from then on; request and output arrays belong to each call.
    const auto run = [&](bool registered) {
        Request request;
        request.quantised = registered;
        request.maxNewTokens = 3;
        // Repeated so that the two kinds of call have many chances to overlap.
        for (int i = 0; i < 20; ++i) {
            const int32_t result = generate(model, request).result;
            if (registered && result != 0)
                ++registeredFailures;
            if (!registered && result == 0)
                ++unregisteredSuccesses;
        }
    };
    std::thread withTable(run, true);
    std::thread withoutTable(run, false);
    // Both threads must have ended before the callback is removed, or a failing call could still
    // be logging.
    withTable.join();
    withoutTable.join();
    cohere_log_set_callback(nullptr, nullptr);
    EXPECT_EQ(registeredFailures.load(), 0);
    EXPECT_EQ(unregisteredSuccesses.load(), 0);
}
